// ViewerWindow: the program's own file viewer (View, F3 in the commander layout). A file is shown
// as text (UTF-8, Latin-1 or UTF-16, recognised and switchable; wrapped or not; line numbers), as
// hex rows, or as an image, each from the file read in pages: a 10 GB log opens and shows its
// end at once. Escape closes; F3 closes too until a search was made, then it finds the next match.
#pragma once

#include "viewer/ViewerFile.h"
#include "viewer/ViewerSearch.h"
#include "viewer/ViewerText.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QStackedWidget;

namespace moraine::viewer {

enum class ViewMode { Text, Hex, Image };

class ViewerWindow;

// The text and hex page: rows painted from the file around a byte offset.
class TextPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextPane(ViewerWindow& owner);

    void Reset();
    // Keys of the page (the window's shortcuts come first).
    void ScrollRows(int rows);
    void PageRows(int pages);
    void GoHome();
    void GoEnd();
    // Shows `offset` a few rows below the top (a search match).
    void Reveal(std::uint64_t offset, std::size_t length);
    std::uint64_t TopOffset() const { return m_top; }
    // The end of the page's last row (the top when nothing is shown).
    std::uint64_t BottomOffset();
    // What the page shows, one string a row (for tests and the status line).
    QStringList ShownRows();
    // The line number beside each shown row (0: none shown, a continuation or not counted yet).
    std::vector<std::uint64_t> ShownNumbers();
    int VisibleRows() const;
    void UpdateScrollBar();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Row {
        std::uint64_t start = 0; // the line's (or the hex row's) first byte
        std::uint64_t end = 0;
        int piece = 0;           // a wrapped line's row index
        QString text;
        std::uint64_t lineNumber = 0; // 0: not known, or a continuation
    };
    std::vector<Row> Layout(int count);
    // The rows of the line starting at `start` (one, or its wrapped pieces).
    std::vector<Row> LineRows(std::uint64_t start);
    int Columns() const;
    std::uint64_t LineNumberOf(std::uint64_t lineStart);
    std::uint64_t Scale() const;

    ViewerWindow& m_owner;
    std::uint64_t m_top = 0;
    int m_topPiece = 0;
    int m_leftColumn = 0;
    bool m_settingBar = false;
};

// The image page: fit to the window, or a zoom factor, scrolled.
class ImagePane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImagePane(QWidget* parent);
    void SetImage(QImage image);
    const QImage& Image() const { return m_image; }
    void SetFit();
    void Zoom(double factor);
    bool Fits() const { return m_fit; }
    double Scale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateBars();
    QImage m_image;
    bool m_fit = true;
    double m_zoom = 1.0;
};

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens `path`; a file that cannot be opened shows its error in the window.
    explicit ViewerWindow(const std::string& path, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    bool IsOpen() const { return m_file.IsOpen(); }
    const std::string& Path() const { return m_path; }
    ViewMode Mode() const { return m_mode; }
    void SetMode(ViewMode mode);
    TextEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TextEncoding encoding);
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool wrap);
    bool LineNumbers() const { return m_lineNumbers; }
    void SetLineNumbers(bool on);
    bool CanShowImage() const { return m_imageReadable; }

    // Starts a search for `text` (in the file's encoding) from the page's top, or after the last
    // match, going round from the other end once when nothing is found on the way; the result
    // arrives on this window's thread. Answers false when there is nothing to find.
    bool StartSearch(const QString& text, bool matchCase, bool backward);
    bool FindAgain(bool backward);
    bool Searching() const { return m_searching; }
    std::optional<std::uint64_t> LastMatch() const { return m_match; }

    // The image of the folder before or after this one (by name); false when there is none.
    bool StepImage(int direction);

    TextPane* Pane() const { return m_text; }
    ImagePane* Picture() const { return m_image; }
    ViewerFile& File() { return m_file; }
    TextLines& Lines() { return *m_lines; }
    const LineCounts* Counts() const { return m_counts.get(); }
    QString StatusText() const;

Q_SIGNALS:
    void SearchEnded(qint64 result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TextPane;
    void Load(const std::string& path);
    void BuildMenus();
    void RebuildLines();
    void StartLineCount();
    void StopThreads();
    void SearchDone(qint64 result, bool wrapped);
    void AskSearch();
    void UpdateStatus();
    void UpdateChecks();
    bool LoadImage();

    std::string m_path;
    ViewerFile m_file;
    DetectedText m_detected;
    TextEncoding m_encoding = TextEncoding::Utf8;
    std::unique_ptr<TextLines> m_lines;
    ViewMode m_mode = ViewMode::Text;
    bool m_wrap = false;
    bool m_lineNumbers = false;
    bool m_imageReadable = false;
    QString m_error;

    std::unique_ptr<LineCounts> m_counts;
    std::atomic<bool> m_stopCount { false };
    std::thread m_countThread;

    std::thread m_searchThread;
    std::atomic<bool> m_stopSearch { false };
    bool m_searching = false;
    QString m_searchText;
    bool m_matchCase = false;
    bool m_lastBackward = false;
    std::optional<std::uint64_t> m_match;
    std::size_t m_matchLength = 0;

    QStackedWidget* m_pages = nullptr;
    TextPane* m_text = nullptr;
    ImagePane* m_image = nullptr;
    QLabel* m_status = nullptr;
    QAction* m_modeActions[3] {};
    QAction* m_wrapAction = nullptr;
    QAction* m_numbersAction = nullptr;
    std::vector<QAction*> m_pictureActions; // previous / next image, fit, zoom: pictures only
    std::vector<QAction*> m_textSearchActions; // Find..., Find previous: text and hex only
    QActionGroup* m_encodingGroup = nullptr;
    QAction* m_encodingActions[4] {};
};

} // namespace moraine::viewer
