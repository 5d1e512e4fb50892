// The name prompts and the error prompt of the Prompts seam as Qt dialogs. The main frame's prompts derive from this and
// add the message box.
#pragma once

#include "platform/Prompts.h"

class QWidget;

namespace moraine {

// Main thread only (every member shows a modal dialog). The parent is not owned and may be null.
class DialogPrompts : public Prompts {
public:
    explicit DialogPrompts(QWidget* parent = nullptr) : m_parent(parent) {}

    void SetParent(QWidget* parent) { m_parent = parent; }

    bool InputBox(const std::string& caption, const std::string& prompt, std::string& text) override;
    int RenamePrompt(const std::string& caption, const std::string& prompt, std::string& text,
                     bool abortEnabled) override;
    bool PatternRename(std::string& from, std::string& to) override;
    bool ConnectDialog(ConnectForm& form) override;
    bool PasswordBox(const std::string& caption, const std::string& prompt, std::string& password) override;
    int ErrorPrompt(const ErrorQuestion& question) override;
    int CertificateQuestion(const CertificateFacts& facts) override;
    int HostKeyQuestion(const HostKeyFacts& facts) override;
    int PopupMenu(const std::vector<MenuEntry>& entries, int x, int y) override;
    void Properties(const std::string& path) override;

    // Find and Synchronize.
    bool FindDialog(FindForm& form) override;
    bool SynchronizeDialog(SynchronizeModes& modes) override;

    // Split file and Filter.
    bool SplitDialog(SplitForm& form) override;
    bool FilterDialog(FilterForm& form) override;

    // Attributes and times.
    int AttributesDialog(AttributesForm& form) override;
    int TimeStampDialog(TimeStampForm& form) override;

private:
    QWidget* m_parent;  // not owned
};

}  // namespace moraine
