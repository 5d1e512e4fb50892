// The About box's layout: fixed labels and the product's values side by side, OK below.
#include "dialogs/AboutDialog.h"

#include "widgets/ProgramIcon.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace moraine {

// Joins the product's five strings with line breaks, in the order of the lines in kLabels. The
// dialog puts both texts in top-aligned labels in one grid row, so each value pairs with its
// caption only by line number: a line added or moved in one must change in the other too. Values()
// reads the joined text back from the label.
std::string AboutText(const ProductInfo& p)
{
    return p.shortTitle + "\n" + p.version + "\n" + p.copyright + "\n" + p.credits1 + "\n" + p.credits2;
}

AboutDialog::AboutDialog(const ProductInfo& product, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About ") + QString::fromStdString(product.shortTitle));
    auto* labels = new QLabel(QString::fromUtf8(kLabels), this);
    labels->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_values = new QLabel(QString::fromStdString(AboutText(product)), this);
    // Left to guess the format, QLabel could take a string that looks like markup for rich text,
    // which would fold the line breaks.
    m_values->setTextFormat(Qt::PlainText);
    m_values->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    m_icon = new QLabel(this);
    m_icon->setPixmap(QPixmap::fromImage(DrawProgramIcon(kIconSize)));
    m_icon->setAlignment(Qt::AlignTop);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(12);
    layout->addWidget(m_icon, 0, 0);
    layout->addWidget(labels, 0, 1);
    layout->addWidget(m_values, 0, 2);
    layout->addWidget(ok, 1, 0, 1, 3, Qt::AlignHCenter);
}

QString AboutDialog::Values() const
{
    return m_values->text();
}

} // namespace moraine
