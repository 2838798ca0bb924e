#pragma once

// The error vocabulary of tavrin's main thread. Code run from an event handler
// throws an AppError when it gives up; the application-wide handler logs it and
// picks the message shown to the operator by its kind. The kinds stand for the
// failures the operator is told about in words of their own (a bad conversion, an
// index out of range, a database failure, a file that cannot be opened, a division
// by zero, an invalid memory access, an automation error); everything else is
// `Other` and is shown with its class name and message.
//
// The class name is what the error line and the fallback message show; it tells
// finer classes of one kind apart (a database engine error is a database error).
// Messages are GBK text.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin {

enum class ErrorKind {
    Ole, // an automation error
    DivByZero, // integer division by zero
    AccessViolation, // access to invalid memory
    Database, // any database error, engine errors included
    FileOpen, // a file cannot be opened (creating one is not this kind)
    Convert, // a text that is not a number or a date
    ListIndex, // a list index out of range
    Other,
};

class AppError : public std::runtime_error {
public:
    // The class name defaults to the kind's own (see defaultClassName).
    AppError(ErrorKind kind, const std::string& message);
    AppError(ErrorKind kind, const std::string& message, std::string className);

    ErrorKind kind() const { return m_kind; }
    const std::string& className() const { return m_className; }

    // "EConvertError", "EListError", "EDatabaseError", "EFOpenError", "EDivByZero",
    // "EAccessViolation", "EOleException", and "Exception" for Other.
    static std::string defaultClassName(ErrorKind kind);

private:
    ErrorKind m_kind;
    std::string m_className;
};

// Finer classes that keep a kind but show a name of their own.
inline constexpr std::string_view kDatabaseEngineErrorClass = "EDBEngineError";
inline constexpr std::string_view kFileCreateErrorClass = "EFCreateError";
// A folder that is missing and cannot be made.
inline constexpr std::string_view kCreateErrorClass = "ECreateError";
inline constexpr std::string_view kReadErrorClass = "EReadError";
inline constexpr std::string_view kWriteErrorClass = "EWriteError";

} // namespace tavrin
