// Local files of FTP transfers: opened without following a link, written and read with the
// system's error on failure, replaced only by a complete new file.
#pragma once

#include "platform/SystemError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace moraine::platform {

// One open local file; closed by its destructor. One thread uses an object at a time.
class TransferFile {
public:
    TransferFile() = default;
    ~TransferFile();
    TransferFile(TransferFile&& other) noexcept;
    TransferFile& operator=(TransferFile&& other) noexcept;
    TransferFile(const TransferFile&) = delete;
    TransferFile& operator=(const TransferFile&) = delete;

    // A new file that did not exist (never a link, never an existing file).
    static TransferFile CreateNew(const std::string& path, SystemError& error);
    // An existing regular file, for writing at its end.
    static TransferFile OpenForAppend(const std::string& path, SystemError& error);
    // An existing regular file, for reading; a folder fails with EISDIR.
    static TransferFile OpenForReading(const std::string& path, SystemError& error);
    // A new file beside `target` with a name of its own ("<target>.part-XXXXXX"); `path` gets it.
    static TransferFile CreateBeside(const std::string& target, std::string& path, SystemError& error);

    bool IsOpen() const { return m_fd >= 0; }
    // The file's size now; -1 on failure.
    int64_t Size() const;
    // Writes all of `size` bytes; false with the system's error otherwise.
    bool Write(const char* data, std::size_t size, SystemError& error);
    // Up to `size` bytes; 0 at the end, -1 with the system's error.
    long Read(char* data, std::size_t size, SystemError& error);

    // What SendTo did.
    struct Sent {
        long bytes = 0;            // sent now; 0 at the end of the file
        bool wouldBlock = false;   // the socket takes nothing now (bytes is 0)
        bool socketFailed = false; // with `error`: the socket failed, not the file
        SystemError error;         // set when neither bytes, the end nor wouldBlock
    };
    // Sends up to `size` bytes (at most 64 KiB a call) from the file's position on the
    // non-blocking socket `socket`, and moves the position on by what was sent. A closed socket
    // fails (EPIPE) without raising SIGPIPE.
    Sent SendTo(intptr_t socket, std::size_t size);
    // Closes the file; false with the system's error when the last writes failed (a full disk
    // can show only here).
    bool Close(SystemError* error = nullptr);

private:
    explicit TransferFile(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

enum class LocalKind { Missing, File, Folder, Other };

// What `path` is, without following a link (a link is Other); `size` gets a file's size.
LocalKind LocalFileKind(const std::string& path, int64_t* size = nullptr);

// Renames `from` over `to`.
SystemError ReplaceFile(const std::string& from, const std::string& to);
// Removes a file (a link itself, never its target). False when it could not.
bool RemoveFile(const std::string& path);

// Writes `data` whole to `path` as a file only its owner may read (mode 0600), replacing a file
// of that name but never writing through a link.
SystemError WritePrivateFile(const std::string& path, const std::string& data);

// Makes closing the socket `descriptor` reset the connection instead of ending it in order, so
// the peer cannot take what it received as complete.
void ResetOnClose(intptr_t descriptor);

}  // namespace moraine::platform
