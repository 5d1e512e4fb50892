// NumberSpin: a spin box over the text itself, so that it can be empty and hold 64-bit numbers.
#include "dialogs/NumberSpin.h"

#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace moraine {

NumberSpin::NumberSpin(long long low, long long high, QWidget* parent)
    : QAbstractSpinBox(parent), m_low(low), m_high(high)
{
}

QString NumberSpin::Text() const
{
    return lineEdit()->text();
}

void NumberSpin::stepBy(int steps)
{
    bool ok = false;
    const long long now = lineEdit()->text().toLongLong(&ok);
    // Typed numbers may lie outside the range, and a step brings them back: with 1..100, "250"
    // stepped up gives 100. Empty text, or a number too big for 64 bits, fails to parse and
    // becomes the low end.
    const long long next = ok ? std::clamp(now + steps, m_low, m_high) : m_low;
    lineEdit()->setText(QString::number(next));
}

QSize NumberSpin::sizeHint() const
{
    QSize hint = QAbstractSpinBox::sizeHint();
    const int digits = static_cast<int>(QString::number(m_high).size()) + 3;
    const int arrows = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    hint.setWidth(std::max(hint.width(), fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + arrows + 8));
    return hint;
}

QSize NumberSpin::minimumSizeHint() const
{
    return sizeHint();
}

// An empty edit passes because the loop finds nothing to reject. isDigit() also accepts digits of
// other scripts, hence the limit to ASCII; a minus sign is refused too.
QValidator::State NumberSpin::validate(QString& input, int&) const
{
    for (QChar c : input) {
        if (!c.isDigit() || c.unicode() > 127)
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled NumberSpin::stepEnabled() const
{
    if (!isEnabled())
        return StepNone;
    // Both arrows stay active at the ends of the range, since stepBy() clamps.
    return StepUpEnabled | StepDownEnabled;
}

}  // namespace moraine
