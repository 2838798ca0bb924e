#include "terminal-manager/gui/QtScreenCapture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <optional>
#include <string>

// The screen picture of an error, through Qt's own JPEG writer. A test program of its
// own, linking nothing but the GUI library: LeakSanitizer's look at the dynamic TLS of
// the image plugin Qt loads fails on some test programs that link Qt's test library too.
TEST(QtScreenCaptureTest, TheScreenComesBackAsAJpegFile)
{
    int argc = 1;
    char name[] = "qt_screen_capture_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::optional<std::string> picture = tavrin::gui::QtScreenCapture().captureJpeg(20);
    ASSERT_TRUE(picture);
    ASSERT_GT(picture->size(), 4u);
    EXPECT_EQ(picture->substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(picture->substr(picture->size() - 2), "\xFF\xD9");
}
