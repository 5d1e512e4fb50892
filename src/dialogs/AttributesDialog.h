// "Set Attributes": the entry's icons and name above an etched line, the boxes "Archived", "Read
// only", "Hidden", "System" and "Compressed", and OK, Cancel and Abort.
#pragma once

#include "platform/AttributeForms.h"

#include <QDialog>
#include <QIcon>

#include <vector>

class QCheckBox;

namespace moraine {

// Modal, main thread only. Opens with the boxes of the form (three-state in group mode, where a
// mixed box stands for "leave each entry as it is"); "Compressed" is enabled only when the form
// says the entry can be compressed, Abort only when it enables Abort. exec() answers IDOK,
// IDCANCEL or IDABORT; Escape and closing the window count as Cancel.
class AttributesDialog : public QDialog {
public:
    // `icons` (up to three are drawn) overlap each other in the top left corner.
    AttributesDialog(const AttributesForm& form, std::vector<QIcon> icons, QWidget* parent = nullptr);

    // The form with the boxes as they are now.
    AttributesForm Form() const;

    void reject() override;

    // The etched line's distance from the top and from either side; where the icons are drawn.
    static constexpr int kLineTop = 60;
    static constexpr int kLineInset = 10;
    static constexpr int kIconSize = 32;
    static constexpr int kIconOffsets[3] = { 10, 16, 22 };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AttributesForm m_form;
    std::vector<QIcon> m_icons;
    QCheckBox* m_archived;
    QCheckBox* m_readOnly;
    QCheckBox* m_hidden;
    QCheckBox* m_system;
    QCheckBox* m_compressed;
};

// Shows the dialog for `form`, its icons taken from the system image list; answers the button and,
// for IDOK, leaves the boxes in `form`.
int ShowAttributesDialog(QWidget* parent, AttributesForm& form);

} // namespace moraine
