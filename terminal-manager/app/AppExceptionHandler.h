#pragma once

// The application-wide error handler of tavrin's main thread. Every error that
// escapes an event or message handler ends in AppException: it appends a numbered
// line to the log file, saves a low-quality picture of the screen named after that
// number, and tells the operator in words chosen by the error's kind; then the
// event loop goes on. It is not for the polling thread, which reports through
// AssertLog and carries on.
//
// Writing the line or the picture may fail (no rights in the program folder, a
// full disk, a capture that fails); the handler then still shows its message, which
// is the part the operator must see. It never throws.

#include "terminal-manager/app/ErrorMessage.h"

#include <exception>
#include <optional>
#include <string>

namespace tavrin {

class ErrorMessageBox;
class ScreenCapture;

class AppExceptionHandler {
public:
    static constexpr int kPictureQuality = 20;

    AppExceptionHandler(ScreenCapture& screen, ErrorMessageBox& messageBox);

    // `activeWindowText` is the GBK text of the thread's active window, or nothing
    // when no window is active.
    void AppException(const std::exception_ptr& error, const std::optional<std::string>& activeWindowText) noexcept;
    void AppException(const ErrorInfo& error, const std::optional<std::string>& activeWindowText) noexcept;

private:
    void savePicture(int number) noexcept;

    ScreenCapture& m_screen;
    ErrorMessageBox& m_messageBox;
};

} // namespace tavrin
