#pragma once

// The setting DefaultDBPass: the database password quillet assumes when SETUP.CFG names
// none (the default of NETDB DBPass and LogPass at start-up) and the one the first-run
// registration proposes. It is a setting rather than part of the code, so a site can
// change it without a rebuild. The first of these that is present wins:
//
//   1. the environment variable QUILLET_DEFAULT_DB_PASS (present but empty means an
//      empty password);
//   2. key DefaultDBPass of section [Settings] in quillet-settings.ini beside the
//      program (GBK, like every file of the system);
//   3. the value the build was configured with (CMake cache QUILLET_DEFAULT_DB_PASS,
//      shipped "mbwo").
//
// The value is a password: never log or show it.

#include <optional>
#include <string>
#include <string_view>

namespace quillet {

inline constexpr const char* kDefaultDbPassVariable = "QUILLET_DEFAULT_DB_PASS";
inline constexpr std::string_view kSettingsFileName = "quillet-settings.ini";
inline constexpr std::string_view kSettingsSection = "Settings";
inline constexpr std::string_view kDefaultDbPassKey = "DefaultDBPass";

struct DefaultDbPassSources {
    std::optional<std::string> environmentValue;
    std::string settingsFile; // path of the settings file; it may be missing
    std::string configuredValue; // the build's value
};

std::string resolveDefaultDbPass(const DefaultDbPassSources& sources);

// The sources of this process: its environment, the settings file beside the program
// and the build's value.
DefaultDbPassSources processDefaultDbPassSources();

// resolveDefaultDbPass(processDefaultDbPassSources()).
std::string defaultDbPass();

// The folder of the running program (from /proc/self/exe), with a closing '/'.
std::string programFolder();

} // namespace quillet
