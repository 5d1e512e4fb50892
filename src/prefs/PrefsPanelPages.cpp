// The button panel's pages: "General" (columns and rows, with a preview) and "Panel layout" (each
// button's function and drop-down list). Both edit the live button layout; Cancel puts back the
// layout as it was when the dialog opened.
#include "widgets/ButtonBar.h"
#include "prefs/PrefsPages.h"
#include "widgets/SetupButtons.h"
#include "settings/InternalFunctions.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace moraine {

namespace {

// Edits one button layout from two pages that work on it directly, so a change made on one page is
// what the other reads when it is next shown. The general page keeps a snapshot and rebuilds the
// layout from it each time a count changes, then redraws its preview. The layout page copies the
// selected button into a list of entries whose first row is the button's own function and whose
// later rows are its drop-down list. Edits of that list go back through Store, which writes the
// layout first and the preview after it.
constexpr int kMaxColumns = 16;
constexpr int kMaxRows = 6;
constexpr int kPreviewId = 0;
constexpr int kIdRole = Qt::UserRole;

// Rounds up, so a partly filled last row counts: 13 buttons in 6 columns give (13 + 5) / 6 = 3. A
// column count of 0 is taken as 1, which keeps the division valid; an empty layout gives 0 rows.
int RowsOf(const ButtonPanelLayout& layout)
{
    const int columns = std::max<int>(1, layout.Columns);
    return (layout.Count() + columns - 1) / columns;
}

QFont PreviewFont()
{
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

QPushButton* Button(const char* text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// --- General -----------------------------------------------------------------------------------------

PanelGeneralPage::PanelGeneralPage(ButtonPanelLayout& layout, QWidget* parent)
    : PrefsPage(parent)
    , m_layout(layout)
    , m_opened(layout)
{
    setFont(PreviewFont());
    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("Columns"));
    m_columns->setRange(1, kMaxColumns);
    m_rows = new QSpinBox(this);
    m_rows->setObjectName(QStringLiteral("Rows"));
    m_rows->setRange(1, kMaxRows);
    // Multi-window mode has no panels of its own yet: the choice is shown, not offered.
    auto* windows = new QGroupBox(QStringLiteral("Panel"), this);
    auto* multi = new QRadioButton(QStringLiteral("Multi window panel"), windows);
    auto* single = new QRadioButton(QStringLiteral("Single window panel"), windows);
    single->setChecked(true);
    windows->setEnabled(false);
    windows->setToolTip(QStringLiteral("Only the single-window panel exists so far"));
    auto* windowsBox = new QVBoxLayout(windows);
    windowsBox->addWidget(multi);
    windowsBox->addWidget(single);
    m_preview = new ButtonBar(this, ButtonBar::kRaisedBorder | ButtonBar::kNoIcons, kPreviewId);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->SetFont(PreviewFont(), false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Columns"), m_columns);
    form->addRow(QStringLiteral("Rows"), m_rows);
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(windows);
    top->addStretch();
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(top);
    layoutBox->addWidget(m_preview);
    layoutBox->addStretch();

    // The boxes are filled before their signals are connected, so opening the page leaves the
    // layout as it is.
    ShowLayout();
    connect(m_columns, &QSpinBox::valueChanged, this, [this] { Resize(); });
    connect(m_rows, &QSpinBox::valueChanged, this, [this] { Resize(); });
}

// Takes a new snapshot at each showing. Resize starts from m_opened, so with an older snapshot the
// next change of a count would undo what the other page did to the buttons in between.
void PanelGeneralPage::showEvent(QShowEvent* event)
{
    // What a count typed digit by digit passes through ("1" on the way to "12") is rebuilt from
    // here, so no button is lost on the way.
    m_opened = m_layout;
    ShowLayout();
    PrefsPage::showEvent(event);
}

void PanelGeneralPage::ShowLayout()
{
    // setValue emits valueChanged. Without the flag, setting the columns would run Resize while
    // the rows box still holds its old number, and the layout would be cut or grown to that mix.
    m_filling = true;
    m_columns->setValue(std::max<int>(1, m_layout.Columns));
    // The limits touch the box alone: an empty layout shows 1 row and one of 8 rows shows 6, while
    // the layout keeps its count until the user changes a number.
    m_rows->setValue(std::clamp(RowsOf(m_layout), 1, kMaxRows));
    m_filling = false;
    SetupButtons(*m_preview, m_layout);
    // The height is asked for after SetupButtons, because the bar's rows follow from the buttons
    // it has just been given.
    m_preview->setFixedHeight(m_preview->Height());
}

void PanelGeneralPage::Resize()
{
    if (m_filling)
        return;
    const int columns = m_columns->value();
    // The count is a full grid, so a short last row gets filled up: 13 buttons shown as 6 by 3
    // become 15 when the columns go to 5. The largest grid, 16 by 6, is 96 and fits the 16-bit
    // count.
    const int count = columns * m_rows->value();
    // Starts again from the snapshot and not from the last result. With 2 rows, typing 12 columns
    // first asks for 1 * 2 = 2 buttons and then for 24; the buttons after the second come back
    // from m_opened.
    m_layout = m_opened;
    m_layout.Columns = static_cast<uint16_t>(columns);
    m_layout.SetCount(static_cast<uint16_t>(count));
    SetupButtons(*m_preview, m_layout);
    m_preview->setFixedHeight(m_preview->Height());
}

// --- Panel layout ------------------------------------------------------------------------------------

PanelLayoutPage::PanelLayoutPage(ButtonPanelLayout& layout, const UserFunctionList& user, QWidget* parent)
    : PrefsPage(parent)
    , m_layout(layout)
    , m_user(user)
    , m_backup(layout)
{
    m_preview = new ButtonBar(
        this, ButtonBar::kRaisedBorder | ButtonBar::kPostPosition | ButtonBar::kRadio, kPreviewId);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_functions = new QListWidget(this);
    m_functions->setObjectName(QStringLiteral("Functions"));
    FillFunctions();
    m_functions->setCurrentRow(0);
    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("Entries"));
    auto* add = Button("<--", "AddEntry", this);
    auto* remove = Button("-->", "RemoveEntry", this);
    auto* up = Button("Up", "Up", this);
    auto* down = Button("Down", "Down", this);

    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(add);
    arrows->addWidget(remove);
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_entries);
    lists->addLayout(arrows);
    lists->addWidget(m_functions);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_preview);
    box->addLayout(lists, 1);

