// The folder handler's Attribute, Group Attribute and TimeStamp: the metadata of the selected
// entries of a folder or of the search results, changed through the dialogs of the prompts.
#include "handlers/dir/DirHandler.h"

#include "core/Report.h"
#include "core/Trace.h"
#include "handlers/dir/DirLocation.h"
#include "handlers/ListControl.h"
#include "handlers/dir/TimeStampFields.h"
#include "platform/FileAttributes.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "platform/Window.h"

#include <cstdio>
#include <map>
#include <set>

namespace moraine {

namespace {

constexpr const char* kTraceSource = "DirHandler";
constexpr const char* kHiddenList = ".hidden";
constexpr std::size_t kDialogIcons = 3;

int AskAttributes(AttributesForm& form)
{
    return AskUser([&](Prompts& p) { return p.AttributesDialog(form); }, IDCANCEL);
}

int AskTimeStamp(TimeStampForm& form)
{
    return AskUser([&](Prompts& p) { return p.TimeStampDialog(form); }, kStampCancel);
}

// Whether each volume can compress single files, asked once per device.
class VolumeKinds {
public:
    struct Kind {
        bool compressible = false;
        std::string root;
    };

    Kind Of(const std::string& path)
    {
        const std::optional<std::uint64_t> device = platform::DeviceId(path);
        if (device) {
            if (auto known = m_kinds.find(*device); known != m_kinds.end())
                return known->second;
        }
        Kind kind;
        if (const std::optional<platform::Volume> volume = platform::VolumeOf(path)) {
            kind.compressible = volume->compressible;
            kind.root = volume->root;
        }
        if (device)
            m_kinds.emplace(*device, kind);
        return kind;
    }

private:
    std::map<std::uint64_t, Kind> m_kinds;
};

// One entry as the dialogs show it.
struct EntryState {
    std::uint32_t attributes = 0; // platform::FileAttribute bits
    bool folder = false;
    VolumeKinds::Kind volume;
};

bool ReadState(const std::string& path, VolumeKinds& volumes, EntryState& state)
{
    platform::FolderEntry entry;
    const std::string folder = platform::ParentPath(path);
    if (platform::ReadEntry(
            folder, std::string(platform::LastComponent(path)), platform::ReadExtras::All, entry)
        || !entry.complete)
        return false;
    state.attributes = entry.attributes;
    state.folder = entry.IsFolderLike();
    state.volume = volumes.Of(path);
    return true;
}

int CheckOf(bool on)
{
    return on ? kCheckOn : kCheckOff;
}

int CheckOf(int count, int of)
{
    return count == 0 ? kCheckOff : count == of ? kCheckOn : kCheckMixed;
}

// What the user changed in the dialog: the boxes whose state differs from the one shown, leaving
// out "mixed" (which leaves every entry as it is).
struct AttributeWish {
    std::uint32_t set = 0;
    std::uint32_t clear = 0;
    std::optional<bool> compress;

