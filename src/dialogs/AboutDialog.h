// The About box: the program's icon, the product's five identity strings beside their labels, and OK.
#pragma once

#include "core/ProductInfo.h"

#include <QDialog>

#include <string>

class QLabel;

namespace moraine {

// "%s\n%s\n%s\n%s\n%s" filled with the title, version, copyright and the two credit lines.
std::string AboutText(const ProductInfo& product);

// Modal, main thread only.
class AboutDialog : public QDialog {
public:
    static constexpr const char* kLabels = "Product\nVersion\nCopyright\nProgrammer\nDesigner";

    explicit AboutDialog(const ProductInfo& product, QWidget* parent = nullptr);

    // The value field's text.
    QString Values() const;
    // The program's icon shown at the left.
    const QLabel* Icon() const { return m_icon; }

    static constexpr int kIconSize = 48;

private:
    QLabel* m_icon; // owned by the dialog
    QLabel* m_values; // owned by the dialog
};

} // namespace moraine
