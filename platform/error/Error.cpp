#include "platform/error/Error.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::error {
namespace {

const char* phraseOf(Kind kind)
{
    switch (kind) {
    case Kind::None:
        return "";
    case Kind::NotFound:
        return "not found:";
    case Kind::InUse:
        return "in use:";
    case Kind::Permission:
        return "permission denied:";
    case Kind::NotSerialLine:
        return "not a serial line:";
    case Kind::SettingsRefused:
        return "line settings refused by";
    case Kind::HungUp:
        return "hang-up on";
    case Kind::TimedOut:
        return "timed out on";
    case Kind::Other:
        break;
    }
    return "failed:";
}

} // namespace

Kind kindFromErrno(int errorNumber)
{
    switch (errorNumber) {
    case 0:
        return Kind::None;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return Kind::NotFound;
    case EBUSY:
    case EWOULDBLOCK:
        return Kind::InUse;
    case EACCES:
    case EPERM:
    case EROFS:
        return Kind::Permission;
    case ENOTTY:
        return Kind::NotSerialLine;
    case EIO:
    case EPIPE:
        return Kind::HungUp;
    case ETIMEDOUT:
        return Kind::TimedOut;
    default:
        return Kind::Other;
    }
}

Error::Error(Kind kind, std::string subject, std::string action, int osError)
    : m_kind(kind)
    , m_subject(std::move(subject))
    , m_action(std::move(action))
    , m_osError(osError)
{
}

Error Error::fromErrno(int errorNumber, std::string subject, std::string action)
{
    Kind kind = kindFromErrno(errorNumber);
    return Error(kind == Kind::None ? Kind::Other : kind, std::move(subject), std::move(action), errorNumber);
}

std::string Error::text() const
{
    if (m_kind == Kind::None)
        return {};
    // A hang-up reads the same whatever was attempted when it showed.
    bool ownPhrase = m_action.empty() || m_kind == Kind::HungUp;
    std::string text = (ownPhrase ? std::string(phraseOf(m_kind)) : m_action) + " " + m_subject;
    if (m_osError != 0 && m_kind != Kind::HungUp && m_kind != Kind::TimedOut)
        text += std::string(": ") + std::strerror(m_osError);
    return text;
}

} // namespace platform::error
