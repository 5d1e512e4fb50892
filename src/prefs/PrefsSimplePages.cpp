// The pages of plain settings: "FTP", "Cache", "Statusline", "Dirwindows", and the pages still to
// come.
#include "prefs/NumberField.h"
#include "prefs/PrefsPages.h"
#include "settings/CacheSettings.h"
#include "settings/FTPSettings.h"
#include "settings/ListLayoutSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace moraine {

namespace {

// Builds the pages whose settings are plain values and follow one pattern: the constructor copies
// the settings into widgets, and Apply copies the widgets back through a reference the page keeps.
// Nothing is written before Apply, so dropping a page leaves its settings as they were, and the
// referenced settings must outlive the page. Pages with number fields name the first unacceptable
// one through InvalidField, and the FTP page can also refuse a combination of fields. In Apply a
// number field is read with the stored value as its fallback.
constexpr int kMaxRetries = 999;
constexpr int kMaxSeconds = 3600;
constexpr int kMaxEntrySpacing = 64;
constexpr int kMinCacheSize = 2;
constexpr int kMaxCacheSize = 30;

// Hands back the same pointer with its own type, so a widget can be created, named and assigned in
// one expression. The object name lets code find the widget through findChild.
template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Settings keep flags as ints: any value but 0 shows as ticked. The pages write back 1 or 0, so a
// stored 2 becomes 1 after Apply.
QCheckBox* Box(const char* text, const char* name, int value, QWidget* parent)
{
    auto* box = Named(new QCheckBox(QString::fromUtf8(text), parent), name);
    box->setChecked(value != 0);
    return box;
}

// Checks the fields in the order given, so the caller's order decides which of several bad fields
// is reported. Null means that all of them are acceptable.
NumberField* FirstInvalid(std::initializer_list<NumberField*> fields)
{
    for (NumberField* field : fields)
        if (!field->Acceptable())
            return field;
    return nullptr;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// --- FTP ---------------------------------------------------------------------------------------------

FtpPage::FtpPage(FTPSettings& ftp, QWidget* parent)
    : PrefsPage(parent)
    , m_ftp(ftp)
{
    m_email = Named(new QLineEdit(Text(ftp.Email()), this), "Email");
    m_retries = Named(new NumberField("Max retrys", 0, kMaxRetries, ftp.RetryCount(), this), "RetryCount");
    m_retries->setToolTip(QStringLiteral("Connection attempts; 0 tries without end"));
    m_delay = Named(new NumberField("Retry delay", 0, kMaxSeconds, ftp.RetryDelay(), this), "RetryDelay");
    m_proxyHost = Named(new QLineEdit(Text(ftp.ProxyHost()), this), "ProxyHost");
    // The range 1 to 65535 is what lets Apply narrow the port to 16 bits without changing it.
    m_proxyPort = Named(new NumberField("Port", 1, 65535, ftp.ProxyPort(), this), "ProxyPort");
    m_useProxy = Box("Use proxy", "UseProxy", ftp.UseProxy(), this);
    m_passive = Box("Passive mode (the client opens the data connections)", "PassiveMode", ftp.PassiveMode(), this);
    m_encryption = Named(new QComboBox(this), "Encryption");
    // The row number is the stored value, both here and in Apply, so kEncryptionNames must keep
    // the order of those values. The rows have to exist before setCurrentIndex can select one.
    for (const char* name : kEncryptionNames)
        m_encryption->addItem(QString::fromUtf8(name));
    m_encryption->setCurrentIndex(ftp.Encryption());
    m_keepTimes = Box("Keep timestamps", "KeepTimestamps", ftp.KeepTimes(), this);
    // The three time limits start at 1, so none can be switched off here; the keep-alive below
    // admits 0, which turns it off.
    m_connectTimeout = Named(new NumberField("Connect time limit", 1, kMaxSeconds, ftp.ConnectTimeout(), this), "ConnectTimeout");
    m_replyTimeout = Named(new NumberField("Reply time limit", 1, kMaxSeconds, ftp.ReplyTimeout(), this), "ReplyTimeout");
    m_dataTimeout = Named(new NumberField("Data time limit", 1, kMaxSeconds, ftp.DataTimeout(), this), "DataTimeout");
    m_keepAlive = Named(new NumberField("Keep-alive", 0, kMaxSeconds, ftp.KeepAlive(), this), "KeepAlive");
    m_keepAlive->setToolTip(QStringLiteral("An idle site is sent NOOP after this many seconds; 0 never"));

    auto* login = new QFormLayout;
    login->addRow(QStringLiteral("EMail address"), m_email);
    login->addRow(QStringLiteral("Max retrys"), m_retries);
    login->addRow(QStringLiteral("Retry delay (seconds)"), m_delay);
    auto* proxy = new QGroupBox(QStringLiteral("Proxy"), this);
    auto* proxyForm = new QFormLayout(proxy);
    proxyForm->addRow(QStringLiteral("Hostname"), m_proxyHost);
    proxyForm->addRow(QStringLiteral("Port"), m_proxyPort);
    proxyForm->addRow(m_useProxy);
    auto* transfers = new QGroupBox(QStringLiteral("Connections"), this);
    auto* transferForm = new QFormLayout(transfers);
    transferForm->addRow(m_passive);
    transferForm->addRow(QStringLiteral("Encryption of new sites"), m_encryption);
    transferForm->addRow(m_keepTimes);
    transferForm->addRow(QStringLiteral("Connect time limit (seconds)"), m_connectTimeout);
    transferForm->addRow(QStringLiteral("Reply time limit (seconds)"), m_replyTimeout);
    transferForm->addRow(QStringLiteral("Data time limit (seconds)"), m_dataTimeout);
    transferForm->addRow(QStringLiteral("Keep-alive (seconds, 0 none)"), m_keepAlive);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(login);
    layout->addWidget(proxy);
    layout->addWidget(transfers);
    layout->addStretch();
}

void FtpPage::Apply()
{
    m_ftp.SetEmail(m_email->text().toStdString());
    // The stored count is passed as the fallback, so a field without a usable number leaves the
    // setting alone. The other number fields do the same.
    m_ftp.SetRetryCount(m_retries->ValueOr(m_ftp.RetryCount()));
    m_ftp.SetRetryDelay(m_delay->ValueOr(m_ftp.RetryDelay()));
    // Trimmed as in RefusedField, so the host that was checked is the host that is stored: a field
    // of blanks is empty in both places.
    m_ftp.SetProxyHost(m_proxyHost->text().trimmed().toStdString());
    m_ftp.SetProxyPort(static_cast<uint16_t>(m_proxyPort->ValueOr(m_ftp.ProxyPort())));
    m_ftp.SetUseProxy(m_useProxy->isChecked() ? 1 : 0);
    m_ftp.SetPassiveMode(m_passive->isChecked() ? 1 : 0);
    m_ftp.SetEncryption(m_encryption->currentIndex());
    m_ftp.SetKeepTimes(m_keepTimes->isChecked() ? 1 : 0);
    m_ftp.SetConnectTimeout(m_connectTimeout->ValueOr(m_ftp.ConnectTimeout()));
    m_ftp.SetReplyTimeout(m_replyTimeout->ValueOr(m_ftp.ReplyTimeout()));
    m_ftp.SetDataTimeout(m_dataTimeout->ValueOr(m_ftp.DataTimeout()));
    m_ftp.SetKeepAlive(m_keepAlive->ValueOr(m_ftp.KeepAlive()));
}

// Lists the fields from top to bottom as they stand on the page, so the first bad one the user
// meets is the one reported.
NumberField* FtpPage::InvalidField() const
{
    return FirstInvalid({ m_retries, m_delay, m_proxyPort, m_connectTimeout, m_replyTimeout, m_dataTimeout, m_keepAlive });
}

// Checks what no single field can tell: a proxy that is switched on needs a host. With the box
// unticked an empty host is accepted, so it can be cleared while unused. The text in why is
// written only on refusal, together with the field at fault; otherwise the answer is null.
QWidget* FtpPage::RefusedField(std::string& why) const
{
    if (m_useProxy->isChecked() && m_proxyHost->text().trimmed().isEmpty()) {
        why = "Proxy host is empty";
        return m_proxyHost;
    }
    return nullptr;
}

// --- Cache -------------------------------------------------------------------------------------------

CachePage::CachePage(CacheSettings& cache, QWidget* parent)
    : PrefsPage(parent)
    , m_cache(cache)
{
    m_size = Named(new QSpinBox(this), "CacheSize");
    m_size->setRange(kMinCacheSize, kMaxCacheSize);
    // Only the low 16 bits count as the size, so 0x1000A shows as 10. The box then moves the
    // number into 2 to 30.
    m_size->setValue(cache.CacheSize & 0xFFFF);
    // Read back from the box, after it has limited the value, so Apply can tell the user's change
    // from the box's own. A stored 50 shows as 30 and is remembered as 30; left alone, Apply keeps
    // 50, while choosing 20 stores 20. Comparing with the stored size instead would turn 50 into
    // 30 unasked.
    m_shownSize = m_size->value();
    m_remember = Box("Remember current folders on exit", "RememberFolders", cache.RememberFolders, this);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Cached folders"), m_size);
    form->addRow(new QLabel(QStringLiteral("A new number of cached folders takes effect at the next start."), this));
    form->addRow(m_remember);
}

void CachePage::Apply()
{
    m_cache.RememberFolders = m_remember->isChecked() ? 1 : 0;
    // A stored size outside the box's range stays unless the user chose another.
    if (m_size->value() != m_shownSize)
        m_cache.CacheSize = m_size->value();
}

// --- Statusline --------------------------------------------------------------------------------------

StatusPage::StatusPage(int& numberAsKB, QWidget* parent)
    : PrefsPage(parent)
    , m_numberAsKB(numberAsKB)
{
    auto* group = new QGroupBox(QStringLiteral("Sizes in the status line"), this);
    // This button needs no member: radio buttons with the same parent exclude each other, so an
    // unticked kilobytes button means bytes.
    auto* bytes = Named(new QRadioButton(QStringLiteral("In bytes"), group), "InBytes");
    m_kilobytes = Named(new QRadioButton(QStringLiteral("In kilobytes"), group), "InKilobytes");
    (numberAsKB ? m_kilobytes : bytes)->setChecked(true);
    auto* box = new QVBoxLayout(group);
    box->addWidget(bytes);
    box->addWidget(m_kilobytes);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
}

void StatusPage::Apply()
{
    m_numberAsKB = m_kilobytes->isChecked() ? 1 : 0;
}

// --- File operations ----------------------------------------------------------------------------------

FileOpsPage::FileOpsPage(int& background, QWidget* parent)
    : PrefsPage(parent)
    , m_background(background)
{
    m_box = Box("Run copies, moves and deletes in the background", "BackgroundFileOps", background, this);
    auto* note = new QLabel(QStringLiteral("Background jobs leave both listers free and show in Window > Jobs.\n"
                                           "Shift with Copy, Move or Delete runs that one command in the background."),
        this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    layout->addWidget(note);
    layout->addStretch();
}

// Writes to the caller's int through the reference taken by the constructor; the choice has no
// effect on it before this.
void FileOpsPage::Apply()
{
    m_background = m_box->isChecked() ? 1 : 0;
}

// --- Dirwindows --------------------------------------------------------------------------------------

DirPage::DirPage(ListLayoutSettings& layout, QWidget* parent)
    : PrefsPage(parent)
    , m_layout(layout)
{
    // The group boxes are the parents of their widgets as well as their frames. The two size
    // buttons exclude each other because they share this parent.
    auto* sizes = new QGroupBox(QStringLiteral("Sizes"), this);
    auto* bytes = Named(new QRadioButton(QStringLiteral("In bytes"), sizes), "InBytes");
    m_kilobytes = Named(new QRadioButton(QStringLiteral("In kilobytes"), sizes), "InKilobytes");
    (layout.NumberAsKB ? m_kilobytes : bytes)->setChecked(true);
    m_denomination = Box("Use denomination", "UseDenomination", layout.UseDenomination, sizes);
    auto* sizeBox = new QVBoxLayout(sizes);
    sizeBox->addWidget(bytes);
    sizeBox->addWidget(m_kilobytes);
    sizeBox->addWidget(m_denomination);

    auto* times = new QGroupBox(QStringLiteral("Dates and times"), this);
    m_systemTime = Box("Use the system's date and time format", "UseWinDefaultTime", layout.UseWinDefaultTime, times);
    m_customTime = Named(new QLineEdit(Text(layout.CustomTime), times), "CustomTime");
    // Shortens a stored format that is too long as well as limiting what is typed, and Apply
    // relies on this limit.
    m_customTime->setMaxLength(static_cast<int>(kCustomTimeLength));
    m_customTime->setToolTip(QStringLiteral("strftime conversions, as %d-%m-%Y %H:%M"));
    // The first state is set by hand, because toggled fires on a change only and the box was
    // ticked before the connection below existed.
    m_customTime->setEnabled(!m_systemTime->isChecked());
    // Disabling the field keeps its text, and Apply stores it either way, so a custom format
    // survives a period of using the system's.
    connect(m_systemTime, &QCheckBox::toggled, m_customTime, [this](bool on) { m_customTime->setEnabled(!on); });
    auto* timeForm = new QFormLayout(times);
    timeForm->addRow(m_systemTime);
    timeForm->addRow(QStringLiteral("Custom format"), m_customTime);

    auto* refresh = new QGroupBox(QStringLiteral("When a folder is read again"), this);
    m_refreshSort = Box("Remember sort order", "RefreshRememberSort", layout.RefreshRememberSort, refresh);
    m_refreshSizes = Box("Remember field sizes", "RefreshRememberFieldSizes", layout.RefreshRememberFieldSizes, refresh);
    m_refreshOffsets = Box("Remember lister position", "RefreshRememberOffsets", layout.RefreshRememberOffsets, refresh);
    auto* refreshBox = new QVBoxLayout(refresh);
    refreshBox->addWidget(m_refreshSort);
    refreshBox->addWidget(m_refreshSizes);
    refreshBox->addWidget(m_refreshOffsets);

    auto* cached = new QGroupBox(QStringLiteral("When a folder is shown from the cache"), this);
    m_cacheSelection = Box("Remember file/folder selection", "CacheRememberSel", layout.CacheRememberSel, cached);
    m_cacheOffsets = Box("Remember lister position", "CacheRememberOffsets", layout.CacheRememberOffsets, cached);
    auto* cachedBox = new QVBoxLayout(cached);
    cachedBox->addWidget(m_cacheSelection);
    cachedBox->addWidget(m_cacheOffsets);

    m_spacing = Named(new NumberField("Entry spacing", 0, kMaxEntrySpacing, layout.EntrySpacing, this), "EntrySpacing");
    auto* spacing = new QFormLayout;
    spacing->addRow(QStringLiteral("Entry spacing:"), m_spacing);

    auto* grid = new QGridLayout(this);
    grid->addWidget(sizes, 0, 0);
    grid->addWidget(times, 0, 1);
    grid->addWidget(refresh, 1, 0);
    grid->addWidget(cached, 1, 1);
    grid->addLayout(spacing, 2, 0);
    // The empty row below the groups takes all spare height, which keeps the groups together at
    // the top of a tall dialog.
    grid->setRowStretch(3, 1);
}

void DirPage::Apply()
{
    m_layout.NumberAsKB = m_kilobytes->isChecked() ? 1 : 0;
    m_layout.UseDenomination = m_denomination->isChecked() ? 1 : 0;
    m_layout.UseWinDefaultTime = m_systemTime->isChecked() ? 1 : 0;
    m_layout.CustomTime = m_customTime->text().toStdString(); // at most 31 characters by the field
    m_layout.RefreshRememberSort = m_refreshSort->isChecked() ? 1 : 0;
    m_layout.RefreshRememberFieldSizes = m_refreshSizes->isChecked() ? 1 : 0;
    m_layout.RefreshRememberOffsets = m_refreshOffsets->isChecked() ? 1 : 0;
    m_layout.CacheRememberSel = m_cacheSelection->isChecked() ? 1 : 0;
    m_layout.CacheRememberOffsets = m_cacheOffsets->isChecked() ? 1 : 0;
    m_layout.EntrySpacing = m_spacing->ValueOr(m_layout.EntrySpacing);
}

// The entry spacing is the one number on this page; the other widgets cannot hold a value that
// needs refusing here.
NumberField* DirPage::InvalidField() const
{
    return FirstInvalid({ m_spacing });
}

// --- Pages still to come -----------------------------------------------------------------------------

LaterPage::LaterPage(QWidget* parent)
    : PrefsPage(parent)
{
    // Holds no setting and keeps no widget in a member, so it has nothing to write back.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("To be continued.."), this));
    layout->addStretch();
}

// --- Bookmarks Bar -------------------------------------------------------------------------------------

BookmarksBarPage::BookmarksBarPage(BookmarksBarSettings& bar, QWidget* parent)
    : PrefsPage(parent)
    , m_bar(bar)
{
    m_show = Box("Show the Bookmarks Bar", "ShowBar", bar.Show, this);
    auto* looks = new QGroupBox(QStringLiteral("Buttons show"), this);
    // The group draws nothing; it maps each radio button to a number, so the style can be read and
    // set as one value.
    m_style = new QButtonGroup(this);
    auto* looksBox = new QVBoxLayout(looks);
    // The position in these arrays becomes the button's id and, by a cast, the BarButtonStyle.
    // Text is 0, icons 1 and both 2, so a change of order here has to go with the enum, and both
    // arrays must stay in step.
    const char* texts[] = { "Text", "Icons", "Text and icons" };
    const char* names[] = { "BarText", "BarIcons", "BarBoth" };
    for (int i = 0; i < 3; ++i) {
        auto* radio = Named(new QRadioButton(QString::fromUtf8(texts[i]), looks), names[i]);
        m_style->addButton(radio, i);
        looksBox->addWidget(radio);
    }
    // Looks the button up by the id given out in the loop, so the loop has to be done first.
    m_style->button(static_cast<int>(bar.Style))->setChecked(true);
    auto* note = new QLabel(QStringLiteral("One button per bookmark, a bookmark folder as a drop-down list. "
                                           "A click opens the place in the source lister, Ctrl+click in the other "
                                           "one. Drop a folder on the bar to make it a bookmark."),
        this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_show);
    layout->addWidget(looks);
    layout->addWidget(note);
    layout->addStretch();
}

void BookmarksBarPage::Apply()
{
    m_bar.Show = m_show->isChecked() ? 1 : 0;
    // checkedId is -1 when no button is checked; the clamp turns that into 0, the text style, and
    // keeps the cast within the three styles.
    m_bar.Style = static_cast<BarButtonStyle>(std::clamp(m_style->checkedId(), 0, 2));
}

} // namespace moraine
