// Split file and Combine files: a file cut into numbered pieces ("name.001", "name.002", ...) with
// a checksum file ("name.sha256", in sha256sum's format, so that `sha256sum -c` checks the joined
// file), and pieces joined again into one file.
//
// What it promises, as the copy engine does:
// - Every piece and every joined file is written into a temporary file in the target folder and
//   only then put in place; an error, an abort (Escape) or a killed process leaves no partial piece
//   and no partial joined file under a real name. A name that is taken is asked about through the
//   error prompt (Overwrite, Overwrite All, Overwrite None, Skip, Abort).
// - Bytes move by the kernel's copy (copy_file_range) where the file systems allow it; the SHA-256
//   is computed on a thread of its own meanwhile.
// - Combine finds a gap in the numbering or a missing first piece before it writes anything, and
//   puts the joined file in place only when it matches the checksum file (when there is one).
//
// Threads: one object serves one command on the job's worker; only the abort flag is shared.
// Progress goes to `progressTo` by Send: UM_PROGRESS_STEP (1, the piece or the joined file), and
// the byte bar (UM_BYTES_BEGIN 100, UM_BYTES_POS percent, UM_BYTES_END) over the whole file.
#pragma once

#include "handlers/fileops/ErrorPrompt.h"
#include "platform/Folder.h"
#include "platform/MessageQueue.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moraine {

// The piece sizes the Split dialog offers, as typed there.
inline constexpr const char* kPieceSizePresets[] = { "100 MiB", "650 MiB", "700 MiB", "4095 MiB", "4.7 GB" };
// Pieces are numbered with three digits: at most this many.
inline constexpr int kMaxPieces = 999;

// A piece size as typed: a number (a decimal point allowed) and an optional unit, B, KiB, MiB,
// GiB (powers of 1024; K, M and G alone too) or KB, MB, GB (powers of 1000), letters in any case,
// a space between allowed. Nothing for text that is no size, or a size of 0.
std::optional<std::uint64_t> ParsePieceSize(std::string_view text);

// "name.001" for number 1.
std::string PieceName(const std::string& name, int number);

// The pieces Combine joins into one file.
struct PieceSet {
    std::string target;               // the joined file's name
    std::vector<std::string> pieces;  // in the order they are joined
    bool numbered = true;             // "name.NNN" pieces (else files joined in name order)
};

// The sets the selection stands for, out of `names`, every entry of the folder: a selected
// "name.NNN" stands for all "name.NNN" pieces there (with as many digits); selected files without
// a piece number are joined in name order into one set whose target is still to be named. A set
// whose numbering has a gap or does not begin at 1 is not answered: `problem` names the missing
// piece instead ("a.004 is missing: the pieces of a are a.001 to a.007"), and no set is answered.
std::vector<PieceSet> FindPieceSets(const std::vector<std::string>& selected, const std::vector<std::string>& names,
                                    std::string& problem);

// The name of the checksum file of `target`: "target.sha256".
std::string ChecksumName(const std::string& target);

class PieceOps {
public:
    // `operation` is JobCode::SplitFile or CombineFiles (the prompts' captions); `abort` is the
    // handler's flag and outlives this object; `progressTo` is the lister's window (0: none).
    PieceOps(int operation, std::atomic<int>& abort, WindowHandle progressTo);

    struct Result {
        bool done = false;
        std::vector<std::string> made;  // names put in place in the target folder
        std::string message;            // what the user is told when it did not work (besides prompts)
    };

    // Splits file `name` of folder `from` into pieces of `pieceSize` bytes in folder `to`, then
    // writes the checksum file there. A file that is not larger than one piece, or that would give
    // more than kMaxPieces pieces, is refused with a message. After an abort the pieces this call
    // put in place are removed again.
    Result Split(const std::string& from, const std::string& name, const std::string& to, std::uint64_t pieceSize);
    // Joins `set`'s pieces of folder `from` into `set.target` in folder `to`, checked against the
    // checksum file beside the pieces when there is one that names the target.
    Result Combine(const std::string& from, const PieceSet& set, const std::string& to);

    BatchAnswers& Answers() { return m_answers; }
    bool Aborted() const { return m_abort.load() != 0; }

private:
    bool Retry(const std::string& path, ErrorCause cause, const platform::SystemError& error);
    // Opens the source and the target folder, asking to retry; false when the user gave up.
    bool OpenFolders(const std::string& from, const std::string& to, platform::Folder& source,
                     platform::Folder& target);
    void BytesBegin();
    void BytesAt(std::uint64_t done, std::uint64_t total);
    void BytesEnd();
    void Step(const std::string& path);

    const int m_operation;
    std::atomic<int>& m_abort;  // not owned
    BatchAnswers m_answers;
    const WindowHandle m_progressTo;
    int m_percent = -1;
};

}  // namespace moraine
