// The folder handler's single-entry commands (New folder, Rename, new files from templates,
// shortcuts) and the two right-click menus that reach them.
#include "handlers/dir/DirHandler.h"

#include "core/ItemTable.h"
#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/dir/DirColumns.h"
#include "handlers/dir/DirLocation.h"
#include "handlers/dir/EntryCommands.h"
#include "handlers/fileops/FileOps.h"
#include "handlers/HandlerJob.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/Window.h"

#include <cerrno>

namespace moraine {

namespace {

// Builds the two right-click menus, shows them and turns the chosen id into a command. Item menu
// choices that change entries start a job on the owning lister, and the empty-area menu is itself
// built and acted on inside a job. The commands ask for a name, change the disk, and then
// broadcast the added or removed names so that the lists follow, mostly ending with a posted
// UM_RECOUNT. Commands on the selection walk the table by index and copy out one row at a time.
// The template list and the menu position pass from one step to the next through members guarded
// by m_templatesMutex.
constexpr const char* kTraceSource = "DirCommands";
constexpr const char* kExistsQuestion = "File already exists. Owerwrite?";

// The item menu's ids: 17 is the shortcut command, 18 one after which the folder is read again;
// 25 to 27 stand for the clipboard commands, which a folder list here does not have.
enum ItemMenuId : int {
    kItemOpen = 1,
    kItemOpenInOther = 2,
    kItemShortcut = 17,
    kItemDelete = 18,
    kItemProperties = 19,
    kItemRename = 20,
    kItemCut = 25,
    kItemCopy = 26,
    kItemPaste = 27,
};

// The empty-area menu's ids; a template's is kFirstTemplate + its index.
enum ListMenuId : int {
    kListDevices = 1,
    kListHistory = 2,
    kListRefresh = 3,
    kListProperties = 4,
    kListNewFolder = 8,
    kListNewShortcut = 9,
    // Stays the highest fixed id, since every id from here up is read as a template: id 12 is the
    // template at index 2. A new fixed command needs an id below 10.
    kFirstTemplate = 10,
};

// The flag is turned round here: callers say when an entry is enabled, while MenuEntry stores when
// it is disabled.
MenuEntry Entry(std::string text, int id, bool enabled = true)
{
    MenuEntry entry;
    entry.text = std::move(text);
    entry.id = id;
    entry.disabled = !enabled;
    return entry;
}

// One row as the menus and Rename read it, under the table's lock.
struct RowInfo {
    // False when the index has no row, which is how the walks in Rename and CreateShortcuts find
    // their end.
    bool exists = false;
    bool selected = false;
    std::uint16_t flags = 0;
    std::string name;  // Name, or the last part of Path in the container
    std::string path;  // the entry's full path ("" in the device list without a mount root)
};

// Copies what is needed while holding the table, so callers can open dialogs and broadcast changes
// without keeping it locked. The result is a snapshot: after rows are added or removed, the same
// index may stand for another row.
RowInfo ReadRow(const ItemTable& table, int index, const std::string& folder, bool container)
{
    auto hold = table.Hold();
    RowInfo info;
    const ItemRow* row = table.RowAt(index);
    if (!row)
        return info;
    info.exists = true;
    info.selected = row->selected;
    info.flags = row->flags;
    // Container rows come from different folders, so each carries its full path and the name is
    // cut from it. In the other views the path is built from the name, and it stays empty when
    // neither the name nor the folder is absolute.
    if (container) {
        info.path = table.GetText(index, "Path");
        info.name = std::string(platform::LastComponent(info.path));
    } else {
        info.name = table.GetText(index, "Name");
        if (platform::IsAbsolutePath(info.name))
            info.path = info.name; // a drive of the device list: its mount root
        else if (platform::IsAbsolutePath(folder))
            info.path = platform::JoinPath(folder, info.name);
    }
    return info;
}

// Counts the rows Rename may ask about. The parent row is left out even when selected, as the walk
// skips it too.
int SelectedCount(const ItemTable& table)
{
    auto hold = table.Hold();
    int count = 0;
    for (int i = 0; i < table.RowCount(); ++i) {
        const ItemRow* row = table.RowAt(i);
        if (row && row->selected && !row->Has(RowFlag::Parent))
            ++count;
    }
    return count;
}

} // namespace

// --- Templates ---------------------------------------------------------------------------------------

std::vector<platform::TemplateFile> DirHandler::Templates() const
{
    // The list is returned as a copy, so the caller can use it after the lock is released while
    // EmptyAreaMenu stores a new one.
    std::lock_guard lock(m_templatesMutex);
    return m_templates;
}

// Sets where EmptyAreaMenu looks for templates. The function is called each time that menu is
// built for a folder, so a changed setting takes effect at the next right-click; without one,
// platform::TemplatesFolder() is used.
void DirHandler::SetTemplatesFolder(std::function<std::string()> folder)
{
    m_templatesFolder = std::move(folder);
}

// --- New folder ----------------------------------------------------------------------------------------

void DirHandler::NewFolder()
{
    const std::string path = CurrentPath();
    if (!List() || containerMode || !platform::IsAbsolutePath(path))
        return;
    TRACE("NewFolder()");
    std::string name;
    for (;;) {
        if (!AskPlainName("New folder", "Enter folder name:", name))
            return;
        // Holds the failure of either step: if the folder cannot be opened, Open's error remains,
        // otherwise MakeUserFolder's result replaces it. Both are then reported in the same place.
        platform::SystemError error;
        const platform::Folder folder = platform::Folder::Open(path, &error);
        if (folder.IsOpen())
            error = folder.MakeUserFolder(name);
        if (!error.Failed())
            break;
        ReportMessage(std::string("Error creating directory!\n") + platform::JoinPath(path, name) + ": " + error.text,
            MB_OK | MB_ICONSTOP);
        // A name that is taken is typed again, from what was typed.
        if (error.code != EEXIST)
            return;
    }
    // The row has to be added before it can be looked up below. DisplayIndexOf gives a negative
    // index when the list does not show the name, and the cursor then stays where it is.
    List()->BroadcastAdd(name);
    // The keys go on from the new folder.
    if (const int row = List()->Table().DisplayIndexOf(name); row >= 0)
        List()->SetCursorRow(row);
    Post(ListerWindow(), UM_RECOUNT);
}

// --- Rename --------------------------------------------------------------------------------------------

void DirHandler::Rename()
{
    const std::string path = CurrentPath();
    // The container needs no absolute current path, because its rows bring their own.
    const bool container = containerMode != 0;
    if (!List() || (!container && !platform::IsAbsolutePath(path)))
        return;
    TRACE("Rename()");
    if (NothingSelected("Rename"))
        return;
    ItemTable& table = List()->Table();
    // Counted once, before the first rename, so that the choice to abort stays available up to the
    // last of several entries.
    const bool abortEnabled = SelectedCount(table) > 1;
    for (int index = 0;; ++index) {
        const RowInfo row = ReadRow(table, index, path, container);
        if (!row.exists)
            break;
        // An empty path means there is nothing on disk to rename, as with a device list row that
        // has no mount root.
        if (!row.selected || (row.flags & RowFlag::Parent) || row.path.empty())
            continue;
        // Goes in as the current name and comes back as the new one, which the broadcasts and the
        // lookup below use.
        std::string text = row.name;
        const int answer = AskAndRename(row.path, abortEnabled, text);
        // Abort ends the whole walk, while any other answer than OK leaves this entry alone and
        // goes on with the next.
        if (answer == IDABORT)
            break;
        if (answer != IDOK)
            continue;
        const std::string folder = platform::ParentPath(row.path);
        const std::string target = platform::JoinPath(folder, text);
        // The slot is keyed by the old path with a trailing slash, and that path no longer leads
        // to the folder once it is renamed.
        if (row.flags & RowFlag::Folder)
            List()->BroadcastRemoveSlot(platform::WithTrailingSlash(row.path));
        // The container's current path is not the entry's folder, so the broadcasts must name that
        // folder. The container's own row is replaced separately, by full path.
        if (container) {
            List()->BroadcastDelete(row.name, folder);
            List()->BroadcastAdd(text, folder);
            RemoveEntry(row.path);
            addSourceEntry(target, -1, 1);
        } else {
            List()->BroadcastDelete(row.name);
            List()->BroadcastAdd(text);
        }
        // The lookup must use whatever the table is keyed by: the full new path for a container
        // keyed by "Path", else the bare name. With the wrong key the row would not be found and
        // the step back below would be missed. Example: the row at index 0 is renamed and lands at
        // index 2, so the former row 1 is now row 0; index drops to -1 and the loop brings it back
        // to 0.
        const bool keyedByPath = container && table.KeyColumn() == "Path";
        if (table.DisplayIndexOf(keyedByPath ? target : text) > index)
            --index; // the renamed row moved behind: the row now at this index is the next one
    }
    Post(ListerWindow(), UM_RECOUNT);
}

// --- New files from templates ----------------------------------------------------------------------------

void DirHandler::NewFromTemplate(int index)
{
    const std::string path = CurrentPath();
    if (!List() || containerMode || !platform::IsAbsolutePath(path))
        return;
    TRACE("NewFromTemplate()");
    platform::TemplateFile file;
    {
        // The entry is copied under the lock because the name dialog that follows may stay open
        // for long. The index is checked against the list stored by the last EmptyAreaMenu call,
        // the one the menu ids were made from.
        std::lock_guard lock(m_templatesMutex);
        if (index < 0 || index >= static_cast<int>(m_templates.size()))
            return;
        file = m_templates[static_cast<std::size_t>(index)];
    }
    std::string name = file.fileName;
    if (!AskPlainName("Create " + file.displayName, "Enter file name:", name))
        return;
    platform::SystemError error;
    const platform::Folder folder = platform::Folder::Open(path, &error);
    if (!folder.IsOpen()) {
        ReportMessage("Cannot open " + path + ":\n" + error.text, MB_OK | MB_ICONSTOP);
        return;
    }
    // Cleared before the engine gets its reference to it, since a value left from an earlier
    // stopped command would count for this one.
    abort = 0;
    FileOps ops(JobCode::Copy, abort, ListerWindow());
    const platform::EntryInfo existing = folder.Info(name);
    if (existing.kind == platform::EntryType::Folder) {
        // A file never takes a folder's place.
        ReportMessage("A folder named " + name + " exists in " + path + ".", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (existing.Exists()) {
        if (ReportMessage(kExistsQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // The user has just agreed to overwrite, so the answer is stored ahead for the engine's
        // own question about an existing target.
        ops.Answers().Store(ErrorCause::Exists, kAnswerAll);
    }
    // A template that is a link gives the bytes it points to, not another link.
    const std::optional<std::string> source = platform::RealPath(file.path, &error);
    if (!source) {
        ReportMessage("Cannot read " + file.path + ":\n" + error.text, MB_OK | MB_ICONSTOP);
        return;
    }
    const std::string target = platform::JoinPath(path, name);
    const FileOps::Result result = ops.Copy(*source, target);
    // The copy keeps the template's times; a new file is made now.
    if (result.Done())
        platform::TouchEntry(target);
    // Depends on the target being there rather than on the copy being complete, so the list shows
    // what is on disk even after a failure.
    if (result.targetExists)
        List()->BroadcastAdd(name);
    Post(ListerWindow(), UM_RECOUNT);
}

// --- Shortcuts ---------------------------------------------------------------------------------------

bool DirHandler::MakeShortcut(const std::string& path, const std::string& name, const std::string& target)
{
    if (!MakeShortcutIn(path, name, target))
        return false;
    List()->BroadcastAdd(name);
    return true;
}

// Links need a real folder to be made in, which rules out the container and any view without an
// absolute path.
bool DirHandler::AcceptsLinks() const
{
    return !containerMode && IsFileSystem() && platform::IsAbsolutePath(CurrentPath());
}

// Returns 0 only when this view cannot take links at all. Paths that are skipped or fail do not
// change the result, so 1 means the drop was handled, not that every link was made.
int DirHandler::LinkIn(const std::vector<std::string>& paths)
{
    TRACE("LinkIn()");
    if (!List() || !AcceptsLinks())
        return 0;
    const std::string folder = CurrentPath();
    for (const std::string& path : paths) {
        // The slash is removed first so that a folder given as "/a/b/" yields the name "b" and the
        // parent "/a/". With "/a" as the current folder, that parent matches and the path is
        // skipped.
        const std::string target = platform::WithoutTrailingSlash(path);
        const std::string name(platform::LastComponent(target));
        // A link beside its own target would be the target's name: nothing to make.
        if (!platform::IsPlainName(name) || platform::ParentPath(target) == platform::WithTrailingSlash(folder))
            continue;
        MakeShortcut(folder, name, target);
    }
    Post(ListerWindow(), UM_RECOUNT);
    return 1;
}

// Asks for one name per selected row, and cancelling a name ends the whole walk. List() is used
// without a test, so callers must have checked it, as CreateShortcut does.
void DirHandler::CreateShortcuts()
{
    const std::string path = CurrentPath();
    if (!platform::IsAbsolutePath(path))
        return;
    ItemTable& table = List()->Table();
    for (int index = 0;; ++index) {
        const RowInfo row = ReadRow(table, index, path, false);
        if (!row.exists)
            break;
        if (!row.selected || (row.flags & RowFlag::Parent) || row.path.empty())
            continue;
        std::string name;
        if (!AskPlainName("Create shortcut", "Enter shortcut name:", name))
            break;
        // Each new shortcut adds a row, which can push the current one to the next index. Because
        // it is deselected by name once its link is made, the walk passes over it instead of
        // asking again. A row whose shortcut failed stays selected.
        if (MakeShortcut(path, name, row.path)) {
            const int at = table.DisplayIndexOf(row.name);
            if (at >= 0)
                List()->SetRowSelected(at, false);
        }
    }
    Post(ListerWindow(), UM_RECOUNT);
}

void DirHandler::NewShortcut()
{
    const std::string path = CurrentPath();
    if (!platform::IsAbsolutePath(path))
        return;
    // Declared outside the loop so that a rejected path is offered again for correction.
    std::string target;
    for (;;) {
        if (!AskInputBox("Create shortcut", "Enter the path the shortcut leads to:", target))
            return;
        if (platform::IsAbsolutePath(target))
            break;
        ReportMessage("Enter a full path, starting with \"/\".", MB_OK | MB_ICONEXCLAMATION);
    }
    // The target's last part is proposed as the shortcut's name.
    std::string name(platform::LastComponent(target));
    if (!AskPlainName("Create shortcut", "Enter shortcut name:", name))
        return;
    MakeShortcut(path, name, target);
    Post(ListerWindow(), UM_RECOUNT);
}

// --- The menus ---------------------------------------------------------------------------------------

void DirHandler::ShowInOther(const std::string& path)
{
    // This lister's window goes along with the path so that the main frame can tell which lister
    // is asking. Without a main frame nothing happens.
    if (MainFrame())
        PostText(MainFrame(), UM_OPEN_IN_OTHER, static_cast<WPARAM>(ListerWindow()), path);
}

std::vector<MenuEntry> DirHandler::ItemMenu(int row) const
{
    const std::string path = CurrentPath();
    const bool container = containerMode != 0;
    const RowInfo info = ReadRow(List()->Table(), row, path, container);
    // Device list rows count as folders when they have a path, whatever their flags say.
    const bool folderRow = (info.flags & RowFlag::Folder) != 0 || (deviceMode && !info.path.empty());
    const bool entries = fileSystem && !deviceMode && !networkMode && !sharesMode;  // a folder or the container
    std::vector<MenuEntry> menu;
    menu.push_back(Entry("&Open", kItemOpen));
    menu.push_back(Entry("Open in the other &lister", kItemOpenInOther, folderRow && !info.path.empty()));
    menu.push_back(MenuEntry::Separator());
    menu.push_back(Entry("Cu&t", kItemCut, false));
    menu.push_back(Entry("&Copy", kItemCopy, false));
    menu.push_back(Entry("&Paste", kItemPaste, false));
    menu.push_back(MenuEntry::Separator());
    menu.push_back(Entry("Create &shortcut", kItemShortcut, entries && !container));
    // The container is allowed here and for Rename, since its rows stand for real entries with
    // full paths; a shortcut is not, as the container is no folder to create it in.
    menu.push_back(Entry("&Delete", kItemDelete, entries || container));
    menu.push_back(Entry("Rena&me", kItemRename, entries || container));
    menu.push_back(MenuEntry::Separator());
    menu.push_back(Entry("P&roperties", kItemProperties, !info.path.empty()));
    return menu;
}

void DirHandler::ItemContextmenu(int row, ScreenPoint point)
{
    if (!List() || Busy())
        return;
    const std::string path = CurrentPath();
    // Read before the menu opens, so the path used afterwards is that of the row that was clicked
    // even if the list changes meanwhile.
    const RowInfo info = ReadRow(List()->Table(), row, path, containerMode != 0);
    if (!info.exists
        || (info.flags & (RowFlag::Parent | RowFlag::Separator | RowFlag::NoOp | DirRowFlag::Bookmark)))
        return;
    TRACE("ItemContextmenu()");
    const int id = AskPopupMenu(ItemMenu(row), point.x, point.y);
    Lister* lister = Owner();
    switch (id) {
    case kItemOpen:
        // Open is the one job given the row. The shortcut, Delete and Rename jobs get none and
        // work on the selection.
        if (lister)
            lister->StartJob(JobCode::OpenItem, row);
        break;
    case kItemOpenInOther:
        ShowInOther(info.path);
        break;
    case kItemShortcut:
        if (lister)
            lister->StartJob(JobCode::CreateShortcut);
        break;
    case kItemDelete:
        if (lister)
            lister->StartJob(JobCode::Delete);
        break;
    case kItemRename:
        if (lister)
            lister->StartJob(JobCode::Rename);
        break;
    case kItemProperties:
        AskProperties(info.path);
        break;
    default:
        break;
    }
}

std::vector<MenuEntry> DirHandler::EmptyAreaMenu()
{
    const bool folder = fileSystem && !deviceMode && !networkMode && !sharesMode && !containerMode
        && platform::IsAbsolutePath(CurrentPath());
    // Stays empty outside a real folder, so the template folder is not read there, and storing the
    // empty list below makes NewFromTemplate reject any index.
    std::vector<platform::TemplateFile> templates;
    if (folder)
        templates = platform::ReadTemplates(m_templatesFolder ? m_templatesFolder() : platform::TemplatesFolder());
    MenuEntry newMenu = Entry("Ne&w", 0, folder);
    newMenu.submenu.push_back(Entry("&Folder", kListNewFolder, folder));
    newMenu.submenu.push_back(Entry("&Shortcut", kListNewShortcut, folder));
    if (!templates.empty())
        newMenu.submenu.push_back(MenuEntry::Separator());
    for (std::size_t i = 0; i < templates.size(); ++i)
        newMenu.submenu.push_back(Entry(templates[i].displayName, kFirstTemplate + static_cast<int>(i)));
    {
        // Stored before the menu is shown, in the order the ids were given out, so that a chosen
        // id leads back to the same template.
        std::lock_guard lock(m_templatesMutex);
        m_templates = std::move(templates);
    }
    std::vector<MenuEntry> menu;
    menu.push_back(Entry("&Devices", kListDevices));
    menu.push_back(Entry("&History", kListHistory));
    menu.push_back(MenuEntry::Separator());
    menu.push_back(Entry("Re&fresh", kListRefresh));
    menu.push_back(MenuEntry::Separator());
    menu.push_back(std::move(newMenu));
    menu.push_back(MenuEntry::Separator());
    menu.push_back(Entry("P&roperties", kListProperties, folder));
    return menu;
}

void DirHandler::ListerContextmenu(ScreenPoint point)
{
    TRACE("ListerContextmenu");
    if (!List() || Busy() || containerMode)
        return;
    // The New menu reads the Templates folder, which may sit on a mount that does not answer:
    // the menu is built and acted on by a job, never on the window's thread.
    Lister* lister = Owner();
    if (!lister)
        return;
    {
        std::lock_guard lock(m_templatesMutex);
        // The job reads this in ListerMenu, so it must be set before StartJob. It shares the
        // templates' mutex.
        m_menuPoint = point;
    }
    lister->StartJob(JobCode::ListerMenu);
}

void DirHandler::ListerMenu()
{
    ScreenPoint point;
    {
        std::lock_guard lock(m_templatesMutex);
        point = m_menuPoint;
    }
    const int id = AskPopupMenu(EmptyAreaMenu(), point.x, point.y);
    // Read after the menu has closed, so Refresh and Properties use the folder shown at that
    // moment.
    const std::string path = CurrentPath();
    switch (id) {
    // No entry was chosen; the New entry, which only opens its submenu, also carries 0.
    case 0:
        break;
    case kListDevices:
        Refresh(std::string(), 1);
        break;
    case kListHistory:
        RequestGotoPath(ListerWindow(), "cache:", 1);
        break;
    case kListRefresh:
        Refresh(path, 1);
        break;
    case kListNewFolder:
        NewFolder();
        break;
    case kListNewShortcut:
        NewShortcut();
        break;
    case kListProperties:
        AskProperties(path);
        break;
    default:
        // Undoes the offset from EmptyAreaMenu: id 10 gives index 0.
        if (id >= kFirstTemplate)
            NewFromTemplate(id - kFirstTemplate);
        break;
    }
}

void DirHandler::CreateShortcut()
{
    if (List())
        CreateShortcuts();
}

} // namespace moraine
