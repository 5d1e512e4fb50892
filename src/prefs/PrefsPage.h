// PrefsPage: one page of the preferences dialog. A page is made when the dialog opens and reads
// its settings then; at OK every page's Apply runs, at Cancel every page's Cancel.
#pragma once

#include <QWidget>

#include <string>

namespace moraine {

class NumberField;

// Main thread only.
class PrefsPage : public QWidget {
public:
    using QWidget::QWidget;

    virtual void Apply() { }
    virtual void Cancel() { }
    // The first number field holding a value it does not take; null when there is none.
    virtual NumberField* InvalidField() const { return nullptr; }
    // A field whose value, with the others, cannot be taken, and why; null when there is none.
    virtual QWidget* RefusedField(std::string& why) const { return nullptr; }
};

} // namespace moraine
