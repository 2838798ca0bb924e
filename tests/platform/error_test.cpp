// The failure vocabulary of the device layers: errno to kind, the composed texts,
// and the kinds real opens report.

#include "platform/error/Error.h"
#include "platform/serial/TermiosPort.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

using platform::error::Error;
using platform::error::Kind;

TEST(ErrorVocabulary, ErrnoBecomesAKind)
{
    const struct {
        int errorNumber;
        Kind kind;
    } cases[] = {
        {0, Kind::None},
        {ENOENT, Kind::NotFound},
        {ENXIO, Kind::NotFound},
        {EBUSY, Kind::InUse},
        {EWOULDBLOCK, Kind::InUse},
        {EACCES, Kind::Permission},
        {EPERM, Kind::Permission},
        {ENOTTY, Kind::NotSerialLine},
        {EIO, Kind::HungUp},
        {ETIMEDOUT, Kind::TimedOut},
        {ENOSPC, Kind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::error::kindFromErrno(c.errorNumber), c.kind) << c.errorNumber;
}

TEST(ErrorVocabulary, TextsAreComposedFromKindActionSubjectAndSystemError)
{
    const struct {
        Error error;
        const char* text;
    } cases[] = {
        {Error(), ""},
        {Error(Kind::HungUp, "Com1"), "hang-up on Com1"},
        // A hang-up reads the same whatever step met it, and shows no system text.
        {Error::fromErrno(EIO, "/dev/pts/3", "cannot read"), "hang-up on /dev/pts/3"},
        {Error(Kind::TimedOut, "/dev/pts/3", "write timed out on", ETIMEDOUT), "write timed out on /dev/pts/3"},
        {Error(Kind::SettingsRefused, "Com2"), "line settings refused by Com2"},
        {Error(Kind::NotFound, "Com9", "not a port name:"), "not a port name: Com9"},
        {Error::fromErrno(ENOENT, "/dev/ttyS9", "cannot open"), "cannot open /dev/ttyS9: No such file or directory"},
        // errno 0 behind a failure still makes a failure.
        {Error::fromErrno(0, "/run/e", "cannot write"), "cannot write /run/e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(Error::fromErrno(0, "x", "y").kind(), Kind::Other);
    EXPECT_EQ(Error::fromErrno(EACCES, "x", "y").osError(), EACCES);
}

TEST(ErrorVocabulary, RealOpensReportTheirKindAndKeepTheSystemError)
{
    testsupport::TempFolder folder;
    Error error;
    EXPECT_FALSE(platform::serial::TermiosPort::open(folder / "missing", &error));
    EXPECT_EQ(error.kind(), Kind::NotFound);
    EXPECT_EQ(error.osError(), ENOENT);
    EXPECT_NE(error.text().find("cannot open " + (folder / "missing")), std::string::npos) << error.text();

    std::ofstream(folder / "plain") << "not a tty";
    EXPECT_FALSE(platform::serial::TermiosPort::open(folder / "plain", &error));
    EXPECT_EQ(error.kind(), Kind::NotSerialLine);
    EXPECT_EQ(error.osError(), ENOTTY);
}
