// A node of the bookmark tree: a local folder, an FTP site, or a bookmark folder holding further
// nodes. A node owns its children; destroying it destroys them. User-interface threads only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace moraine {

class BookmarkNode {
public:
    BookmarkNode() = default;
    BookmarkNode(const BookmarkNode&) = delete;
    BookmarkNode& operator=(const BookmarkNode&) = delete;

    int id = 0; // menu command id; the root holds the next free id
    std::string name;
    std::string path; // a local folder, or an FTP site's address with or without "ftp://"
    std::string userName;
    std::string password; // in clear in memory only
    int isFolder = 0;
    int isFTP = 0;
    int port = 21;
    int useProxy = 0;
    int encryption = 0;  // an index of kEncryptionNames (settings/FTPSettings.h)
    BookmarkNode* parent = nullptr; // not owned; null for the root

    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // Null when out of range.
    BookmarkNode* Child(int index) const;
    // Appends at the end, sets the child's parent, and answers the child.
    BookmarkNode* AppendChild(std::unique_ptr<BookmarkNode> child);
    // Destroys the child; false when out of range.
    bool RemoveChild(int index);

    // The first non-folder node with `id`, depth first; folders are searched, never answered.
    BookmarkNode* FindById(int id);

private:
    std::vector<std::unique_ptr<BookmarkNode>> m_children;
};

} // namespace moraine
