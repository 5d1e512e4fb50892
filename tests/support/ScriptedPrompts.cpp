// Scripted answers.
#include "support/ScriptedPrompts.h"

namespace moraine::test {

// Each kind of prompt has its own queue, so a script fixes the order within one kind but not
// between kinds: an answer queued here is never used up by an input box.
void ScriptedPrompts::AnswerNext(int button)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(button);
}

// Cancel is queued as an empty optional and keeps its place in the script: "a", nothing, "b" gives
// OK with "a", then Cancel, then OK with "b". An empty string is still an OK.
void ScriptedPrompts::AnswerInputBox(std::optional<std::string> text)
{
    std::lock_guard lock(m_mutex);
    m_inputAnswers.push_back(std::move(text));
}

void ScriptedPrompts::AnswerRenamePrompt(int button, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_renameAnswers.push_back({button, std::move(text)});
}

void ScriptedPrompts::AnswerPatternRename(std::optional<std::pair<std::string, std::string>> fromTo)
{
    std::lock_guard lock(m_mutex);
    m_patternAnswers.push_back(std::move(fromTo));
}

namespace {

// Searches depth first. A disabled entry is skipped together with its submenu, so an enabled item
// below a disabled parent cannot be chosen, just as the user could not open that submenu.
bool Choosable(const std::vector<MenuEntry>& entries, int id)
{
    for (const MenuEntry& entry : entries) {
        if (entry.disabled || entry.separator)
            continue;
        if (entry.id == id || Choosable(entry.submenu, id))
            return true;
    }
    return false;
}

}  // namespace

void ScriptedPrompts::AnswerPopupMenu(int id)
{
    std::lock_guard lock(m_mutex);
    m_menuAnswers.push_back(id);
}

// The menu is recorded before the queue is looked at, so dismissed menus are kept too. The
// position is ignored.
int ScriptedPrompts::PopupMenu(const std::vector<MenuEntry>& entries, int, int)
{
    std::lock_guard lock(m_mutex);
    m_menusShown.push_back(entries);
    if (m_menuAnswers.empty())
        return 0;
    const int id = m_menuAnswers.front();
    m_menuAnswers.pop_front();
    // The queued id is used up even when it cannot be chosen: with entry 5 disabled, a queued 5
    // answers 0, and the next menu takes the next id.
    return id != 0 && Choosable(entries, id) ? id : 0;
}

// The record is copied under the lock, so a test can look through it while another thread goes on
// showing prompts. Later prompts do not appear in a copy already taken.
std::vector<std::vector<MenuEntry>> ScriptedPrompts::MenusShown() const
{
    std::lock_guard lock(m_mutex);
    return m_menusShown;
}

void ScriptedPrompts::Properties(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_propertiesShown.push_back(path);
}

std::vector<std::string> ScriptedPrompts::PropertiesShown() const
{
    std::lock_guard lock(m_mutex);
    return m_propertiesShown;
}

void ScriptedPrompts::AnswerConnect(std::optional<std::function<void(ConnectForm&)>> edit)
{
    std::lock_guard lock(m_mutex);
    m_connectAnswers.push_back(std::move(edit));
}

// The form is recorded as it was on opening, before the queued function edits it.
bool ScriptedPrompts::ConnectDialog(ConnectForm& form)
{
    // The function is taken out under the lock but called after its release. It may then use this
    // object, for example to queue a further answer; with the mutex still held that would
    // deadlock.
    std::optional<std::function<void(ConnectForm&)>> edit;
    {
        std::lock_guard lock(m_mutex);
        m_connectShown.push_back(form);
        if (!m_connectAnswers.empty()) {
            edit = std::move(m_connectAnswers.front());
            m_connectAnswers.pop_front();
        }
    }
    // An empty queue and a queued Cancel both leave `edit` empty and end here, with the form
    // unchanged.
    if (!edit)
        return false;
    (*edit)(form);
    return true;
}

std::vector<ConnectForm> ScriptedPrompts::ConnectFormsShown() const
{
    std::lock_guard lock(m_mutex);
    return m_connectShown;
}

void ScriptedPrompts::AnswerPassword(std::optional<std::string> password)
{
    std::lock_guard lock(m_mutex);
    m_passwordAnswers.push_back(std::move(password));
}

