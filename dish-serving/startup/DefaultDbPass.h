#pragma once

// quillet's settings: values a site may change without a rebuild. Each one is resolved
// from the first of these sources that is present:
//
//   1. its environment variable (present but empty means an empty value);
//   2. its key in section [Settings] of quillet-settings.ini beside the program (GBK,
//      like every file of the system);
//   3. the value the build was configured with (a CMake cache variable).
//
// DefaultDBPass is the database password quillet assumes when SETUP.CFG names none
// (the default of NETDB DBPass and LogPass at start-up) and the one the first-run
// registration proposes; it is a password: never log or show it. ProductSite is the
// base address of the product web site, where the engine download window sends the
// user. RefreshOnChange (default 1) makes the pass window read its lists again as soon
// as another program commits a change to the database, besides its 30 s timer; 0 (or
// off, no, false) leaves the timer alone.

#include <optional>
#include <string>
#include <string_view>

namespace quillet {

inline constexpr std::string_view kSettingsFileName = "quillet-settings.ini";
inline constexpr std::string_view kSettingsSection = "Settings";

inline constexpr const char* kDefaultDbPassVariable = "QUILLET_DEFAULT_DB_PASS";
inline constexpr std::string_view kDefaultDbPassKey = "DefaultDBPass";
inline constexpr const char* kProductSiteVariable = "QUILLET_PRODUCT_SITE";
inline constexpr std::string_view kProductSiteKey = "ProductSite";
inline constexpr const char* kRefreshOnChangeVariable = "QUILLET_REFRESH_ON_CHANGE";
inline constexpr std::string_view kRefreshOnChangeKey = "RefreshOnChange";

struct SettingSources {
    std::optional<std::string> environmentValue;
    std::string settingsFile; // path of the settings file; it may be missing
    std::string configuredValue; // the build's value
};
using DefaultDbPassSources = SettingSources;

// The value of the settings file's key `key`, or of the first source present.
std::string resolveSetting(const SettingSources& sources, std::string_view key);

// The sources of this process for one setting: the variable of its environment, the
// settings file beside the program and the build's value.
SettingSources processSettingSources(const char* variable, std::string_view configuredValue);

std::string resolveDefaultDbPass(const DefaultDbPassSources& sources);
DefaultDbPassSources processDefaultDbPassSources();
// resolveDefaultDbPass(processDefaultDbPassSources()).
std::string defaultDbPass();

// The product site's base address with any trailing "/" dropped.
std::string resolveProductSite(const SettingSources& sources);
SettingSources processProductSiteSources();
std::string productSite();

// Whether RefreshOnChange is on: anything but 0, off, no or false (any case, blanks
// around ignored); an empty value is the default, on.
bool resolveRefreshOnChange(const SettingSources& sources);
SettingSources processRefreshOnChangeSources();
bool refreshOnChange();

// The folder of the running program (from /proc/self/exe), with a closing '/'.
std::string programFolder();

} // namespace quillet
