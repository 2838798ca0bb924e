#include "platform/winmsg/Result.h"

#include <cerrno>
#include <cstring>

namespace platform::winmsg {

Result resultFromErrno(int error, std::string_view what)
{
    Status status = Status::Failed;
    switch (error) {
    case ENOENT:
    case ECONNREFUSED:
    case ENOTSOCK:
    case ENOTDIR:
    case EPROTOTYPE:
        status = Status::NoSuchWindow;
        break;
    case EAGAIN:
    case ENOBUFS:
        status = Status::QueueFull;
        break;
    case ETIMEDOUT:
        status = Status::TimedOut;
        break;
    default:
        break;
    }
    std::string message(what);
    message += ": ";
    message += std::strerror(error);
    return Result(status, std::move(message), error);
}

} // namespace platform::winmsg
