// "Set Attributes" painted and laid out: the header with the icons and the name, the line, the
// five boxes and the button row.
#include "dialogs/AttributesDialog.h"

#include "core/ZelkorApp.h"
#include "platform/IconProvider.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace moraine {

namespace {

// Runs the dialog on a copy of the caller's form and hands the boxes back only when OK ends it.
// ShowAttributesDialog turns the form's icon indexes into icons, and the constructor sets the
// boxes from the form through QtState. Form() reads them back through FormState, the inverse
// mapping. The icons and the line are painted by paintEvent at fixed positions rather than laid
// out, so the header's margin and height must keep that space free.
Qt::CheckState QtState(int state)
{
    return state == kCheckOn ? Qt::Checked : state == kCheckMixed ? Qt::PartiallyChecked : Qt::Unchecked;
}

int FormState(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return kCheckOn;
    case Qt::PartiallyChecked:
        return kCheckMixed;
    default:
        return kCheckOff;
    }
}

// A three-state box that goes off, on, mixed, off: a click on a box that shows "off" turns the
// attribute on rather than into "leave it".
class ThreeStateBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this for a user's click, not for setCheckState(), so the constructor can start a
    // box in whichever state it needs. Qt's own three-state order is off, mixed, on.
    void nextCheckState() override
    {
        if (!isTristate()) {
            QCheckBox::nextCheckState();
            return;
        }
        const Qt::CheckState now = checkState();
        setCheckState(now == Qt::Unchecked ? Qt::Checked : now == Qt::Checked ? Qt::PartiallyChecked : Qt::Unchecked);
    }
};

std::vector<QIcon> IconsOf(const std::vector<int>& indexes)
{
    std::vector<QIcon> icons;
    ZelkorApp* app = ZelkorApp::Instance();
    // Without the application (a dialog shown on its own) a provider of our own gives the kinds.
    platform::IconProvider own;
    // An existing application must have been through InitInstance, which creates the provider that
    // SystemImageList() dereferences.
    platform::IconProvider& images = app ? app->SystemImageList() : own;
    for (int index : indexes)
        icons.push_back(images.Icon(index));
    return icons;
}

} // namespace

AttributesDialog::AttributesDialog(const AttributesForm& form, std::vector<QIcon> icons, QWidget* parent)
    : QDialog(parent)
    , m_form(form)
    , m_icons(std::move(icons))
    , m_archived(new ThreeStateBox(QStringLiteral("Archived"), this))
    , m_readOnly(new ThreeStateBox(QStringLiteral("Read only"), this))
    , m_hidden(new ThreeStateBox(QStringLiteral("Hidden"), this))
    , m_system(new ThreeStateBox(QStringLiteral("System"), this))
    , m_compressed(new ThreeStateBox(QStringLiteral("Compressed"), this))
{
    setWindowTitle(QStringLiteral("Set Attributes"));
    // paintEvent indexes kIconOffsets, which has three entries, by icon number; a fourth icon
    // would read past its end.
    if (m_icons.size() > 3)
        m_icons.resize(3);

    const std::pair<QCheckBox*, int> boxes[]
        = { { m_archived, form.archived }, { m_readOnly, form.readOnly }, { m_hidden, form.hidden },
              { m_system, form.system }, { m_compressed, form.compressible ? form.compressed : kCheckOff } };
    for (const auto& [box, state] : boxes) {
        box->setTristate(form.groupMode);
        // Outside group mode a mixed state shows as off, and Form() then answers kCheckOff.
        // Passing PartiallyChecked here would make Qt turn the box three-state again.
        box->setCheckState(
            form.groupMode ? QtState(state) : (state == kCheckOn ? Qt::Checked : Qt::Unchecked));
    }
    m_compressed->setEnabled(form.compressible);

    // The header: the name beside the icons, all of it above the line.
    auto* header = new QHBoxLayout;
    // The name starts ten pixels right of the last icon: 22 + 32 + 10 = 64 from the dialog's edge,
    // less the 10 that the outer layout already insets, gives a margin of 54.
    header->setContentsMargins(kIconOffsets[2] + kIconSize + 10 - kLineInset, 0, 0, 0);
    auto* text = new QLabel(QString::fromStdString(form.text), this);
    text->setTextFormat(Qt::PlainText);
    header->addWidget(text);
    auto* headerBox = new QWidget(this);
    headerBox->setLayout(header);
    // With no top margin in the outer layout, the header fills rows 0 to 59 and the line follows
    // at 60 and 61, inside the spacing below it.
    headerBox->setFixedHeight(kLineTop);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* abort = new QPushButton(QStringLiteral("Abort"), this);
    ok->setDefault(true);
    abort->setEnabled(form.abortEnabled);
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(abort, &QPushButton::clicked, this, [this] { done(IDABORT); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(abort);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kLineInset, 0, kLineInset, kLineInset);
    layout->addWidget(headerBox);
    layout->addSpacing(8);
    for (QCheckBox* box : { m_archived, m_readOnly, m_hidden, m_system, m_compressed })
        layout->addWidget(box);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(280);
}

AttributesForm AttributesDialog::Form() const
{
    // Starting from the stored copy keeps the fields that have no box, and the compressed state of
    // an entry that cannot be compressed, although its box shows off.
    AttributesForm form = m_form;
    form.archived = FormState(m_archived);
    form.readOnly = FormState(m_readOnly);
    form.hidden = FormState(m_hidden);
    form.system = FormState(m_system);
    if (form.compressible)
        form.compressed = FormState(m_compressed);
    return form;
}

// Escape and closing the window arrive here; the base version would end exec() with
// QDialog::Rejected instead of one of the three button codes.
void AttributesDialog::reject()
{
    done(IDCANCEL);
}

void AttributesDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // An etched line: a shadow with a highlight below it.
    const int left = kLineInset;
    // The last pixel column is width() - 1, so a width of 280 gives 269 and leaves ten free
    // columns on the right, as on the left.
    const int right = width() - 1 - kLineInset;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(left, kLineTop, right, kLineTop);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(left, kLineTop + 1, right, kLineTop + 1);
    // Later icons cover earlier ones, each shifted six pixels right and down.
    for (std::size_t i = 0; i < m_icons.size(); ++i) {
        const int at = kIconOffsets[i];
        m_icons[i].paint(&painter, QRect(at, at, kIconSize, kIconSize));
    }
}

int ShowAttributesDialog(QWidget* parent, AttributesForm& form)
{
    AttributesDialog dialog(form, IconsOf(form.icons), parent);
    const int answer = dialog.exec();
    if (answer == IDOK)
        form = dialog.Form();
    return answer == IDOK || answer == IDABORT ? answer : IDCANCEL;
}

} // namespace moraine
