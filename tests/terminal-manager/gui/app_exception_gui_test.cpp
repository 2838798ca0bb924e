#include "platform/text/Gbk.h"
#include "terminal-manager/app/AppExceptionHandler.h"
#include "terminal-manager/app/ScreenCapture.h"
#include "terminal-manager/gui/ServiceErrorMessageBox.h"
#include "terminal-manager/gui/ServiceMessageSink.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/link/ProgramLocation.h"

#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/gui/GuiFakes.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace tavrin;
using namespace tavrin::gui;
using namespace guitest;
namespace fs = std::filesystem;

namespace {

class FakeScreen final : public ScreenCapture {
public:
    std::optional<std::string> captureJpeg(int quality) override
    {
        quality_ = quality;
        return std::string("\xFF\xD8\xFF\xD9", 4);
    }
    int quality_ = 0;
};

class Thrower final : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::out_of_range("index 3");
        return QObject::event(e);
    }
};

} // namespace

TEST(TavrinApplicationTest, ErrorEscapingAnEventHandlerIsLoggedShownAndTheLoopGoesOn)
{
    testsupport::TempFolder folder;
    setProgramPath(folder / "tavrin");
    int argc = 1;
    char name[] = "tavrin";
    char* argv[] = {name, nullptr};
    {
        TavrinApplication app(argc, argv);
        RecordingBoxes boxes;
        ServiceErrorMessageBox errorBox(boxes);
        FakeScreen screen;
        AppExceptionHandler handler(screen, errorBox);
        app.setExceptionHandler(&handler);
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        bool after = false;
        QTimer::singleShot(0, [&] {
            after = true;
            app.quit();
        });
        app.exec();
        EXPECT_TRUE(after);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, platform::text::utf8ToGbk("数组的下标越界!"));
        EXPECT_EQ(screen.quality_, 20);
        EXPECT_TRUE(fs::exists(folder / "tavrin1.JPG"));
        EXPECT_NE(testsupport::readFile(folder / "tavrin.txt").find("index 3"), std::string::npos);
    }
    setProgramPath("");
}

TEST(ServiceMessageSinkTest, AMessageFromAWorkerThreadIsShownOnTheMainThreadWithoutWaiting)
{
    ensureApplication();
    RecordingBoxes boxes;
    QObject context;
    tavrin::gui::ServiceMessageSink sink(boxes, context, "Tavrin");
    std::thread worker([&] {
        sink.messageBox("text", "title");
        sink.showMessage("plain");
    });
    worker.join();
    EXPECT_TRUE(boxes.shown.empty()); // the worker did not wait for the operator
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].caption, "title");
    EXPECT_EQ(boxes.shown[1].caption, "Tavrin");
    EXPECT_EQ(boxes.shown[1].text, "plain");
}
