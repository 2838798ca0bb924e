#include "terminal-manager/app/AppExceptionHandler.h"

#include "platform/fs/AtomicFile.h"
#include "terminal-manager/app/ErrorLog.h"
#include "terminal-manager/app/ErrorMessageBox.h"
#include "terminal-manager/app/ScreenCapture.h"
#include "terminal-manager/link/AssertLog.h"

namespace tavrin {

AppExceptionHandler::AppExceptionHandler(ScreenCapture& screen, ErrorMessageBox& messageBox)
    : m_screen(screen)
    , m_messageBox(messageBox)
{
}

void AppExceptionHandler::AppException(
    const std::exception_ptr& error, const std::optional<std::string>& activeWindowText) noexcept
{
    ErrorInfo info;
    try {
        info = describeException(error);
    } catch (...) {
        info = ErrorInfo{ErrorKind::Other, "Exception", ""};
    }
    AppException(info, activeWindowText);
}

void AppExceptionHandler::AppException(
    const ErrorInfo& error, const std::optional<std::string>& activeWindowText) noexcept
{
    ErrorLineResult line;
    try {
        line = appendErrorLine(logFilePath(), captionPart(activeWindowText), error.className, error.message);
    } catch (...) {
        // The log file is what failed, so there is nowhere to record it; the line is
        // uncounted and the message box below still tells the operator.
    }
    // Without a number from the log, a picture would only replace an older one.
    if (line.counted)
        savePicture(line.number);
    try {
        m_messageBox.show(chooseErrorMessage(error));
    } catch (...) {
        // Nothing is left to tell the operator with; the event loop goes on.
    }
}

void AppExceptionHandler::savePicture(int number) noexcept
{
    try {
        auto jpeg = m_screen.captureJpeg(kPictureQuality);
        if (jpeg)
            platform::fs::replaceFileContents(errorPicturePath(number), *jpeg, platform::fs::Flush::File);
    } catch (...) {
        // The picture only goes with the error line already written; without it the
        // line still stands, and the handler itself must not fail.
    }
}

} // namespace tavrin
