// ProductInfo: the product's display strings, and the caption the main frame builds from them.
#pragma once

#include <string>

namespace moraine {

struct ProductInfo {
    std::string shortTitle;  // "Moraine"
    std::string version;  // the version label
    std::string copyright;
    std::string credits1;
    std::string credits2;
    std::string fullTitle;  // "Moraine 98"

    // Moraine's own strings.
    static ProductInfo Moraine();

    // The main frame's caption: the full title, the copyright line and the build time stamp in
    // parentheses.
    std::string Caption() const;
};

// When this build was made, as the compiler gives it ("Dec 22 2025 02:09:00").
std::string BuildStamp();

// The maintainers' e-mail address that the bug-report dialog asks the user to send reports to:
// the store's value named kMaintainerAddressName under "Main" (whoever installs Moraine sets it).
// Without one the dialog names no address rather than a made-up one.
inline constexpr const char* kMaintainerAddressName = "MaintainerAddress";
inline constexpr const char* kDefaultMaintainerAddress = "";

}  // namespace moraine
