#include "platform/winmsg/MessageFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::winmsg {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

Result checkFolder(const std::string& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return resultFromErrno(errno, "message folder " + path);
    if (!S_ISDIR(st.st_mode))
        return Result(Status::UnsafeFolder, "message folder " + path + " is not a directory");
    if (st.st_uid != ::geteuid())
        return Result(Status::UnsafeFolder, "message folder " + path + " belongs to another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return Result(Status::UnsafeFolder, "message folder " + path + " is writable by group or others");
    return Result::ok();
}

} // namespace

std::string MessageFolder::defaultPath()
{
    std::string path = environment("WINMSG_DIR");
    if (!path.empty())
        return path;
    std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime + "/winmsg";
    return "/tmp/winmsg-" + std::to_string(::geteuid());
}

std::optional<MessageFolder> MessageFolder::open(Result* error) { return openAt(defaultPath(), error); }

std::optional<MessageFolder> MessageFolder::openAt(const std::string& path, Result* error)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    Result result;
    if (trimmed.empty())
        result = Result(Status::Failed, "message folder: empty path");
    else if (::mkdir(trimmed.c_str(), 0700) != 0 && errno != EEXIST)
        result = resultFromErrno(errno, "create message folder " + trimmed);
    else
        result = checkFolder(trimmed);
    if (error)
        *error = result;
    if (!result)
        return std::nullopt;
    return MessageFolder(trimmed);
}

std::string MessageFolder::socketPath(WindowHandle handle) const
{
    return m_path + "/" + std::to_string(handle) + ".sock";
}

std::string MessageFolder::infoPath(WindowHandle handle) const
{
    return m_path + "/" + std::to_string(handle) + ".win";
}

} // namespace platform::winmsg
