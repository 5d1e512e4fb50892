// PrefsPage: one page of the preferences dialog. A page is made when the dialog opens and reads
// its settings then; at OK every page's Apply runs, at Cancel every page's Cancel.
#pragma once

#include <QWidget>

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
};

} // namespace moraine
