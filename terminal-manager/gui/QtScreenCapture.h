#pragma once

// The whole primary screen at its full pixel size, as JPEG through Qt's image
// plugins. Nothing when there is no screen or no JPEG writer.

#include "terminal-manager/app/ScreenCapture.h"

namespace tavrin::gui {

class QtScreenCapture final : public ScreenCapture {
public:
    std::optional<std::string> captureJpeg(int quality) override;
};

} // namespace tavrin::gui
