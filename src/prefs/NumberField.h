// NumberField: an edit field for a whole number within a range. It takes digits only; an empty
// field means "keep the value it started with", so a slip of the keyboard never stores 0 (which
// for some settings means "unlimited"). The value it was given stays acceptable while it is shown
// unchanged, even outside the range (an edited settings file): OK never changes what nobody
// touched.
#pragma once

#include <QLineEdit>

#include <string>

namespace moraine {

// Main thread only.
class NumberField : public QLineEdit {
public:
    // `what` names the field in the message about a value it does not take ("Port").
    NumberField(std::string what, int minimum, int maximum, int value, QWidget* parent);

    // Empty, the value given unchanged, or a number within the range.
    bool Acceptable() const;
    // The number typed, or `old` when the field is empty, unchanged or holds no number within
    // the range.
    int ValueOr(int old) const;
    // Shows `value` as the field's given value.
    void SetValue(int value);

    // "Port takes a whole number from 1 to 65535; left empty it keeps its value."
    std::string RangeMessage() const;

private:
    std::string m_what;
    int m_minimum;
    int m_maximum;
    QString m_given; // the text of the value given
};

} // namespace moraine
