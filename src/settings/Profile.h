// The settings sections of the store: "Software\Vorlund\Moraine\<ProfileName>\<Section>". Every
// read and write names its section; a section that cannot be made gives defaults on reads and
// ignores writes, silently, as every store failure of the settings is.
#pragma once

#include "core/ProductInfo.h"
#include "platform/Store.h"

#include <string>
#include <string_view>

namespace moraine {

class Profile {
public:
    // `store` is not owned and outlives the profile.
    explicit Profile(platform::Store& store = platform::UserStore());

    // The full key path of a section.
    static std::string SectionKey(std::string_view section);

    int ReadInt(std::string_view section, std::string_view name, int fallback) const;
    std::string ReadString(std::string_view section, std::string_view name, std::string_view fallback) const;
    void WriteInt(std::string_view section, std::string_view name, int value);
    void WriteString(std::string_view section, std::string_view name, std::string_view value);
    // Stands for writing "no string at all": the value goes.
    void DeleteValue(std::string_view section, std::string_view name);

    platform::Store& Store() const { return *m_store; }

private:
    platform::Store* m_store; // not owned
};

// The maintainers' e-mail address shown in the bug report dialog: "Main" "MaintainerAddress"
// (kMaintainerAddressName), default kDefaultMaintainerAddress; never written by the program.
std::string MaintainerAddress(const Profile& profile = Profile());

} // namespace moraine