    bool Empty() const { return set == 0 && clear == 0 && !compress; }
};

AttributeWish WishOf(const AttributesForm& shown, const AttributesForm& answered)
{
    AttributeWish wish;
    const struct {
        int AttributesForm::*box;
        std::uint32_t bit;
    } kBoxes[] = { { &AttributesForm::archived, platform::AttrArchive },
        { &AttributesForm::readOnly, platform::AttrReadOnly },
        { &AttributesForm::hidden, platform::AttrHidden },
        { &AttributesForm::system, platform::AttrSystem } };
    for (const auto& b : kBoxes) {
        const int now = answered.*b.box;
        if (now == shown.*b.box || now == kCheckMixed)
            continue;
        (now == kCheckOn ? wish.set : wish.clear) |= b.bit;
    }
    if (shown.compressible && answered.compressed != shown.compressed && answered.compressed != kCheckMixed)
        wish.compress = answered.compressed == kCheckOn;
    return wish;
}

// What applying a wish to one entry did.
struct Applied {
    bool changed = false; // at least one change was made
    bool hiddenList = false; // the folder's ".hidden" was rewritten
    bool compression = false; // the compression flag changed
};

void Note(Applied& applied, const platform::SystemError& error, const char* what)
{
    if (error.Failed()) {
        Trace(kTraceSource, __LINE__, std::string(what) + " failed: " + error.text);
        return;
    }
    applied.changed = true;
}

// Makes one entry as the wish says, writing only what differs from what it has: R is cleared
// first and set last, so that A and S can still be written while the owner may write.
Applied ApplyWish(const std::string& path, const EntryState& state, const AttributeWish& wish)
{
    Applied applied;
    const std::uint32_t has = state.attributes;
    auto wants = [&](std::uint32_t bit) { return (wish.set & bit) && !(has & bit); };
    auto dropsBit = [&](std::uint32_t bit) { return (wish.clear & bit) && (has & bit); };
    if (dropsBit(platform::AttrReadOnly))
        Note(applied, platform::SetReadOnly(path, false), "Clearing read-only");
    const std::uint32_t dos = platform::AttrArchive | platform::AttrSystem;
    std::uint32_t dosMask = 0;
    for (std::uint32_t bit : { platform::AttrArchive, platform::AttrSystem }) {
        if (wants(bit) || dropsBit(bit))
            dosMask |= bit;
    }
    if (dosMask)
        Note(applied, platform::SetDosAttributes(path, wish.set & dos, dosMask), "Setting A and S");
    if (wants(platform::AttrHidden) || dropsBit(platform::AttrHidden)) {
        const platform::SystemError error = platform::SetHiddenListed(platform::ParentPath(path),
            std::string(platform::LastComponent(path)), wants(platform::AttrHidden));
        Note(applied, error, "Changing .hidden");
        applied.hiddenList = !error.Failed();
    }
    if (wish.compress && state.volume.compressible
        && *wish.compress != ((has & platform::AttrCompressed) != 0)) {
        const platform::SystemError error = platform::SetCompressed(path, *wish.compress);
        Note(applied, error, "Changing compression");
        applied.compression = !error.Failed();
    }
    if (wants(platform::AttrReadOnly))
        Note(applied, platform::SetReadOnly(path, true), "Setting read-only");
    return applied;
}

AttributesForm SingleForm(const std::string& name, const EntryState& state)
{
    AttributesForm form;
    form.text = name;
    form.archived = CheckOf((state.attributes & platform::AttrArchive) != 0);
    form.readOnly = CheckOf((state.attributes & platform::AttrReadOnly) != 0);
    form.hidden = CheckOf((state.attributes & platform::AttrHidden) != 0);
    form.system = CheckOf((state.attributes & platform::AttrSystem) != 0);
    form.compressible = state.volume.compressible;
    form.compressed
        = form.compressible ? CheckOf((state.attributes & platform::AttrCompressed) != 0) : kCheckOff;
    return form;
}

// Group Attribute's counts over the entries it could read.
struct GroupCounts {
    int entries = 0;
    int files = 0;
    int folders = 0;
    int archived = 0;
    int readOnly = 0;
    int hidden = 0;
    int system = 0;
    int compressible = 0;
    int compressed = 0;

    void Add(const EntryState& state)
    {
        ++entries;
        ++(state.folder ? folders : files);
        archived += (state.attributes & platform::AttrArchive) != 0;
        readOnly += (state.attributes & platform::AttrReadOnly) != 0;
        hidden += (state.attributes & platform::AttrHidden) != 0;
        system += (state.attributes & platform::AttrSystem) != 0;
        if (state.volume.compressible) {
            ++compressible;
            compressed += (state.attributes & platform::AttrCompressed) != 0;
        }
    }

