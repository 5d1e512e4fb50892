// The "User Functions" page: the user's own functions, each a program with its arguments and how
// it runs.
#include "prefs/PrefsPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace moraine {

namespace {

// Edits the user's functions in place: the row selected in the list decides which function the
// fields show, and each change in a field is written at once to that function. List rows and the
// vector of functions keep the same order, and m_shown is the index into both, or -1 for none.
// While ShowFunction loads the fields, m_filling keeps their change signals from writing back. The
// button layout and the tools menu are left alone until Apply, which drops removed functions from
// both and renames the buttons; Cancel restores the list.
constexpr const char* kPlaceholderHelp
    = "%s the selected entries (full paths, one argument each; the cursor row when none is selected), "
      "%n their names, %S the destination's selected entries, %d the source folder, "
      "%D the destination folder, %a the arguments asked for, %% a %. Quotes group blanks; no shell runs.";

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Gives the button the id under which the group reports it. The page uses these ids as the numbers
// of the enum values they stand for.
QRadioButton* Radio(QButtonGroup* group, int id, const char* text, const char* name, QWidget* parent)
{
    auto* radio = Named(new QRadioButton(QString::fromUtf8(text), parent), name);
    group->addButton(radio, id);
    return radio;
}

// The label of a user function where it is listed.
QString ListText(const UserFunction& f)
{
    // A function without a name is listed by its program, so the row can change when either field
    // is edited.
    return Text(f.name.empty() ? f.program : f.name);
}

} // namespace

