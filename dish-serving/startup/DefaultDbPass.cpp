#include "dish-serving/startup/DefaultDbPass.h"

#include "QuilletBuildSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillet {
namespace {

std::optional<std::string> readSettingsValue(const std::string& path, std::string_view key)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool found = false;
    std::string value = platform::ini::readStringFromText(text, kSettingsSection, key, "", &found);
    if (!found)
        return std::nullopt;
    return platform::text::gbkToUtf8(value);
}

} // namespace

std::string resolveDefaultDbPass(const DefaultDbPassSources& sources)
{
    if (sources.environmentValue)
        return *sources.environmentValue;
    if (auto fromFile = readSettingsValue(sources.settingsFile, kDefaultDbPassKey))
        return *fromFile;
    return sources.configuredValue;
}

DefaultDbPassSources processDefaultDbPassSources()
{
    DefaultDbPassSources sources;
    if (const char* value = std::getenv(kDefaultDbPassVariable))
        sources.environmentValue = value;
    sources.settingsFile = programFolder() + std::string(kSettingsFileName);
    sources.configuredValue = std::string(build::kConfiguredDefaultDbPass);
    return sources;
}

std::string defaultDbPass() { return resolveDefaultDbPass(processDefaultDbPassSources()); }

std::string programFolder()
{
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace quillet
