// Name prompts through the frame's dialogs.
#include "dialogs/DialogPrompts.h"
#include "dialogs/CertificateDialog.h"
#include "dialogs/HostKeyDialog.h"
#include "dialogs/AttributesDialog.h"
#include "dialogs/ConnectDialog.h"
#include "dialogs/ErrorPromptDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/InputBoxDialog.h"
#include "dialogs/PatternRenameDialog.h"
#include "dialogs/PieceDialogs.h"
#include "dialogs/PopupPrompt.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/RenamePromptDialog.h"
#include "dialogs/SynchronizeDialog.h"
#include "dialogs/TimeStampDialog.h"

namespace moraine {

// Like the other prompts that pass m_parent, this reads it at the time of the call, so SetParent()
// takes effect from the next prompt on.
bool DialogPrompts::InputBox(const std::string& caption, const std::string& prompt, std::string& text)
{
    return ShowInputBox(m_parent, caption, prompt, text);
}

int DialogPrompts::RenamePrompt(const std::string& caption, const std::string& prompt, std::string& text,
                                bool abortEnabled)
{
    return ShowRenamePrompt(m_parent, caption, prompt, text, abortEnabled);
}

bool DialogPrompts::PatternRename(std::string& from, std::string& to)
{
    return ShowPatternRename(m_parent, from, to);
}

// Inside this class the name ConnectDialog means this member and hides the dialog class of the
// same name, which is why the dialog is reached through a free function. FindDialog below is in
// the same position.
bool DialogPrompts::ConnectDialog(ConnectForm& form)
{
    return ShowConnectDialog(m_parent, form);
}

bool DialogPrompts::PasswordBox(const std::string& caption, const std::string& prompt, std::string& password)
{
    return ShowPasswordBox(m_parent, caption, prompt, password);
}

// The one prompt here that does not use m_parent: the menu is placed by x and y alone.
int DialogPrompts::PopupMenu(const std::vector<MenuEntry>& entries, int x, int y)
{
    return ShowPopupMenu(entries, x, y);
}

void DialogPrompts::Properties(const std::string& path)
{
    ShowProperties(m_parent, path);
}

// Closing the box without choosing a trust button answers kCertRefuse.
int DialogPrompts::CertificateQuestion(const CertificateFacts& facts)
{
    return ShowCertificateQuestion(m_parent, facts);
}

int DialogPrompts::HostKeyQuestion(const HostKeyFacts& facts)
{
    return ShowHostKeyQuestion(m_parent, facts);
}

// The answer is one of the five ErrorAnswer values; closing the prompt counts as Skip.
int DialogPrompts::ErrorPrompt(const ErrorQuestion& question)
{
    return ShowErrorPrompt(m_parent, question);
}

// --- Find and Synchronize ---------------------------------------------------------------------

bool DialogPrompts::FindDialog(FindForm& form)
{
    // The form only carries results out: the dialog opens with its own defaults, and values
    // already in `form` are not shown.
    return ShowFindDialog(m_parent, form);
}

bool DialogPrompts::SynchronizeDialog(SynchronizeModes& modes)
{
    return ShowSynchronizeDialog(m_parent, modes);
}

// --- Split file and Filter ------------------------------------------------------------------

bool DialogPrompts::SplitDialog(SplitForm& form)
{
    return ShowSplitDialog(m_parent, form);
}

bool DialogPrompts::FilterDialog(FilterForm& form)
{
    return ShowFilterDialog(m_parent, form);
}

// --- Attributes and times ------------------------------------------------------------------

int DialogPrompts::AttributesDialog(AttributesForm& form)
{
    // The int is handed on unchanged, so its meaning is set by ShowAttributesDialog().
    return ShowAttributesDialog(m_parent, form);
}

int DialogPrompts::TimeStampDialog(TimeStampForm& form)
{
    return ShowTimeStampDialog(m_parent, form);
}

}  // namespace moraine
