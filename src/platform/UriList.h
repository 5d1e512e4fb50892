// The file lists of drag and drop with other programs: "text/uri-list" (RFC 2483), one file URI
// a line. Paths are bytes: every byte outside the URI's unreserved set is percent-encoded, so a
// name that is not UTF-8 travels unchanged. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace moraine::platform {

// The MIME type of the list.
inline constexpr const char* kUriListMime = "text/uri-list";

// "file:///a/b%20c\r\n..." for absolute local paths; paths that are not absolute are left out.
std::string ToUriList(const std::vector<std::string>& paths);

// The local paths of a list's file URIs, in order: "file:" URIs with an empty host or
// "localhost", percent-decoded to bytes. Comment lines ("#"), other schemes, other hosts, paths
// that decode to a NUL byte and malformed escapes are skipped. Lines may end in CRLF or LF.
std::vector<std::string> FromUriList(std::string_view list);

} // namespace moraine::platform