void ScriptedPrompts::AnswerCertificate(int answer)
{
    std::lock_guard lock(m_mutex);
    m_certificateAnswers.push_back(answer);
}

int ScriptedPrompts::CertificateQuestion(const CertificateFacts& facts)
{
    std::lock_guard lock(m_mutex);
    m_certificatesShown.push_back(facts);
    if (m_certificateAnswers.empty())
        return kCertRefuse;
    const int answer = m_certificateAnswers.front();
    m_certificateAnswers.pop_front();
    return answer;
}

void ScriptedPrompts::AnswerHostKey(int answer)
{
    std::lock_guard lock(m_mutex);
    m_hostKeyAnswers.push_back(answer);
}

int ScriptedPrompts::HostKeyQuestion(const HostKeyFacts& facts)
{
    std::lock_guard lock(m_mutex);
    m_hostKeysShown.push_back(facts);
    if (m_hostKeyAnswers.empty())
        return kHostKeyRefuse;
    const int answer = m_hostKeyAnswers.front();
    m_hostKeyAnswers.pop_front();
    return answer;
}

std::vector<HostKeyFacts> ScriptedPrompts::HostKeysShown() const
{
    std::lock_guard lock(m_mutex);
    return m_hostKeysShown;
}

std::vector<CertificateFacts> ScriptedPrompts::CertificatesShown() const
{
    std::lock_guard lock(m_mutex);
    return m_certificatesShown;
}

// Only the prompt is recorded; the caption is dropped. `password` is written on OK alone, and a
// queued empty string counts as OK with an empty password.
bool ScriptedPrompts::PasswordBox(const std::string&, const std::string& prompt, std::string& password)
{
    std::lock_guard lock(m_mutex);
    m_passwordPrompts.push_back(prompt);
    if (m_passwordAnswers.empty())
        return false;
    std::optional<std::string> answer = std::move(m_passwordAnswers.front());
    m_passwordAnswers.pop_front();
    if (!answer)
        return false;
    password = *answer;
    return true;
}

std::vector<std::string> ScriptedPrompts::PasswordPrompts() const
{
    std::lock_guard lock(m_mutex);
    return m_passwordPrompts;
}

