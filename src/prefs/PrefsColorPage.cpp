// The "Color/Font" page: the title bar and label gradients, and for each element of the window
// the colours and the font the sample shows and the three buttons change, on a private copy of
// the appearance.
#include "prefs/PrefsPages.h"
#include "lister/Fonts.h"
#include "lister/Gradient.h"
#include "lister/LabelWnd.h"
#include "platform/Display.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace moraine {

namespace {

using ColorMember = uint32_t Appearance::*;
using FontMember = FontDescription Appearance::*;

// What an element of the list shows and which settings its buttons change. A null member is a
// colour or font shown only: `shownFore` / `shownBack` name the colour then.
enum class Shown { None, WindowText, ButtonFace, Black };

// One row of the element list. The settings are pointers to members, so a row names a field
// without being tied to one Appearance, and the same code can read and change it in `m_copy` for
// every element.
struct Element {
    const char* name;
    ColorMember fore;
    ColorMember back;
    ColorMember alsoBack; // the background shared with it (normal file and folder rows)
    FontMember font; // changed by "Font.."
    FontMember shownFont; // shown when the font is not changed here
    Shown shownFore;
    Shown shownBack;
};

// The position in this table is the row in the list widget, so the order here is the order on
// screen. Every row sets exactly one of `font` and `shownFont`, which ShowElement() depends on,
// and a row with a null colour member must name a `Shown` colour in its place.
constexpr Element kElements[ColorFontPage::kElementCount] = {
    { "Statusbar", &Appearance::StatusForeground, &Appearance::StatusBackground, nullptr,
        &Appearance::StatusFont, nullptr, Shown::None, Shown::None },
    { "Label boxes", &Appearance::LabelForeground, &Appearance::LabelBackground, nullptr,
        &Appearance::LabelFont, nullptr, Shown::None, Shown::None },
    { "Label boxes (hilite)", &Appearance::LabelForegroundHi, &Appearance::LabelBackgroundHi, nullptr, nullptr,
        &Appearance::LabelFont, Shown::None, Shown::None },
    { "Lister font", nullptr, nullptr, nullptr, &Appearance::ListerFont, nullptr, Shown::WindowText,
        Shown::ButtonFace },
    { "Lister file color", &Appearance::FileForeground, &Appearance::FileBackground, &Appearance::FolderBackground,
        nullptr, &Appearance::ListerFont, Shown::None, Shown::None },
    { "Lister file color (hilite)", &Appearance::FileForegroundHi, &Appearance::FileBackgroundHi, nullptr, nullptr,
        &Appearance::ListerFont, Shown::None, Shown::None },
    { "Lister folder color", &Appearance::FolderForeground, &Appearance::FolderBackground,
        &Appearance::FileBackground, nullptr, &Appearance::ListerFont, Shown::None, Shown::None },
    { "Lister folder color (hilite)", &Appearance::FolderForegroundHi, &Appearance::FolderBackgroundHi, nullptr,
        nullptr, &Appearance::ListerFont, Shown::None, Shown::None },
    { "Pathbox", &Appearance::Pathbox, nullptr, nullptr, &Appearance::PathboxFont, nullptr, Shown::None,
        Shown::ButtonFace },
    { "Button Panel", nullptr, nullptr, nullptr, &Appearance::ButtonPanelFont, nullptr, Shown::Black,
        Shown::ButtonFace },
};

// The colour for an element whose colour cannot be changed here. It is looked up at each call, so
// the sample takes the palette as it is then. `Black` falls to the default, as 0 is black; `None`
// belongs to rows that have a colour member, for which this is not called.
ColorRef ShownColor(Shown shown)
{
    switch (shown) {
    case Shown::WindowText:
        return ToColorRef(QApplication::palette().color(QPalette::WindowText));
    case Shown::ButtonFace:
        return platform::SystemColorValue(platform::SystemColor::ButtonFace);
    default:
        return 0;
    }
}

// Fills a group box with the three gradient choices. Each button's id in the group is the style
// value itself, so Apply() can store checkedId() without a translation.
void AddStyleRadios(QGroupBox* box, QButtonGroup* group, const char* prefix, int style)
{
    struct Radio {
        const char* text;
        int style;
    };
    const Radio radios[] = { { "Linear (color to brighter color)", kGradientLinear },
        { "Exponential (black to color)", kGradientExponential }, { "None (single color)", kGradientNone } };
    auto* layout = new QVBoxLayout(box);
    for (const Radio& r : radios) {
        auto* radio = new QRadioButton(QString::fromUtf8(r.text), box);
        radio->setObjectName(QString::fromLatin1(prefix) + QString::number(r.style));
        group->addButton(radio, r.style);
        layout->addWidget(radio);
    }
    // A style that is neither linear nor exponential is shown as none. This also makes sure that
    // button() finds a button, since it returns null for an id the group does not have.
    const int checked = style == kGradientLinear || style == kGradientExponential ? style : kGradientNone;
    group->button(checked)->setChecked(true);
}

} // namespace