    // The bar's command numbers start at 1 and the layout's indexes at 0, so command 1 shows
    // button 0.
    connect(m_preview, &ButtonBar::Command, this, [this](int position) { ShowButton(position - 1); });
    connect(add, &QPushButton::clicked, this, [this] { AddFunction(m_functions->currentRow()); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveEntry(); });
    connect(up, &QPushButton::clicked, this, [this] { MoveEntry(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveEntry(1); });
    // The preview gets its buttons before ShowButton presses one of them. In a layout without
    // buttons ShowButton returns early and the entry list stays empty.
    FillPreview();
    ShowButton(0);
}

// Rebuilds the list of functions: the built-in ids in order, then the user's own. Each row carries
// its id in kIdRole, so later steps need neither the row number nor the text to know the function.
// The selection is kept by row number; if the list has become shorter it falls on the last row.
void PanelLayoutPage::FillFunctions()
{
    const int row = std::max(0, m_functions->currentRow());
    m_functions->clear();
    const auto add = [this](int id) {
        auto* item = new QListWidgetItem(QString::fromStdString(FunctionLabel(id, m_user)));
        item->setData(kIdRole, id);
        m_functions->addItem(item);
    };
    for (int id = kFirstFunctionId; id <= kLastFunctionId; ++id)
        add(id);
    for (const UserFunction& f : m_user.functions)
        add(f.id);
    m_functions->setCurrentRow(std::min(row, m_functions->count() - 1));
}

void PanelLayoutPage::showEvent(QShowEvent* event)
{
    // The User Functions page may have changed the list meanwhile.
    FillFunctions();
    // The "General" page may have changed the count and the columns meanwhile.
    FillPreview();
    // If the shown button was cut off, the last one takes its place: index 20 in a layout now of
    // 12 gives 11. No old entries are written back here, since ShowButton stores only when it
    // leaves a still valid button for another.
    ShowButton(std::min(m_shown, m_layout.Count() - 1));
    PrefsPage::showEvent(event);
}

void PanelLayoutPage::FillPreview()
{
    SetupButtons(*m_preview, m_layout);
    m_preview->setFixedHeight(m_preview->Height());
}

void PanelLayoutPage::ShowButton(int index)
{
    if (!m_layout.ValidIndex(index))
        return;
    // Saves the button being left while m_shown still names it. Store writes the entry list to
    // m_shown, so moving the index first would put the old entries on the new button.
    if (m_layout.ValidIndex(m_shown) && m_shown != index)
        Store();
    m_shown = index;
    m_preview->Select(index, ButtonBar::kPressed);
    m_entries->clear();
    const ButtonRecord& button = *m_layout.Button(index);
    auto append = [this](int id) {
        auto* item = new QListWidgetItem(QString::fromStdString(FunctionLabel(id, m_user)));
        item->setData(kIdRole, id);
        m_entries->addItem(item);
    };
    // Action 0 means the button has no function, so it gets no row.
    if (button.action != 0)
        append(button.action);
    for (const DropEntry& entry : button.drops)
        append(entry.id);
}

// Appends the chosen function to the shown button. On an empty button it lands in the first row
// and so becomes the button's own function; otherwise it ends the drop-down list. With no function
// selected, item() gives null and nothing changes.
void PanelLayoutPage::AddFunction(int row)
{
    const QListWidgetItem* function = m_functions->item(row);
    if (!function)
        return;
    const int id = function->data(kIdRole).toInt();
    auto* item = new QListWidgetItem(function->text());
    item->setData(kIdRole, id);
    m_entries->addItem(item);
    Store();
}

void PanelLayoutPage::RemoveEntry()
{
    // Deleting a list item also takes it out of the list, and with no current item this deletes
    // null, which does nothing. Removing the first row makes the next entry the button's function.
    delete m_entries->currentItem();
    Store();
}

void PanelLayoutPage::MoveEntry(int delta)
{
    const int row = m_entries->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_entries->count())
        return;
    QListWidgetItem* item = m_entries->takeItem(row);
    m_entries->insertItem(target, item);
    // The selection follows the moved entry, so pressing Up or Down again moves the same one. A
    // move between rows 0 and 1 exchanges the button's function with its first drop-down entry.
    m_entries->setCurrentRow(target);
    Store();
}

