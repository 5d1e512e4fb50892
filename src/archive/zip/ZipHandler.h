// ZipHandler: a zip archive shown as a folder. The listing comes from `unzip -vqq`; a member is
// opened by extracting it into a fresh private folder of TempFolder and handing it to the
// desktop's program; Copy extracts the selection into the other lister's folder, answering unzip's
// replace questions through the error prompt; files copied or moved onto the archive are added
// with `zip -@`.
//
// Threads: every operation but CanHandle and the mode answers runs on a job worker (its lister's,
// or for CopyIn and MoveIn the worker of the lister that copies) and blocks on unzip or zip.
// Questions go to the user through core/Report.h.
#pragma once

#include "archive/infozip/ZipExtract.h"
#include "archive/zip/ZipListing.h"
#include "archive/zip/ZipTree.h"
#include "handlers/ArchiveMembers.h"
#include "handlers/BaseHandler.h"

#include <mutex>

#include <cstdint>
#include <string>
#include <vector>

namespace moraine {

// The row flag of a member whose name unzip showed escaped (a control character).
namespace ZipRowFlag {
inline constexpr std::uint16_t Escaped = 0x4000;
}  // namespace ZipRowFlag

class ZipHandler : public BaseHandler {
public:
    ZipHandler(Lister* lister, ListControl* list);
    ~ZipHandler() override;

    // Where members are opened: TempFolder unless a test gives its own. Before the first job.
    void SetTempFolder(std::string folder);

    // 1 for a path whose name ends in ".zip" (any letter case) that is a readable regular file.
    int CanHandle(const std::string& path) override;
    // Lists the archive; a failure tells the user, clears busy and sends the lister back.
    void Refresh(const std::string& path, int reread) override;
    // The parent row leaves the archive for its folder; a member is opened.
    void OpenItem(int row) override;
    // Backspace: what the ".." row does.
    void GoParent() override;
    // The selected members (the lister selects the cursor row when nothing is), each extracted as
    // opening does, in viewer windows.
    void View() override;
    // Extracts the selected members into the other lister's folder when that is a folder.
    void Copy(Lister* otherLister) override;
    // Adds the files and folders (with their contents) to the archive, with one zip per source
    // folder; MoveIn lets zip remove each source once it is stored. Both answer 1.
    int CopyIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override;
    int MoveIn(const std::vector<std::string>& paths, std::span<const std::uint64_t> sizes) override;
    int GetReceiveKind() const override { return 2; }
    int GetReceiveKind2() const override { return 2; }
    // Inside an archive nothing is renamed, moved, deleted, made or given attributes or times,
    // and nothing is copied under another name: only the selection, Copy (extracting) and the
    // functions that leave the archive work.
    bool Offers(int code) const override;

    // The members the last Refresh listed (names as unzip shows them). Any thread (a copy).
    std::vector<std::string> MemberNames() const;

private:
    struct Selection {
        std::vector<std::string> members;   // to extract
        std::vector<std::string> refused;   // escaped names, never given to unzip
        std::vector<int> rows;              // the selected rows given to unzip
        std::vector<std::string> names;     // their names in the folder shown
        bool everything = false;            // every member is selected: no names are passed
    };
    Selection SelectedMembers() const;
    // The member extracted into a fresh private folder of the scratch folder, for the desktop's
    // program or the viewer.
    void OpenMember(const std::string& name, std::uint16_t flags, MemberUse use = MemberUse::Open);
    void LeaveArchive();
    int Add(const std::vector<std::string>& paths, bool move);

    // Where the lister is: the archive and the folder inside it; and what the last listing held.
    ZipLocation Location() const;
    std::string ArchivePath() const;

    std::string m_tempFolder;
    mutable std::mutex m_mutex;  // guards the two below
    ZipLocation m_location;
    std::vector<ZipEntry> m_entries;
};

}  // namespace moraine
