#include "terminal-manager/link/AppError.h"

#include <utility>

namespace tavrin {

AppError::AppError(ErrorKind kind, const std::string& message)
    : AppError(kind, message, defaultClassName(kind))
{
}

AppError::AppError(ErrorKind kind, const std::string& message, std::string className)
    : std::runtime_error(message)
    , m_kind(kind)
    , m_className(std::move(className))
{
}

std::string AppError::defaultClassName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Ole:
        return "EOleException";
    case ErrorKind::DivByZero:
        return "EDivByZero";
    case ErrorKind::AccessViolation:
        return "EAccessViolation";
    case ErrorKind::Database:
        return "EDatabaseError";
    case ErrorKind::FileOpen:
        return "EFOpenError";
    case ErrorKind::Convert:
        return "EConvertError";
    case ErrorKind::ListIndex:
        return "EListError";
    case ErrorKind::Other:
        break;
    }
    return "Exception";
}

} // namespace tavrin