// `m_copy` takes the appearance as it is now, and the colour and font buttons work on that copy
// alone. The title bar box and the two gradient styles are not tracked in it: their widgets hold
// the state until Apply() reads them.
ColorFontPage::ColorFontPage(Appearance& appearance, PrefsPickers pickers, QWidget* parent)
    : PrefsPage(parent)
    , m_appearance(appearance)
    , m_copy(appearance)
    , m_pickers(std::move(pickers))
{
    m_desktopTitle = new QCheckBox(
        QStringLiteral("Use the desktop's title bar (off: Moraine paints its own caption)"), this);
    m_desktopTitle->setObjectName(QStringLiteral("TitleAuto98"));
    m_desktopTitle->setChecked(appearance.TitleAuto98 != 0);

    auto* title = new QGroupBox(QStringLiteral("Title bar"), this);
    m_titleStyle = new QButtonGroup(this);
    AddStyleRadios(title, m_titleStyle, "Title", appearance.TitleGradientStyle);
    auto* labels = new QGroupBox(QStringLiteral("Labels"), this);
    m_labelStyle = new QButtonGroup(this);
    AddStyleRadios(labels, m_labelStyle, "Label", appearance.LabelGradientStyle);

    m_elements = new QListWidget(this);
    m_elements->setObjectName(QStringLiteral("Elements"));
    for (const Element& e : kElements)
        m_elements->addItem(QString::fromUtf8(e.name));
    m_sample = new LabelWnd(this, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    m_sample->setObjectName(QStringLiteral("Sample"));
    m_sample->SetText("Sample text");
    m_sample->setFixedSize(195, 50);
    m_fore = new QPushButton(QStringLiteral("Fore Color.."), this);
    m_fore->setObjectName(QStringLiteral("ForeColor"));
    m_back = new QPushButton(QStringLiteral("Back Color.."), this);
    m_back->setObjectName(QStringLiteral("BackColor"));
    m_font = new QPushButton(QStringLiteral("Font.."), this);
    m_font->setObjectName(QStringLiteral("Font"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_sample);
    buttons->addWidget(m_fore);
    buttons->addWidget(m_back);
    buttons->addWidget(m_font);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_desktopTitle, 0, 0, 1, 2);
    grid->addWidget(title, 1, 0);
    grid->addWidget(labels, 1, 1);
    grid->addWidget(m_elements, 2, 0);
    grid->addLayout(buttons, 2, 1);

    connect(m_elements, &QListWidget::currentRowChanged, this, [this] { ShowElement(); });
    connect(m_fore, &QPushButton::clicked, this, [this] { ChooseForeground(); });
    connect(m_back, &QPushButton::clicked, this, [this] { ChooseBackground(); });
    connect(m_font, &QPushButton::clicked, this, [this] { ChooseFont(); });
    SelectElement(0);
}

// Setting the row emits `currentRowChanged` only when the row differs from the current one, so
// ShowElement() is also called directly and the sample is up to date either way.
void ColorFontPage::SelectElement(int row)
{
    m_elements->setCurrentRow(row);
    ShowElement();
}

// Brings the buttons and the sample in line with the selected row and `m_copy`. The Choose methods
// call it after each change, as the row stays the same then and no signal would do it.
void ColorFontPage::ShowElement()
{
    const int row = m_elements->currentRow();
    // The row is -1 when nothing is selected, and it indexes the table below.
    if (row < 0 || row >= kElementCount)
        return;
    const Element& e = kElements[row];
    m_fore->setEnabled(e.fore != nullptr);
    m_back->setEnabled(e.back != nullptr);
    m_font->setEnabled(e.font != nullptr);
    // A changeable colour comes from the copy, a fixed one from ShownColor(). For "Pathbox" the
    // text colour is `m_copy.Pathbox` and the background is the button face, with Back Color
    // disabled.
    const ColorRef fore = e.fore ? m_copy.*e.fore : ShownColor(e.shownFore);
    const ColorRef back = e.back ? m_copy.*e.back : ShownColor(e.shownBack);
    // Never null, given the rule of the table. "Label boxes (hilite)" has no font of its own to
    // change and shows `LabelFont`, which is changed under "Label boxes".
    const FontMember font = e.font ? e.font : e.shownFont;
    m_sample->SetFont(FontFromDescription(m_copy.*font), false);
    m_sample->SetColors(fore, back);
}

void ColorFontPage::ChooseForeground()
{
    const int row = m_elements->currentRow();
    // The member is tested before it is used on the copy, and a page given no colour picker does
    // nothing on a click.
    if (row < 0 || row >= kElementCount || !kElements[row].fore || !m_pickers.color)
        return;
    const Element& e = kElements[row];
    // The picker starts from the present colour; when it returns nothing, the copy and the sample
    // keep what they had.
    if (std::optional<ColorRef> chosen = m_pickers.color(m_copy.*e.fore, this)) {
        m_copy.*e.fore = *chosen;
        ShowElement();
    }
}

void ColorFontPage::ChooseBackground()
{
    const int row = m_elements->currentRow();
    if (row < 0 || row >= kElementCount || !kElements[row].back || !m_pickers.color)
        return;
    const Element& e = kElements[row];
    if (std::optional<ColorRef> chosen = m_pickers.color(m_copy.*e.back, this)) {
        // For "Lister file color" this sets `FileBackground` and the line below sets
        // `FolderBackground`; for "Lister folder color" it is the other way round, so the two
        // match after a choice in either row. The hilite rows have a null `alsoBack` and keep
        // separate backgrounds.
        m_copy.*e.back = *chosen;
        // Files and folders share their normal background.
        if (e.alsoBack)
            m_copy.*e.alsoBack = *chosen;
        ShowElement();
    }
}

void ColorFontPage::ChooseFont()
{
    const int row = m_elements->currentRow();
    // Rows that merely show a font have a null `font` and stop here, so each font is changed
    // through the one row that owns it. A new `ListerFont` from "Lister font" then appears in the
    // sample of the file and folder rows too.
    if (row < 0 || row >= kElementCount || !kElements[row].font || !m_pickers.font)
        return;
    const Element& e = kElements[row];
    if (std::optional<FontDescription> chosen = m_pickers.font(m_copy.*e.font, this)) {
        m_copy.*e.font = *chosen;
        ShowElement();
    }
}

void ColorFontPage::Apply()
{
    // The whole copy goes first and the three settings held by widgets after it. In the other
    // order the copy, which still has their values from when the page was built, would undo the
    // user's choices.
    m_appearance = m_copy;
    m_appearance.TitleAuto98 = m_desktopTitle->isChecked() ? 1 : 0;
    // There is an id to read because AddStyleRadios() checks one button, and an exclusive group,
    // the default, lets the user move the check but not clear it.
    m_appearance.TitleGradientStyle = static_cast<uint8_t>(m_titleStyle->checkedId());
    m_appearance.LabelGradientStyle = static_cast<uint8_t>(m_labelStyle->checkedId());
}

} // namespace moraine
