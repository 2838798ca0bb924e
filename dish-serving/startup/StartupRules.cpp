#include "dish-serving/startup/StartupRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace quillet {

std::string databaseNameOfDirectory(std::string_view workingDirectory)
{
    const auto slash = workingDirectory.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(workingDirectory);
    return std::string(workingDirectory.substr(slash + 1));
}

std::string directoryWithSeparator(std::string_view directory)
{
    std::string result(directory);
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

std::optional<std::string> currentDirectory()
{
    // getcwd(NULL, 0) allocates what the path needs, so no length is assumed.
    std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    if (!path)
        return std::nullopt;
    return std::string(path.get());
}

std::string computerNameFromBuffer(std::string_view name)
{
    if (name.size() >= kComputerNameBufferLength)
        return {};
    return std::string(name);
}

std::string readComputerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return computerNameFromBuffer(name);
}

std::string hostOfAddress(std::string_view address)
{
    const auto scheme = address.find("://");
    std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
    return std::string(rest.substr(0, rest.find_first_of("/:")));
}

std::string downloadAddress(std::string_view site) { return std::string(site) + "/Dwn/MSSqlSetup.exe"; }

std::string demonstrationAddress(std::string_view site)
{
    return std::string(site) + "/Home/Czxx.aspx?splb=2001&spbm=CZ010001";
}

std::string engineMissingText(std::string_view siteHost)
{
    return "没有安装 MICROSOFT SQLSERVER 2000 数据库环境 \r\r请先安装 MICROSOFT SQLSERVER 2000 或到网站"
        + std::string(siteHost) + "下载安装 MSDE \r\r安装后连接好数据库，然后重新打开软件!!!";
}

std::string setupFileMissingText(std::string_view setupFileName)
{
    return "配置文件" + std::string(setupFileName) + "不存在!!!";
}

std::string dataFileMissingText(std::string_view dataFilePath)
{
    return "数据库文件" + std::string(dataFilePath) + "不存在!!!";
}

std::string connectionFailedText(std::string_view serverErrorText)
{
    return "连接数据库服务器失败。\n\r错误信息：" + std::string(serverErrorText);
}

std::string databaseExistsText(std::string_view database)
{
    return "名称为" + std::string(database) + "的数据库已经存在, 不能重复附加数据库!!!";
}

std::string attachFailedText(std::string_view database) { return "数据库 " + std::string(database) + " 附加失败!!!"; }

InstallerCheck checkInstaller(const std::string& path, uid_t user)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0)
        return InstallerCheck::Missing;
    if (!S_ISREG(info.st_mode))
        return InstallerCheck::NotARegularFile;
    if (info.st_uid != user && info.st_uid != 0)
        return InstallerCheck::ForeignOwner;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return InstallerCheck::WritableByOthers;
    return InstallerCheck::Startable;
}

const char* describe(InstallerCheck check)
{
    switch (check) {
    case InstallerCheck::Startable:
        return "startable";
    case InstallerCheck::Missing:
        return "missing";
    case InstallerCheck::NotARegularFile:
        return "not a regular file";
    case InstallerCheck::ForeignOwner:
        return "owned by another user";
    case InstallerCheck::WritableByOthers:
        return "writable by others";
    }
    return "refused";
}

} // namespace quillet
