// The number field: a validator that lets only digits in, and the value with its fallback.
#include "frame/NumberField.h"

#include <QIntValidator>

namespace moraine {

// A line edit for whole numbers that filters typing loosely and leaves the exact range to a later
// check. Acceptable tests the text against both bounds, and ValueOr falls back on the caller's old
// value when the field is empty or fails that test.
NumberField::NumberField(std::string what, int minimum, int maximum, int value, QWidget* parent)
    : QLineEdit(parent)
    , m_what(std::move(what))
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setValidator(new QIntValidator(minimum < 0 ? minimum : 0, maximum, this));
    setMaxLength(static_cast<int>(std::to_string(maximum).size()));
    SetValue(value);
}

void NumberField::SetValue(int value)
{
    setText(QString::number(value));
}

bool NumberField::Acceptable() const
{
    if (text().isEmpty())
        return true;
    bool ok = false;
    const int value = text().toInt(&ok);
    return ok && value >= m_minimum && value <= m_maximum;
}

int NumberField::ValueOr(int old) const
{
    // Acceptable passes an empty field, so emptiness is tested here too; toInt would turn it into
    // 0.
    if (text().isEmpty() || !Acceptable())
        return old;
    return text().toInt();
}

std::string NumberField::RangeMessage() const
{
    return m_what + " takes a whole number from " + std::to_string(m_minimum) + " to "
        + std::to_string(m_maximum) + "; left empty it keeps its value.";
}

} // namespace moraine
