// BugReportDialog: offered at start-up when the previous run did not end cleanly; takes the user's
// description of what they did.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPlainTextEdit;

namespace moraine {

class BugReportDialog : public QDialog {
    Q_OBJECT
public:
    // `reportPath` is shown as where Save appends the report; `maintainerAddress` is where the
    // user is asked to send it.
    BugReportDialog(
        const std::string& reportPath, const std::string& maintainerAddress, QWidget* parent = nullptr);

    // What the user wrote, lines ended by "\n", as bytes of UTF-8.
    std::string Description() const;
    const std::string& ReportPath() const { return m_reportPath; }

    QPlainTextEdit* DescriptionEdit() const { return m_description; }

private:
    std::string m_reportPath;
    QPlainTextEdit* m_description;  // owned by the dialog
};

}  // namespace moraine
