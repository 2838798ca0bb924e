#pragma once

// The registry of the Windows programs, kept in one INI-style file: a section per
// key path, root included ([HKEY_LOCAL_MACHINE\SOFTWARE\...]), a line per value.
// Key paths and value names are compared without regard to ASCII case, as the
// registry does; the abbreviated roots HKLM, HKCU, HKCR, HKU are the long ones.
// Reads of a missing key or value give empty. Values are UTF-8 strings; a write
// goes through a temporary file renamed into place.
//
// Not a registry database: no types besides strings, no security, no watching.
//
// Threads: as the INI layer underneath: any thread may read and write, and two
// writers of one file at the same time lose one update, so callers that share a
// registry file serialise their writes themselves.

#include <string>
#include <string_view>

namespace platform::registry {

class Registry {
public:
    // $REGISTRY_FILE, else $XDG_CONFIG_HOME/winreg.ini, else ~/.config/winreg.ini.
    static std::string defaultFilePath();

    Registry(); // on defaultFilePath()
    explicit Registry(std::string filePath);

    const std::string& filePath() const { return m_filePath; }

    // `keyPath` like "HKEY_LOCAL_MACHINE\SOFTWARE\X"; an empty value name is the
    // key's default value.
    std::string readString(std::string_view keyPath, std::string_view valueName) const;
    // False when the name or value cannot be stored (line breaks, '=' in a name)
    // or the file cannot be written; the file is then unchanged.
    bool writeString(std::string_view keyPath, std::string_view valueName, std::string_view value) const;
    bool removeValue(std::string_view keyPath, std::string_view valueName) const;

    // The section name of a key path: backslashes single, no trailing one, root long.
    static std::string normalisedKeyPath(std::string_view keyPath);

private:
    std::string m_filePath;
};

} // namespace platform::registry