void PanelLayoutPage::Store()
{
    if (!m_layout.ValidIndex(m_shown))
        return;
    if (m_entries->count() == 0) {
        m_layout.SetButton(m_shown, "", 0);
        m_layout.SetDropList(m_shown, {});
    } else {
        // Rows with ids 5, 9 and 7 become action 5 and a drop-down list of 9 and 7. The labels are
        // made anew from the ids, so they carry the current names of user functions.
        const int action = m_entries->item(0)->data(kIdRole).toInt();
        m_layout.SetButton(m_shown, FunctionLabel(action, m_user), action);
        std::vector<DropEntry> drops;
        for (int i = 1; i < m_entries->count(); ++i) {
            const int id = m_entries->item(i)->data(kIdRole).toInt();
            drops.push_back({ FunctionLabel(id, m_user), id });
        }
        m_layout.SetDropList(m_shown, std::move(drops));
    }
    // Read back from the layout, so the preview shows the button as the layout holds it.
    const ButtonRecord& button = *m_layout.Button(m_shown);
    m_preview->SetButton(m_shown, button.label, button.action, 0, {}, {});
    m_preview->SetDropList(m_shown, button.drops);
    m_preview->update();
}

void PanelLayoutPage::Apply()
{
    Store();
}

// Goes back to the copy made when the page was built, which is older than any change of counts or
// buttons since. The assignment is made through the reference, so the shared layout itself is
// restored, the general page's changes included.
void PanelLayoutPage::Cancel()
{
    m_layout = m_backup;
}

} // namespace moraine
