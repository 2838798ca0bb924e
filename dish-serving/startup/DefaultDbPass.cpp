#include "dish-serving/startup/DefaultDbPass.h"

#include "QuilletBuildSettings.h"
#include "platform/fs/WholeFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace quillet {
namespace {

std::optional<std::string> readSettingsValue(const std::string& path, std::string_view key)
{
    std::optional<std::string> text = platform::fs::readWholeFile(path);
    if (!text)
        return std::nullopt;
    bool found = false;
    std::string value = platform::ini::readStringFromText(*text, kSettingsSection, key, "", &found);
    if (!found)
        return std::nullopt;
    return platform::text::gbkToUtf8(value);
}

} // namespace

std::string resolveSetting(const SettingSources& sources, std::string_view key)
{
    if (sources.environmentValue)
        return *sources.environmentValue;
    if (auto fromFile = readSettingsValue(sources.settingsFile, key))
        return *fromFile;
    return sources.configuredValue;
}

SettingSources processSettingSources(const char* variable, std::string_view configuredValue)
{
    SettingSources sources;
    if (const char* value = std::getenv(variable))
        sources.environmentValue = value;
    sources.settingsFile = programFolder() + std::string(kSettingsFileName);
    sources.configuredValue = std::string(configuredValue);
    return sources;
}

std::string resolveDefaultDbPass(const DefaultDbPassSources& sources)
{
    return resolveSetting(sources, kDefaultDbPassKey);
}

DefaultDbPassSources processDefaultDbPassSources()
{
    return processSettingSources(kDefaultDbPassVariable, build::kConfiguredDefaultDbPass);
}

std::string defaultDbPass() { return resolveDefaultDbPass(processDefaultDbPassSources()); }

std::string resolveProductSite(const SettingSources& sources)
{
    std::string site = resolveSetting(sources, kProductSiteKey);
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site;
}

SettingSources processProductSiteSources()
{
    return processSettingSources(kProductSiteVariable, build::kConfiguredProductSite);
}

std::string productSite() { return resolveProductSite(processProductSiteSources()); }

bool resolveRefreshOnChange(const SettingSources& sources)
{
    std::string value = resolveSetting(sources, kRefreshOnChangeKey);
    std::string word;
    for (const char c : value) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return !(word == "0" || word == "off" || word == "no" || word == "false");
}

SettingSources processRefreshOnChangeSources() { return processSettingSources(kRefreshOnChangeVariable, "1"); }

bool refreshOnChange() { return resolveRefreshOnChange(processRefreshOnChangeSources()); }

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
