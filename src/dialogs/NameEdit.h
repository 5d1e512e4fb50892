// A one-line edit for a name held as bytes: shown as UTF-8, and handed back byte for byte when the
// user left it as it was, so a name that is not valid UTF-8 survives an unchanged OK.
#pragma once

#include <QLineEdit>

#include <string>

namespace moraine {

class NameEdit : public QLineEdit {
public:
    explicit NameEdit(const std::string& bytes, QWidget* parent = nullptr);

    // The edited text as bytes: the original bytes when the shown text was not changed.
    std::string Bytes() const;

private:
    std::string m_original;
    QString m_shown;
};

}  // namespace moraine
