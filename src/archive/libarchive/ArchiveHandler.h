// ArchiveHandler: tarballs (plain, gzip, bzip2, xz, zstd), 7z, ISO images and rar archives shown
// as folders, read through libarchive. A path names the archive file and a folder inside it
// ("/home/me/src.tar.xz/src/lib"). The archive's headers are read once, streaming, and the index
// is kept while the archive is shown, so moving between its folders reads nothing again; F5 reads
// it again. Copy extracts the selection in one pass over the archive (see ArchiveExtract.h); a
// member is opened from a fresh private folder of TempFolder. Nothing is ever written into the
// archive.
//
// Threads: every operation but CanHandle and the mode answers runs on the lister's job worker.
#pragma once

#include "handlers/ArchiveMembers.h"
#include "handlers/BaseHandler.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moraine {

struct ArchiveIndex;
struct ArchiveExtractRequest;
struct ArchiveExtractResult;

// The row flag of a member whose stored name leads outside any folder (a ".." part): listed at
// the top by that name, never extracted or opened.
namespace ArchiveRowFlag {
inline constexpr std::uint16_t Refused = 0x4000;
}  // namespace ArchiveRowFlag

class ArchiveHandler : public BaseHandler {
public:
    ArchiveHandler(Lister* lister, ListControl* list);
    ~ArchiveHandler() override;

    // Where members are opened: TempFolder unless a test gives its own. Before the first job.
    void SetTempFolder(std::string folder);

    // 1 for a path that is, or leads into, a regular file named as one of the kinds
    // (IsArchiveName) that can be read.
    int CanHandle(const std::string& path) override;
    // Shows the folder the path names inside the archive, reading the archive's headers unless
    // the index of the same, unchanged file is kept (and `reread` is 0). An archive that cannot be
    // read at all, or a folder it does not have, is said and the lister goes back; a damaged
    // archive shows what could be read and libarchive's message.
    void Refresh(const std::string& path, int reread) override;
    // "..": the folder above (at the top, the archive's own folder); a folder is entered; a file
    // is opened.
    void OpenItem(int row) override;
    // The selected members (the lister selects the cursor row when nothing is), each extracted
    // into a private copy of its own, in viewer windows.
    void View() override;
    void GoParent() override;
    // Extracts the selected members (folders with everything below) into the other lister's
    // folder when that is a folder, asking through the error prompt about what is in the way.
    void Copy(Lister* otherLister) override;
    void Deactivate() override;
    // Only the selection, Copy (extracting) and the functions that leave the archive work: the
    // archive is never written.
    bool Offers(int code) const override;

private:
    struct Shown {
        std::shared_ptr<const ArchiveIndex> index;
        std::string archive;
        std::string inner;
    };
    Shown CurrentShown() const;
    void LeaveFolder();
    void OpenMember(const Shown& shown, const std::string& name, std::uint16_t flags, MemberUse use = MemberUse::Open);

    std::string m_tempFolder;
    mutable std::mutex m_mutex;
    Shown m_shown;
    // The archive file the index was read from, to see whether it changed since.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = 0;
    std::int64_t m_modified = 0;
};

}  // namespace moraine