UserFunctionsPage::UserFunctionsPage(UserFunctionList& user, ButtonPanelLayout& layout, ToolsMenuList& tools, QWidget* parent)
    : PrefsPage(parent)
    , m_user(user)
    , m_layout(layout)
    , m_tools(tools)
    , m_backup(user)
{
    m_list = Named(new QListWidget(this), "UserFunctions");
    auto* add = Named(new QPushButton(QStringLiteral("New"), this), "New");
    m_remove = Named(new QPushButton(QStringLiteral("Remove"), this), "Remove");
    auto* up = Named(new QPushButton(QStringLiteral("Up"), this), "Up");
    auto* down = Named(new QPushButton(QStringLiteral("Down"), this), "Down");

    // One parent for all fields of a function, so EnableFields can switch them together.
    m_fields = new QWidget(this);
    m_name = Named(new QLineEdit(m_fields), "Name");
    m_name->setMaxLength(static_cast<int>(kUserFunctionNameLength));
    m_program = Named(new QLineEdit(m_fields), "Program");
    m_program->setMaxLength(static_cast<int>(kUserProgramLength));
    m_program->setPlaceholderText(QStringLiteral("a program on PATH or its path"));
    m_arguments = Named(new QLineEdit(m_fields), "Arguments");
    m_arguments->setMaxLength(static_cast<int>(kUserArgumentsLength));
    auto* help = new QLabel(QString::fromUtf8(kPlaceholderHelp), m_fields);
    help->setWordWrap(true);
    QFont small = help->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    help->setFont(small);

    auto* folderBox = new QGroupBox(QStringLiteral("Run in"), m_fields);
    m_folder = new QButtonGroup(this);
    auto* folderLayout = new QVBoxLayout(folderBox);
    // The ids must equal the values of RunFolder: ShowFunction finds the button by casting the
    // enum, and StoreShown reads 1 as the destination.
    folderLayout->addWidget(Radio(m_folder, 0, "the source folder", "InSource", folderBox));
    folderLayout->addWidget(Radio(m_folder, 1, "the destination folder", "InDestination", folderBox));
    auto* outputBox = new QGroupBox(QStringLiteral("Output"), m_fields);
    m_output = new QButtonGroup(this);
    auto* outputLayout = new QVBoxLayout(outputBox);
    // The same holds for RunOutput: 0 is the log, 1 the terminal and 2 detached. EnableFields also
    // tests for 0.
    outputLayout->addWidget(Radio(m_output, 0, "into the log view", "IntoLog", outputBox));
    outputLayout->addWidget(Radio(m_output, 1, "in a terminal", "InTerminal", outputBox));
    outputLayout->addWidget(Radio(m_output, 2, "none (a program with windows of its own)", "Detached", outputBox));
    m_ask = Named(new QCheckBox(QStringLiteral("Ask for more arguments before it runs"), m_fields), "Ask");
    m_reread = Named(new QCheckBox(QStringLiteral("Re-read both listers when it ends"), m_fields), "Reread");

    m_terminal = Named(new QLineEdit(this), "Terminal");
    m_terminal->setPlaceholderText(QStringLiteral("$TERMINAL, else x-terminal-emulator"));
    m_terminal->setText(Text(user.terminal));
    m_terminal->setToolTip(QStringLiteral("Called as: terminal -e program arguments..."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Program"), m_program);
    form->addRow(QStringLiteral("Arguments"), m_arguments);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(folderBox);
    boxes->addWidget(outputBox, 1);
    auto* fields = new QVBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addLayout(form);
    fields->addWidget(help);
    fields->addLayout(boxes);
    fields->addWidget(m_ask);
    fields->addWidget(m_reread);
    fields->addStretch();

    auto* listButtons = new QHBoxLayout;
    for (QPushButton* b : { add, m_remove, up, down })
        listButtons->addWidget(b);
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(m_fields, 1);
    auto* terminalRow = new QFormLayout;
    terminalRow->addRow(QStringLiteral("Terminal program"), m_terminal);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(top, 1);
    layoutBox->addLayout(terminalRow);

    for (const UserFunction& f : m_user.functions)
        m_list->addItem(ListText(f));
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { ShowFunction(row); });
    connect(add, &QPushButton::clicked, this, [this] { AddFunction(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveFunction(); });
    connect(up, &QPushButton::clicked, this, [this] { MoveFunction(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveFunction(1); });
    for (QLineEdit* edit : { m_name, m_program, m_arguments })
        connect(edit, &QLineEdit::textChanged, this, [this] { StoreShown(); });
    // idClicked reports the user's clicks and not setChecked, so loading a function does not raise
    // it. textChanged and toggled do fire on such changes, which is what m_filling is for.
    connect(m_folder, &QButtonGroup::idClicked, this, [this] { StoreShown(); });
    connect(m_output, &QButtonGroup::idClicked, this, [this] { StoreShown(); });
    for (QCheckBox* box : { m_ask, m_reread })
        connect(box, &QCheckBox::toggled, this, [this] { StoreShown(); });
    // The terminal belongs to the whole list and not to one function, so it is stored without
    // regard to m_shown and can be edited while no function exists.
    connect(m_terminal, &QLineEdit::textChanged, this, [this] { m_user.terminal = m_terminal->text().toStdString(); });
    // Selecting the first row raises currentRowChanged, which fills the fields, so this must come
    // after the connections. An empty list raises nothing, and the fields are cleared and disabled
    // by a direct call.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    else
        ShowFunction(-1);
}

// Copies all fields into the shown function, whichever of them changed. It does nothing while the
// fields are being loaded or when no function is shown, so it can be called at any time.
void UserFunctionsPage::StoreShown()
{
    if (m_filling || m_shown < 0 || m_shown >= static_cast<int>(m_user.functions.size()))
        return;
    UserFunction& f = m_user.functions[static_cast<std::size_t>(m_shown)];
    // The field's limit counts UTF-16 units and this one bytes: "é" is one there but two in UTF-8,
    // so a name that fits the field can still be too long here.
    f.name = m_name->text().toStdString().substr(0, kUserFunctionNameLength);
    f.program = m_program->text().toStdString();
    f.arguments = m_arguments->text().toStdString();
    f.folder = m_folder->checkedId() == 1 ? RunFolder::Destination : RunFolder::Source;
    const int output = m_output->checkedId();
    // Any id other than 1 or 2, also the -1 of a group with nothing checked, counts as the log.
    f.output = output == 1 ? RunOutput::Terminal : output == 2 ? RunOutput::Detached : RunOutput::Log;
    f.askArguments = m_ask->isChecked();
    f.rereadListers = m_reread->isChecked();
    if (QListWidgetItem* item = m_list->item(m_shown))
        item->setText(ListText(f));
    // A change of output decides whether re-reading the listers can be chosen, so the fields'
    // state is worked out again after each store.
    EnableFields();
}

void UserFunctionsPage::EnableFields()
{
    const bool shown = m_shown >= 0;
    m_fields->setEnabled(shown);
    m_remove->setEnabled(shown);
    // Only a program the lister waits for has an end to re-read the listers at.
    m_reread->setEnabled(shown && m_output->checkedId() == 0);
}

void UserFunctionsPage::ShowFunction(int row)
{
    // Any row without a function becomes -1, the single value the other methods test for.
    m_shown = row >= 0 && row < static_cast<int>(m_user.functions.size()) ? row : -1;
    // m_shown already names the new function here. Without the flag, the first setText would run
    // StoreShown and overwrite the new function's other fields with those of the one shown before.
    m_filling = true;
    if (m_shown < 0) {
        for (QLineEdit* edit : { m_name, m_program, m_arguments })
            edit->clear();
    } else {
        const UserFunction& f = m_user.functions[static_cast<std::size_t>(m_shown)];
        m_name->setText(Text(f.name));
        m_program->setText(Text(f.program));
        m_arguments->setText(Text(f.arguments));
        m_folder->button(static_cast<int>(f.folder))->setChecked(true);
        m_output->button(static_cast<int>(f.output))->setChecked(true);
        m_ask->setChecked(f.askArguments);
        m_reread->setChecked(f.rereadListers);
    }
    m_filling = false;
    EnableFields();
}

// Adds a function and opens it for naming. The vector grows before the list does, so when the new
// row is selected ShowFunction finds its function. The selection also fills the name field, which
// is why selectAll comes last: typing then replaces the default name.
void UserFunctionsPage::AddFunction()
{
    UserFunction f;
    f.name = "New function";
    if (m_user.Add(f) == 0)
        return; // full: the button stays, nothing happens
    m_list->addItem(ListText(m_user.functions.back()));
    m_list->setCurrentRow(m_list->count() - 1);
    m_name->setFocus();
    m_name->selectAll();
}

void UserFunctionsPage::RemoveFunction()
{
    const int row = m_shown;
    if (row < 0)
        return;
    m_user.functions.erase(m_user.functions.begin() + row);
    // The index is dropped as soon as its function is gone, so no store can reach the function
    // that has moved into its place.
    m_shown = -1;
    // takeItem hands the item over to the caller, who has to delete it.
    delete m_list->takeItem(row);
    // takeItem can change the current row before the item has left, so the row its signal names
    // may be one too high. Showing the final current row puts m_shown and the fields right; in an
    // emptied list that row is -1.
    ShowFunction(m_list->currentRow());
}

void UserFunctionsPage::MoveFunction(int delta)
{
    const int row = m_shown;
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= static_cast<int>(m_user.functions.size()))
        return;
    // Swapping two neighbours gives the same order as taking the row out and inserting it at the
    // target, but only because delta is 1 or -1; a longer move would put list and vector out of
    // step. The vector changes first, so the row signals that follow load functions in their new
    // order.
    std::swap(m_user.functions[static_cast<std::size_t>(row)], m_user.functions[static_cast<std::size_t>(target)]);
    QListWidgetItem* item = m_list->takeItem(row);
    m_list->insertItem(target, item);
    m_list->setCurrentRow(target);
}

void UserFunctionsPage::Apply()
{
    StoreShown();
    // The buttons and entries that name a removed function go; the others take the new names.
    for (int i = 0; i < m_layout.Count(); ++i) {
        // A copy, because SetButton and SetDropList below replace the contents of the record being
        // read.
        const ButtonRecord button = *m_layout.Button(i);
        std::vector<int> ids;
        if (button.action != 0)
            ids.push_back(button.action);
        for (const DropEntry& entry : button.drops)
            ids.push_back(entry.id);
        // Buttons that name no user function are skipped and keep their labels as they are.
        if (std::none_of(ids.begin(), ids.end(), [](int id) { return IsUserFunctionId(id); }))
            continue;
        const auto gone = [this](int id) { return IsUserFunctionId(id) && !m_user.Find(id); };
        // The button's function and its drop-down entries form one sequence, so a gap closes by
        // moving up. If function A is removed from a button with A and the entries B and C, the
        // ids left are B and C: B becomes the button's function and C its only entry.
        std::erase_if(ids, gone);
        std::vector<DropEntry> drops;
        for (std::size_t j = 1; j < ids.size(); ++j)
            drops.push_back({ FunctionLabel(ids[j], m_user), ids[j] });
        // With every id gone the button stays in its place with action 0 and an empty drop-down
        // list, so the buttons after it do not shift.
        const int action = ids.empty() ? 0 : ids.front();
        m_layout.SetButton(i, FunctionLabel(action, m_user), action);
        m_layout.SetDropList(i, std::move(drops));
    }
    const std::size_t before = m_tools.commands.size();
    std::erase_if(m_tools.commands, [this](int id) { return IsUserFunctionId(id) && !m_user.Find(id); });
    // Count falls by the number of commands removed: 8 with two gone becomes 6. The subtraction is
    // done in int so that a result below 0 can be raised to 0 before it is narrowed to 8 bits.
    m_tools.Count = static_cast<std::uint8_t>(std::max<int>(0, m_tools.Count - static_cast<int>(before - m_tools.commands.size())));
}

void UserFunctionsPage::Cancel()
{
    // Brings back the functions and the terminal together, as both are part of the list. The
    // layout and the tools menu need nothing here, since only Apply changes them.
    m_user = m_backup;
}

} // namespace moraine
