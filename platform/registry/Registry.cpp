#include "platform/registry/Registry.h"

#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::registry {
namespace {

// The default value of a key, as .reg files write it.
constexpr std::string_view kDefaultValueName = "@";

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string longRoot(std::string_view root)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> abbreviations{{
        {"HKLM", "HKEY_LOCAL_MACHINE"},
        {"HKCU", "HKEY_CURRENT_USER"},
        {"HKCR", "HKEY_CLASSES_ROOT"},
        {"HKU", "HKEY_USERS"},
        {"HKCC", "HKEY_CURRENT_CONFIG"},
    }};
    for (const auto& [shortName, longName] : abbreviations) {
        if (platform::text::equalsIgnoringAsciiCase(root, shortName))
            return std::string(longName);
    }
    return std::string(root);
}

std::string valueKey(std::string_view valueName)
{
    return valueName.empty() ? std::string(kDefaultValueName) : std::string(valueName);
}

// A value name that the INI line "name=value" cannot carry back unchanged.
bool storableName(std::string_view name)
{
    if (name.find_first_of("=\r\n") != std::string_view::npos)
        return false;
    return name.empty()
        || (name.front() != '[' && name.front() != ';' && name.front() != ' ' && name.back() != ' '
            && name != kDefaultValueName);
}

bool storableKeyPath(std::string_view keyPath)
{
    return !keyPath.empty() && keyPath.find_first_of("[]\r\n") == std::string_view::npos;
}

} // namespace

std::string Registry::defaultFilePath()
{
    if (std::string file = environment("REGISTRY_FILE"); !file.empty())
        return file;
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = environment("HOME") + "/.config";
    return config + "/winreg.ini";
}

Registry::Registry()
    : m_filePath(defaultFilePath())
{
}

Registry::Registry(std::string filePath)
    : m_filePath(std::move(filePath))
{
}

std::string Registry::normalisedKeyPath(std::string_view keyPath)
{
    std::string parts;
    std::string root;
    size_t pos = 0;
    while (pos <= keyPath.size()) {
        size_t end = keyPath.find('\\', pos);
        if (end == std::string_view::npos)
            end = keyPath.size();
        std::string_view part = keyPath.substr(pos, end - pos);
        if (!part.empty()) {
            if (root.empty())
                root = longRoot(part);
            else
                parts += "\\" + std::string(part);
        }
        pos = end + 1;
    }
    return root + parts;
}

std::string Registry::readString(std::string_view keyPath, std::string_view valueName) const
{
    if (!storableKeyPath(keyPath) || !storableName(valueName))
        return {};
    return platform::ini::readString(m_filePath, normalisedKeyPath(keyPath), valueKey(valueName), "");
}

bool Registry::writeString(std::string_view keyPath, std::string_view valueName, std::string_view value) const
{
    if (!storableKeyPath(keyPath) || !storableName(valueName))
        return false;
    // The first write on a fresh account finds no ~/.config yet.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_filePath).parent_path(), ignored);
    // Every value in quotes, as the registry's file has always held them.
    return platform::ini::writeString(
        m_filePath, normalisedKeyPath(keyPath), valueKey(valueName), value, platform::ini::Quoting::Always);
}

bool Registry::removeValue(std::string_view keyPath, std::string_view valueName) const
{
    if (!storableKeyPath(keyPath) || !storableName(valueName))
        return false;
    return platform::ini::removeKey(m_filePath, normalisedKeyPath(keyPath), valueKey(valueName));
}

} // namespace platform::registry
