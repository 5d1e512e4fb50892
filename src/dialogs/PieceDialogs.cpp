// The "Split file" and "File filter" dialogs.
#include "dialogs/PieceDialogs.h"

#include "dialogs/DialogButtons.h"
#include "handlers/fileops/Pieces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace moraine {

namespace {

// Finds the button by its exact caption, so a changed caption in the button row makes this return
// null. It must run after OkCancelRow() has added the buttons to the dialog.
QPushButton* OkButton(QDialog& dialog)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("OK"))
            return b;
    }
    return nullptr;
}

// Two decimals from 1 MiB up, plain bytes below, with no KiB step: 1536 MiB gives "1.50 GiB" and
// 2048 gives "2048 bytes".
QString SizeText(std::uint64_t bytes)
{
    if (bytes >= (1ull << 30))
        return QString::number(static_cast<double>(bytes) / (1ull << 30), 'f', 2) + QStringLiteral(" GiB");
    if (bytes >= (1ull << 20))
        return QString::number(static_cast<double>(bytes) / (1ull << 20), 'f', 2) + QStringLiteral(" MiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

}  // namespace

SplitDialog::SplitDialog(const SplitForm& form, QWidget* parent)
    : QDialog(parent), m_fileSize(form.fileSize), m_size(new QComboBox(this)), m_pieces(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Split file"));
    // Both values go into one arg() call, which replaces the places in a single pass, so a file
    // name containing "%2" is not itself expanded.
    auto* prompt = new QLabel(QStringLiteral("Split %1 (%2) into pieces of:")
                                  .arg(QString::fromUtf8(form.fileName.c_str()), SizeText(form.fileSize)),
                              this);
    m_size->setEditable(true);
    for (const char* preset : kPieceSizePresets)
        m_size->addItem(QString::fromLatin1(preset));
    // Set after the presets, because adding the first item to an empty combo box selects it and
    // fills the edit text.
    m_size->setEditText(QString::fromStdString(form.pieceSize));
    prompt->setBuddy(m_size);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    auto* row = new QHBoxLayout;
    row->addWidget(m_size, 1);
    row->addWidget(m_pieces);
    layout->addLayout(row);
    layout->addLayout(OkCancelRow(*this));
    m_ok = OkButton(*this);
    // Connected after the initial text is set, so the first state has to be computed by the direct
    // call below. m_ok is already set by then, or that call could not enable or disable the
    // button.
    connect(m_size, &QComboBox::editTextChanged, this, [this] { UpdateStates(); });
    UpdateStates();
    m_size->setFocus();
    m_size->lineEdit()->selectAll();
}

void SplitDialog::UpdateStates()
{
    // The text is parsed again on each change; no parsed size is stored, and the caller gets the
    // text itself.
    const std::optional<std::uint64_t> bytes = ParsePieceSize(PieceSize());
    if (!bytes)
        m_pieces->setText(QStringLiteral("(no size)"));
    else if (*bytes >= m_fileSize)
        m_pieces->setText(QStringLiteral("(not larger than one piece)"));
    else
        m_pieces->setText(QStringLiteral("= %1 pieces").arg((m_fileSize + *bytes - 1) / *bytes));
    // Depends only on whether the text parses: a size at or above the file's length shows a note
    // but leaves OK enabled. Otherwise the count rounds up, so 250 bytes in pieces of 100 make
    // (250 + 99) / 100 = 3.
    if (m_ok)
        m_ok->setEnabled(bytes.has_value());
}

std::string SplitDialog::PieceSize() const
{
    return m_size->currentText().toStdString();
}

bool ShowSplitDialog(QWidget* parent, SplitForm& form)
{
    SplitDialog dialog(form, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only the size text goes back, as typed; the file name and length in the form stay as they
    // were.
    form.pieceSize = dialog.PieceSize();
    return true;
}

FilterDialog::FilterDialog(const FilterForm& form, QWidget* parent)
    : QDialog(parent)
    , m_pattern(new QLineEdit(QString::fromUtf8(form.pattern.c_str()), this))
    , m_show(new QRadioButton(QStringLiteral("Show only matching"), this))
    , m_hide(new QRadioButton(QStringLiteral("Hide matching"), this))
    , m_folders(new QCheckBox(QStringLiteral("Folders too"), this))
{
    setWindowTitle(QStringLiteral("File filter"));
    auto* prompt = new QLabel(QStringLiteral("Pattern (several separated by \";\"; empty shows everything):"), this);
    prompt->setBuddy(m_pattern);
    (form.hideMatching ? m_hide : m_show)->setChecked(true);
    // The two radio buttons share a parent and so exclude each other, which is why Form() needs to
    // read only m_hide.
    m_folders->setChecked(form.foldersToo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_pattern);
    layout->addWidget(m_show);
    layout->addWidget(m_hide);
    layout->addWidget(m_folders);
    layout->addLayout(OkCancelRow(*this));
    m_pattern->setFocus();
    m_pattern->selectAll();
}

FilterForm FilterDialog::Form() const
{
    FilterForm form;
    form.pattern = m_pattern->text().toStdString();
    form.hideMatching = m_hide->isChecked();
    form.foldersToo = m_folders->isChecked();
    return form;
}

bool ShowFilterDialog(QWidget* parent, FilterForm& form)
{
    FilterDialog dialog(form, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Replaces the whole form with a newly built one; on Cancel the caller keeps the old filter.
    form = dialog.Form();
    return true;
}

}  // namespace moraine
