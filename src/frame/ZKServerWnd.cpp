// The main frame: job counting, message boxes, the scratch folder, the quit question.
#include "frame/ZKServerWnd.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "core/ZelkorApp.h"
#include "platform/Files.h"

#include <QCloseEvent>

namespace moraine {

namespace {
constexpr const char* kTraceSource = "Zelkor";
}

ZKServerWnd::ZKServerWnd(Prompts& prompts, const ProductInfo& product, QWidget* parent)
    : QMainWindow(parent)
    , m_prompts(prompts)
{
    TRACE("ServerWnd creation");
    m_busyCount = 0;
    m_listerCount = 0;
    SetMainFrame(Handle());
    setWindowTitle(QString::fromStdString(product.Caption()));
    resize(1000, 700);
    // Not checked: a missing scratch folder only shows when an archive member is opened.
    m_tempFolder = platform::TempFolderPath();
    platform::MakePrivateFolder(m_tempFolder);
    TRACE("Tempdir ok");
}

ZKServerWnd::~ZKServerWnd()
{
    TRACE("ServerWnd destruction");
    // The accelerator table joins the frame with the hotkeys.
    TRACE("Axx destroyed");
    EraseTempFolder();
    // The frame's panels will go between these checkpoints, the cache after "6".
    TRACE("1");
    TRACE("2");
    TRACE("3");
    TRACE("6");
    if (ZelkorApp* app = ZelkorApp::Instance())
        app->DestroyDirCache();
    TRACE("7");
    TRACE("8");
    TRACE("9");
    TRACE("10");
    if (MainFrame() == Handle())
        SetMainFrame(0);
}

void ZKServerWnd::EraseTempFolder()
{
    TRACE("Erasing contents of temp dir");
    // Plain files go; a folder that still holds subfolders stays, as does anything we cannot open.
    platform::EraseFilesAndFolder(m_tempFolder);
    TRACE("temp dir gone");
    TRACE("temp dir gone 2");
}

LRESULT ZKServerWnd::OnMessage(unsigned message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case UM_BUSY:
        m_busyCount += wparam ? 1 : -1;
        return m_busyCount;
    case UM_REPORT:
        return AnswerReport(m_prompts, wparam, lparam);
    case UM_ASK:
        return AnswerAsk(m_prompts, wparam, lparam);
    case WM_CLOSE:
        close();  // through closeEvent, with its busy question
        return 0;
    default:
        return 0;
    }
}

void ZKServerWnd::closeEvent(QCloseEvent* event)
{
    // Running workers are not waited for: they end with the process.
    if (m_busyCount > 0 && ReportMessage(kBusyQuitText, MB_YESNO) != IDYES) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace moraine