// The style is recorded for the test to check, but does not limit the answer: a queued button is
// returned as it is.
int ScriptedPrompts::ReportMessage(const std::string& text, unsigned style)
{
    std::lock_guard lock(m_mutex);
    m_asked.push_back({text, style});
    if (m_answers.empty())
        return IDOK;
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

bool ScriptedPrompts::InputBox(const std::string& caption, const std::string& prompt, std::string& text)
{
    std::lock_guard lock(m_mutex);
    // Recorded before `text` is overwritten, so the entry holds the name the caller suggested, not
    // the scripted one.
    m_nameAsked.push_back({NameAsked::InputBox, caption, prompt, text});
    if (m_inputAnswers.empty())
        return false;
    auto answer = std::move(m_inputAnswers.front());
    m_inputAnswers.pop_front();
    if (!answer)
        return false;
    text = *answer;
    return true;
}

int ScriptedPrompts::RenamePrompt(const std::string& caption, const std::string& prompt, std::string& text,
                                  bool abortEnabled)
{
    std::lock_guard lock(m_mutex);
    m_nameAsked.push_back({NameAsked::RenamePrompt, caption, prompt, text, abortEnabled});
    if (m_renameAnswers.empty())
        return IDCANCEL;
    RenameAnswer answer = std::move(m_renameAnswers.front());
    m_renameAnswers.pop_front();
    // Only OK writes `text`; after Cancel or Abort the caller still has its initial name.
    // `abortEnabled` is recorded and does not change the answer.
    if (answer.button == IDOK)
        text = answer.text;
    return answer.button;
}

bool ScriptedPrompts::PatternRename(std::string& from, std::string& to)
{
    std::lock_guard lock(m_mutex);
    // This dialog passes no caption or prompt, so a fixed caption and an empty prompt fill the
    // record. Of the two initial values only `from` is kept.
    m_nameAsked.push_back({NameAsked::PatternRename, "Pattern rename", {}, from});
    if (m_patternAnswers.empty())
        return false;
    auto answer = std::move(m_patternAnswers.front());
    m_patternAnswers.pop_front();
    if (!answer)
        return false;
    from = answer->first;
    to = answer->second;
    return true;
}

// --- Find and Synchronize ---------------------------------------------------------------------

void ScriptedPrompts::AnswerFind(std::optional<FindForm> form)
{
    std::lock_guard lock(m_mutex);
    m_findAnswers.push_back(std::move(form));
}

// Find dialogs are counted, not recorded: the count includes cancelled ones, but the form they
// opened with is not kept. On OK the queued form replaces the caller's whole form, so a script
// must fill in every field that matters.
bool ScriptedPrompts::FindDialog(FindForm& form)
{
    std::lock_guard lock(m_mutex);
    ++m_findShown;
    if (m_findAnswers.empty())
        return false;
    std::optional<FindForm> answer = std::move(m_findAnswers.front());
    m_findAnswers.pop_front();
    if (!answer)
        return false;
    form = std::move(*answer);
    return true;
}

void ScriptedPrompts::AnswerSynchronize(std::optional<SynchronizeModes> modes)
{
    std::lock_guard lock(m_mutex);
    m_syncAnswers.push_back(modes);
}

// Works as FindDialog does: the count rises before the answer is known, and `modes` is replaced
// only on OK.
bool ScriptedPrompts::SynchronizeDialog(SynchronizeModes& modes)
{
    std::lock_guard lock(m_mutex);
    ++m_syncShown;
    if (m_syncAnswers.empty())
        return false;
    std::optional<SynchronizeModes> answer = m_syncAnswers.front();
    m_syncAnswers.pop_front();
    if (!answer)
        return false;
    modes = *answer;
    return true;
}

int ScriptedPrompts::FindDialogsShown() const
{
    std::lock_guard lock(m_mutex);
    return m_findShown;
}

int ScriptedPrompts::SynchronizeDialogsShown() const
{
    std::lock_guard lock(m_mutex);
    return m_syncShown;
}

// --- end of Find and Synchronize -------------------------------------------------------------

// --- Attributes and times ----------------------------------------------------------------------

void ScriptedPrompts::AnswerAttributes(AttributesUser user)
{
    std::lock_guard lock(m_mutex);
    m_attributeUsers.push_back(std::move(user));
}

void ScriptedPrompts::AnswerTimeStamp(TimeStampUser user)
{
    std::lock_guard lock(m_mutex);
    m_stampUsers.push_back(std::move(user));
}

// The queued function plays the user on the caller's own form. It runs outside the lock, so it may
// call back into this object, and the dialog's limits are applied to what it leaves behind.
int ScriptedPrompts::AttributesDialog(AttributesForm& form)
{
    AttributesUser user;
    {
        std::lock_guard lock(m_mutex);
        m_attributeForms.push_back(form);
        if (m_attributeUsers.empty())
            return IDCANCEL;
        user = std::move(m_attributeUsers.front());
        m_attributeUsers.pop_front();
    }
    // Kept so that a change the dialog would not allow can be put back: if `compressible` is false
    // and the function flips `compressed`, the opening value returns while its other edits stay.
    const AttributesForm shown = form;
    const int answer = user(form);
    if (!form.compressible)
        form.compressed = shown.compressed;
    if (answer == IDABORT && !form.abortEnabled)
        return IDCANCEL;
    return answer;
}

// Follows the same steps as AttributesDialog, with the kStamp answers in place of the button ids.
int ScriptedPrompts::TimeStampDialog(TimeStampForm& form)
{
    TimeStampUser user;
    {
        std::lock_guard lock(m_mutex);
        m_stampForms.push_back(form);
        if (m_stampUsers.empty())
            return kStampCancel;
        user = std::move(m_stampUsers.front());
        m_stampUsers.pop_front();
    }
    const TimeStampForm shown = form;
    const int answer = user(form);
    // Whether a group was enabled is read from the copy made on opening, so a function cannot
    // unlock a group by setting `enabled` itself. The whole group is put back, not just its time.
    for (std::size_t i = 0; i < form.groups.size(); ++i) {
        if (!shown.groups[i].enabled)
            form.groups[i] = shown.groups[i];
    }
    // One flag governs both buttons: while `doAllEnabled` is false, Abort and "Do All" each turn
    // into Cancel.
    if ((answer == kStampAbort || answer == kStampDoAll) && !form.doAllEnabled)
        return kStampCancel;
    return answer;
}

std::vector<AttributesForm> ScriptedPrompts::AttributeForms() const
{
    std::lock_guard lock(m_mutex);
    return m_attributeForms;
}

std::vector<TimeStampForm> ScriptedPrompts::TimeStampForms() const
{
    std::lock_guard lock(m_mutex);
    return m_stampForms;
}

// --- end of attributes and times ---------------------------------------------------------------

void ScriptedPrompts::AnswerErrorPrompt(int answer)
{
    std::lock_guard lock(m_mutex);
    m_errorAnswers.push_back(answer);
}

// The whole question is copied into the record, so a test can check it after the caller's own has
// gone.
int ScriptedPrompts::ErrorPrompt(const ErrorQuestion& question)
{
    std::lock_guard lock(m_mutex);
    m_errorAsked.push_back(question);
    if (m_errorAnswers.empty())
        return kAnswerSkip;
    int answer = m_errorAnswers.front();
    m_errorAnswers.pop_front();
    return answer;
}

std::vector<ErrorQuestion> ScriptedPrompts::ErrorQuestions() const
{
    std::lock_guard lock(m_mutex);
    return m_errorAsked;
}

std::vector<ScriptedPrompts::Asked> ScriptedPrompts::Questions() const
{
    std::lock_guard lock(m_mutex);
    return m_asked;
}

std::vector<ScriptedPrompts::NameAsked> ScriptedPrompts::NameQuestions() const
{
    std::lock_guard lock(m_mutex);
    return m_nameAsked;
}

void ScriptedPrompts::AnswerBugReport(bool save, std::string description)
{
    std::lock_guard lock(m_mutex);
    m_bugAnswers.emplace_back(save, std::move(description));
}

// A queued answer writes `description` even when it is Cancel: AnswerBugReport(false) leaves it
// empty and returns false. With nothing queued it keeps the caller's text.
bool ScriptedPrompts::BugReport(const std::string& reportPath, std::string& description)
{
    std::lock_guard lock(m_mutex);
    m_bugOffered.push_back(reportPath);
    if (m_bugAnswers.empty())
        return false;
    auto [save, text] = m_bugAnswers.front();
    m_bugAnswers.pop_front();
    description = text;
    return save;
}

std::vector<std::string> ScriptedPrompts::BugReportsOffered() const
{
    std::lock_guard lock(m_mutex);
    return m_bugOffered;
}

void ScriptedPrompts::AnswerResume(int answer)
{
    std::lock_guard lock(m_mutex);
    m_resumeAnswers.push_back(answer);
}

int ScriptedPrompts::ResumeQuestion(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_resumeAsked.push_back(text);
    if (m_resumeAnswers.empty())
        return kResumeLater;
    const int answer = m_resumeAnswers.front();
    m_resumeAnswers.pop_front();
    return answer;
}

std::vector<std::string> ScriptedPrompts::ResumeQuestions() const
{
    std::lock_guard lock(m_mutex);
    return m_resumeAsked;
}

// --- Split file and Filter ------------------------------------------------------------------------

void ScriptedPrompts::AnswerSplit(std::optional<std::string> pieceSize)
{
    std::lock_guard lock(m_mutex);
    m_splitAnswers.push_back(std::move(pieceSize));
}

bool ScriptedPrompts::SplitDialog(SplitForm& form)
{
    std::lock_guard lock(m_mutex);
    m_splitShown.push_back(form);
    if (m_splitAnswers.empty())
        return false;
    std::optional<std::string> answer = std::move(m_splitAnswers.front());
    m_splitAnswers.pop_front();
    if (!answer)
        return false;
    form.pieceSize = *answer;
    return true;
}

std::vector<SplitForm> ScriptedPrompts::SplitFormsShown() const
{
    std::lock_guard lock(m_mutex);
    return m_splitShown;
}

void ScriptedPrompts::AnswerFilter(std::optional<FilterForm> form)
{
    std::lock_guard lock(m_mutex);
    m_filterAnswers.push_back(std::move(form));
}

bool ScriptedPrompts::FilterDialog(FilterForm& form)
{
    std::lock_guard lock(m_mutex);
    if (m_filterAnswers.empty())
        return false;
    std::optional<FilterForm> answer = std::move(m_filterAnswers.front());
    m_filterAnswers.pop_front();
    if (!answer)
        return false;
    form = *answer;
    return true;
}

}  // namespace moraine::test
