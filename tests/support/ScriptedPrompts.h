// Prompts for tests: answers from a script, in order, and records every question asked.
#pragma once

#include "platform/Prompts.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace moraine::test {

class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        std::string text;
        unsigned style;
    };

    // A question of the input box, the rename prompt or the pattern-rename dialog.
    struct NameAsked {
        enum Kind { InputBox, RenamePrompt, PatternRename } kind;
        std::string caption;
        std::string prompt;
        std::string text;  // the initial text (PatternRename: the initial From)
        bool abortEnabled = false;
    };

    // Queues the answer to the next ReportMessage; with none queued the answer is IDOK.
    void AnswerNext(int button);
    // Queues the next input box's answer: the text typed before OK, or nothing for Cancel. With
    // none queued the input box is cancelled.
    void AnswerInputBox(std::optional<std::string> text);
    // Queues the next rename prompt's button (IDOK, IDCANCEL, IDABORT) and, for IDOK, its text.
    // With none queued the answer is IDCANCEL.
    void AnswerRenamePrompt(int button, std::string text = {});
    // Queues the next pattern-rename answer: From and To on OK, nothing for Cancel. With none
    // queued the dialog is cancelled.
    void AnswerPatternRename(std::optional<std::pair<std::string, std::string>> fromTo);

    int ReportMessage(const std::string& text, unsigned style) override;
    bool InputBox(const std::string& caption, const std::string& prompt, std::string& text) override;
    int RenamePrompt(const std::string& caption, const std::string& prompt, std::string& text,
                     bool abortEnabled) override;
    bool PatternRename(std::string& from, std::string& to) override;

    // Queues the next error prompt's answer (an ErrorAnswer). With none queued the answer is
    // kAnswerSkip, as Escape gives.
    void AnswerErrorPrompt(int answer);
    int ErrorPrompt(const ErrorQuestion& question) override;
    // Every error prompt shown, in order.
    std::vector<ErrorQuestion> ErrorQuestions() const;

    // Queues the id the next popup menu answers (0 dismisses it); with none queued it is
    // dismissed. A queued id of an entry that is disabled or missing answers 0, as the real menu
    // cannot choose it.
    void AnswerPopupMenu(int id);
    int PopupMenu(const std::vector<MenuEntry>& entries, int x, int y) override;
    // Every popup menu shown, in order.
    std::vector<std::vector<MenuEntry>> MenusShown() const;

    // Records the path of every Properties dialog asked for, in order.
    void Properties(const std::string& path) override;
    std::vector<std::string> PropertiesShown() const;

    // --- Find and Synchronize -------------------------------------------------------------------
    // Queues the next Find dialog's answer: the form as left on OK, or nothing for Cancel. With
    // none queued the dialog is cancelled.
    void AnswerFind(std::optional<FindForm> form);
    bool FindDialog(FindForm& form) override;
    // Queues the next "Synchronize folders" answer: the modes on OK, or nothing for Cancel. With
    // none queued the dialog is cancelled.
    void AnswerSynchronize(std::optional<SynchronizeModes> modes);
    bool SynchronizeDialog(SynchronizeModes& modes) override;
    // How many Find and Synchronize dialogs were shown.
    int FindDialogsShown() const;
    int SynchronizeDialogsShown() const;
    // --- end of Find and Synchronize -----------------------------------------------------------

    // --- Split file and Filter -------------------------------------------------------------------
    // Queue the next "Split file" piece size / "File filter" form on OK, or nothing for Cancel.
    // With none queued the dialog is cancelled. Every split form shown is kept.
    void AnswerSplit(std::optional<std::string> pieceSize);
    bool SplitDialog(SplitForm& form) override;
    std::vector<SplitForm> SplitFormsShown() const;
    void AnswerFilter(std::optional<FilterForm> form);
    bool FilterDialog(FilterForm& form) override;

    // --- Attributes and times -------------------------------------------------------------------
    // Queues what the user does in the next "Set Attributes" / "TimeStamp" dialog: `user` changes
    // the form as the dialog would let them and answers the button pressed. What a real dialog
    // cannot do is undone: a change to a disabled "Compressed" box or creation group is put back,
    // and Abort or "Do All" while disabled answers Cancel. With none queued the dialog is
    // cancelled.
    using AttributesUser = std::function<int(AttributesForm&)>;
    using TimeStampUser = std::function<int(TimeStampForm&)>;
    void AnswerAttributes(AttributesUser user);
    void AnswerTimeStamp(TimeStampUser user);
    int AttributesDialog(AttributesForm& form) override;
    int TimeStampDialog(TimeStampForm& form) override;
    // Every form shown, as it was when the dialog opened.
    std::vector<AttributesForm> AttributeForms() const;
    std::vector<TimeStampForm> TimeStampForms() const;
    // --- end of attributes and times -----------------------------------------------------------

    // Queues the next connect dialog's answer: a function that edits the form as the user would
    // before OK, or nothing for Cancel. With none queued the dialog is cancelled. Every form the
    // dialog opened with is kept.
    void AnswerConnect(std::optional<std::function<void(ConnectForm&)>> edit);
    bool ConnectDialog(ConnectForm& form) override;
    std::vector<ConnectForm> ConnectFormsShown() const;
    // Queues the next password box's answer (nothing: Cancel; with none queued it is cancelled);
    // the prompts it showed are kept.
    void AnswerPassword(std::optional<std::string> password);
    bool PasswordBox(const std::string& caption, const std::string& prompt, std::string& password) override;
    std::vector<std::string> PasswordPrompts() const;
    // Certificate questions: answered in order (none left: kCertRefuse), each recorded.
    void AnswerCertificate(int answer);
    int CertificateQuestion(const CertificateFacts& facts) override;
    std::vector<CertificateFacts> CertificatesShown() const;
    // Host-key questions and warnings: answered in order (none left: kHostKeyRefuse), each recorded.
    void AnswerHostKey(int answer);
    int HostKeyQuestion(const HostKeyFacts& facts) override;
    std::vector<HostKeyFacts> HostKeysShown() const;

    std::vector<Asked> Questions() const;
    std::vector<NameAsked> NameQuestions() const;

    // Queues the answer to the next bug-report dialog: Save with `description`, or Cancel. With
    // none queued the answer is Cancel.
    void AnswerBugReport(bool save, std::string description = {});

    bool BugReport(const std::string& reportPath, std::string& description) override;

    // The report path of every bug-report dialog shown, in order.
    std::vector<std::string> BugReportsOffered() const;

    // Queues the answer to the next question about an interrupted job (Later with none queued);
    // the texts shown, in order.
    void AnswerResume(int answer);
    int ResumeQuestion(const std::string& text) override;
    std::vector<std::string> ResumeQuestions() const;

