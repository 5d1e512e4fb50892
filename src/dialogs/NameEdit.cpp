// Byte-preserving name edit.
#include "dialogs/NameEdit.h"

namespace moraine {

NameEdit::NameEdit(const std::string& bytes, QWidget* parent)
    : QLineEdit(parent),
      m_original(bytes),
      m_shown(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())))
{
    setText(m_shown);
    selectAll();
}

std::string NameEdit::Bytes() const
{
    // Converting back would not restore invalid input: a lone byte FF is shown as U+FFFD, which
    // encodes as EF BF BD.
    if (text() == m_shown)
        return m_original;
    return text().toUtf8().toStdString();
}

}  // namespace moraine