    AttributesForm Form() const
    {
        AttributesForm form;
        char text[64];
        std::snprintf(text, sizeof text, "%d files, %d folders", files, folders);
        form.text = text;
        form.groupMode = true;
        form.archived = CheckOf(archived, entries);
        form.readOnly = CheckOf(readOnly, entries);
        form.hidden = CheckOf(hidden, entries);
        form.system = CheckOf(system, entries);
        // Entries of several volumes: "Compressed" speaks for those whose volume can compress.
        form.compressible = compressible > 0;
        form.compressed = form.compressible ? CheckOf(compressed, compressible) : kCheckOff;
        form.abortEnabled = entries > 1;
        return form;
    }
};

TimeStampForm StampForm(const std::string& name, const platform::FileTimes& times, bool several)
{
    TimeStampForm form;
    form.name = name;
    form.doAllEnabled = several;
    TimeStampGroup& creation = form.groups[TimeStampForm::Creation];
    creation.enabled = false; // the birth time cannot be set here
    if (times.hasBirthTime) {
        creation.date = StampDateText(times.born);
        creation.time = StampTimeText(times.born);
    }
    auto fill = [](TimeStampGroup& group, const platform::FileTime& time) {
        group.date = StampDateText(time);
        group.time = StampTimeText(time);
    };
    fill(form.groups[TimeStampForm::Accessed], times.accessed);
    fill(form.groups[TimeStampForm::Modified], times.modified);
    return form;
}

// Asks until the answer is one that can be applied: a date or time that does not read is refused
// with its message and the dialog comes again as the user left it.
int AskAcceptedTimes(TimeStampForm& form)
{
    for (;;) {
        const int answer = AskTimeStamp(form);
        if (answer != kStampOk && answer != kStampDoAll)
            return answer;
        const std::string refusal = TimeStampRefusal(form);
        if (refusal.empty())
            return answer;
        ReportMessage(refusal, MB_OK | MB_ICONSTOP);
    }
}

} // namespace

bool DirHandler::InEntryLocation() const
{
    const LocationKind kind = ClassifyLocation(CurrentPath());
    return List() && (kind == LocationKind::Folder || kind == LocationKind::Container);
}

// Every list showing the entry's folder builds its row again; in the search results, our own row
// too. A rewritten ".hidden" is an entry of that folder as well.
void DirHandler::AnnounceAgain(const Picked& entry, bool hiddenList)
{
    if (containerMode) {
        const std::string folder = platform::ParentPath(entry.source);
        List()->BroadcastAdd(entry.name, folder);
        if (hiddenList)
            List()->BroadcastAdd(kHiddenList, folder);
        addSourceEntry(entry.source, -1, 1);
        return;
    }
    List()->BroadcastAdd(entry.name);
    if (hiddenList)
        List()->BroadcastAdd(kHiddenList);
}

void DirHandler::VolumesChanged(const std::set<std::string>& roots)
{
    if (!MainFrame())
        return;
    for (const std::string& root : roots)
        PostTextW(MainFrame(), UM_DRIVECHANGED, root);
}

int DirHandler::EntryIcon(const std::string& path, bool folder)
{
    return List()->ImageList().IconIndex(path, folder);
}

// --- Attribute ------------------------------------------------------------------------------------------

void DirHandler::SetAttributes()
{
    if (!InEntryLocation() || NothingSelected("Attribute"))
        return;
    TRACE("SetAttributes()");
    const std::vector<Picked> picked = PickSelection();
    VolumeKinds volumes;
    std::set<std::string> compressedOn;
    for (const Picked& entry : picked) {
        EntryState state;
        if (!ReadState(entry.source, volumes, state))
            continue; // gone, or not to be examined: nothing to show
        AttributesForm form = SingleForm(entry.name, state);
        form.abortEnabled = picked.size() > 1;
        form.icons = { EntryIcon(entry.source, state.folder) };
        const AttributesForm shown = form;
        const int answer = AskAttributes(form);
        if (answer == IDABORT)
            break;
        if (answer != IDOK)
            continue;
        const AttributeWish wish = WishOf(shown, form);
        if (wish.Empty())
            continue;
        const Applied applied = ApplyWish(entry.source, state, wish);
        if (applied.compression)
            compressedOn.insert(state.volume.root);
        if (applied.changed)
            AnnounceAgain(entry, applied.hiddenList);
    }
    VolumesChanged(compressedOn);
    Post(ListerWindow(), UM_RECOUNT);
}

// --- Group Attribute ------------------------------------------------------------------------------------

void DirHandler::GroupAttributes()
{
    if (!InEntryLocation() || NothingSelected("Group Attribute"))
        return;
    TRACE("GroupAttributes()");
    const std::vector<Picked> picked = PickSelection();
    VolumeKinds volumes;
    GroupCounts counts;
    std::vector<int> icons;
    for (const Picked& entry : picked) {
        EntryState state;
        if (!ReadState(entry.source, volumes, state))
            continue;
        counts.Add(state);
        if (icons.size() < kDialogIcons)
            icons.push_back(EntryIcon(entry.source, state.folder));
    }
    std::set<std::string> compressedOn;
    if (counts.entries > 0) {
        AttributesForm form = counts.Form();
        form.icons = std::move(icons);
        const AttributesForm shown = form;
        const AttributeWish wish = AskAttributes(form) == IDOK ? WishOf(shown, form) : AttributeWish {};
        for (const Picked& entry : wish.Empty() ? std::vector<Picked> {} : picked) {
            // Read again: each entry keeps what it has of the attributes left mixed.
            EntryState state;
            if (!ReadState(entry.source, volumes, state))
                continue;
            const Applied applied = ApplyWish(entry.source, state, wish);
            if (applied.compression)
                compressedOn.insert(state.volume.root);
            if (applied.changed)
                AnnounceAgain(entry, applied.hiddenList);
        }
    }
    Post(ListerWindow(), UM_RECOUNT);
    VolumesChanged(compressedOn);
}

// --- TimeStamp ------------------------------------------------------------------------------------------

void DirHandler::TimeStamp()
{
    if (!InEntryLocation() || NothingSelected("TimeStamp"))
        return;
    TRACE("TimeStamp()");
    const std::vector<Picked> picked = PickSelection();
    bool doAll = false;
    StampTimes chosen;
    for (const Picked& entry : picked) {
        if (!doAll) {
            platform::FileTimes times;
            if (platform::ReadFileTimes(entry.source, times).Failed())
                break; // an entry whose times cannot be read ends the command
            TimeStampForm form = StampForm(entry.name, times, picked.size() > 1);
            const int answer = AskAcceptedTimes(form);
            if (answer == kStampAbort)
                break;
            if (answer != kStampOk && answer != kStampDoAll)
                continue;
            // "Set to current time" is one moment for every entry "Do All" reaches.
            chosen = TimesToApply(form, platform::TimeNow());
            doAll = answer == kStampDoAll;
        }
        if (!chosen.accessed && !chosen.modified)
            continue;
        if (const platform::SystemError error
            = platform::SetFileTimes(entry.source, chosen.accessed, chosen.modified)) {
            Trace(kTraceSource, __LINE__, "Setting times failed: " + error.text);
            continue;
        }
        AnnounceAgain(entry, false);
    }
    Post(ListerWindow(), UM_RECOUNT);
}

} // namespace moraine
