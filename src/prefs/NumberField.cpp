// The number field: a validator that lets only digits in, and the value with its fallback.
#include "prefs/NumberField.h"

#include <QIntValidator>

#include <algorithm>

namespace moraine {

NumberField::NumberField(std::string what, int minimum, int maximum, int value, QWidget* parent)
    : QLineEdit(parent)
    , m_what(std::move(what))
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    // The floor is 0 when `minimum` is not negative, so the validator alone does not settle the
    // lower end: for 1 to 65535 a typed 0 stands in the text, and Acceptable() turns it down.
    setValidator(new QIntValidator(minimum < 0 ? minimum : 0, maximum, this));
    SetValue(value);
}

void NumberField::SetValue(int value)
{
    m_given = QString::number(value);
    // The longer of the two texts sets the limit: 100000 given to a field that ends at 65535 needs
    // six characters, and cut to five it would no longer equal `m_given`.
    setMaxLength(static_cast<int>(std::max(std::to_string(m_maximum).size(), static_cast<size_t>(m_given.size()))));
    setText(m_given);
}

bool NumberField::Acceptable() const
{
    if (text().isEmpty() || text() == m_given)
        return true;
    bool ok = false;
    const int value = text().toInt(&ok);
    return ok && value >= m_minimum && value <= m_maximum;
}

int NumberField::ValueOr(int old) const
{
    if (text().isEmpty() || text() == m_given || !Acceptable())
        return old;
    return text().toInt();
}

std::string NumberField::RangeMessage() const
{
    return m_what + " takes a whole number from " + std::to_string(m_minimum) + " to "
        + std::to_string(m_maximum) + "; left empty it keeps its value.";
}

} // namespace moraine