private:
    struct RenameAnswer {
        int button;
        std::string text;
    };

    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::deque<int> m_certificateAnswers;
    std::vector<CertificateFacts> m_certificatesShown;
    std::deque<int> m_hostKeyAnswers;
    std::vector<HostKeyFacts> m_hostKeysShown;
    std::deque<std::optional<std::string>> m_inputAnswers;
    std::deque<RenameAnswer> m_renameAnswers;
    std::deque<std::optional<std::pair<std::string, std::string>>> m_patternAnswers;
    std::vector<Asked> m_asked;
    std::vector<NameAsked> m_nameAsked;
    std::deque<int> m_errorAnswers;
    std::deque<int> m_menuAnswers;
    std::vector<std::vector<MenuEntry>> m_menusShown;
    std::vector<std::string> m_propertiesShown;
    std::vector<ErrorQuestion> m_errorAsked;

    // Find and Synchronize.
    std::deque<std::optional<FindForm>> m_findAnswers;
    std::deque<std::optional<SynchronizeModes>> m_syncAnswers;
    int m_findShown = 0;
    int m_syncShown = 0;

    std::deque<std::optional<std::string>> m_splitAnswers;
    std::vector<SplitForm> m_splitShown;
    std::deque<std::optional<FilterForm>> m_filterAnswers;

    // Attributes and times.
    std::deque<AttributesUser> m_attributeUsers;
    std::deque<TimeStampUser> m_stampUsers;
    std::vector<AttributesForm> m_attributeForms;
    std::vector<TimeStampForm> m_stampForms;

    std::deque<std::optional<std::function<void(ConnectForm&)>>> m_connectAnswers;
    std::vector<ConnectForm> m_connectShown;
    std::deque<std::optional<std::string>> m_passwordAnswers;
    std::vector<std::string> m_passwordPrompts;

    std::deque<std::pair<bool, std::string>> m_bugAnswers;
    std::vector<std::string> m_bugOffered;
    std::deque<int> m_resumeAnswers;
    std::vector<std::string> m_resumeAsked;
};

}  // namespace moraine::test
