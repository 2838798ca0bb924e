#pragma once

// The screen-picture seam of the error handler: the GUI captures the whole primary
// screen at its full pixel size and hands back the picture as JPEG bytes; the
// core writes the file. Tests put a fake here.

#include <optional>
#include <string>

namespace tavrin {

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // The screen as a JPEG file image at `quality` (1 = smallest .. 100 = best);
    // nothing when no picture could be taken.
    virtual std::optional<std::string> captureJpeg(int quality) = 0;
};

} // namespace tavrin
