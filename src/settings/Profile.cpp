// Section access over the store.
#include "settings/Profile.h"

namespace moraine {

// Each read, write or delete turns its section into a full key path with SectionKey and hands
// that, with the value name, to the one store this object points to. No value or path is kept
// here: the path, profile name included, is built again on every call, and fallbacks go to the
// store unchanged.
Profile::Profile(platform::Store& store)
    : m_store(&store)
{
}

std::string Profile::SectionKey(std::string_view section)
{
    // The section is appended as it stands, so a backslash inside it would lead to a deeper key.
    std::string key = platform::kApplicationKey;
    key += '\\';
    key += platform::ProfileName();
    key += '\\';
    key += section;
    return key;
}

int Profile::ReadInt(std::string_view section, std::string_view name, int fallback) const
{
    return m_store->ReadInt(SectionKey(section), name, fallback);
}

std::string Profile::ReadString(
    std::string_view section, std::string_view name, std::string_view fallback) const
{
    return m_store->ReadString(SectionKey(section), name, fallback);
}

void Profile::WriteInt(std::string_view section, std::string_view name, int value)
{
    m_store->WriteInt(SectionKey(section), name, value);
}

void Profile::WriteString(std::string_view section, std::string_view name, std::string_view value)
{
    m_store->WriteString(SectionKey(section), name, value);
}

void Profile::DeleteValue(std::string_view section, std::string_view name)
{
    m_store->DeleteValue(SectionKey(section), name);
}

std::string MaintainerAddress(const Profile& profile)
{
    return profile.ReadString("Main", kMaintainerAddressName, kDefaultMaintainerAddress);
}

} // namespace moraine
