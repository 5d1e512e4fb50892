// An edit for a whole number with up and down arrows: it may be empty, it takes only digits, and
// typed numbers may go past the arrows' range (the dialog that owns it checks the number).
#pragma once

#include <QAbstractSpinBox>

namespace moraine {

class NumberSpin : public QAbstractSpinBox {
public:
    // The arrows step within low..high; from an empty edit they start at `low`.
    NumberSpin(long long low, long long high, QWidget* parent = nullptr);

    QString Text() const;

    void stepBy(int steps) override;
    // Wide enough for the high end's digits and a few more typed ones.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    long long m_low;
    long long m_high;
};

}  // namespace moraine
