// The printer of each table category in the settings file: the keys, the lookup of
// a stored name among the installed printers, and what saving writes.

#include "platform/text/Gbk.h"
#include "terminal-manager/app/PrinterChoices.h"
#include "terminal-manager/app/SettingsText.h"
#include "terminal-manager/app/Tmystream.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tavrin;
using platform::text::utf8ToGbk;
using testsupport::readFile;

namespace {

const std::vector<std::string> kPrinters = {"HP", "EPSON"};

std::vector<PrinterCategory> categories() { return {{"1", utf8ToGbk("大厅")}, {"2", utf8ToGbk("包房")}}; }

} // namespace

TEST(PrinterChoices, KeyIsNumberNameKindAndPrinterRunTogether)
{
    EXPECT_EQ(PrinterKey({"1", utf8ToGbk("大厅")}, ""), utf8ToGbk("1大厅打印机"));
    EXPECT_EQ(PrinterKey({"1", utf8ToGbk("大厅")}, utf8ToGbk("留台单")), utf8ToGbk("1大厅留台单打印机"));
    // Kept as it always was: two categories can share a key.
    EXPECT_EQ(PrinterKey({"1", utf8ToGbk("1号厅")}, ""), PrinterKey({"11", utf8ToGbk("号厅")}, ""));
}

TEST(PrinterChoices, StoredNameFindsItsPrinterWithoutRegardToCase)
{
    struct Case {
        const char* rule;
        std::vector<std::string> printers;
        std::string stored;
        int index;
    } cases[] = {
        {"exact", kPrinters, "EPSON", 1},
        {"other case", kPrinters, "epson", 1},
        {"gone printer: the first", kPrinters, "Canon", 0},
        {"nothing stored: the first", kPrinters, "", 0},
        // Two double-byte characters whose trail bytes are 'G' and 'g': folding those
        // would make them one name.
        {"a trail byte is no letter", {"\x81\x47", "\x81\x67"}, "\x81\x67", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrinterIndex(c.printers, c.stored), c.index) << c.rule;
}

TEST(PrinterChoices, NoFileGivesTheFirstPrinterAndSavingCreatesIt)
{
    testsupport::TempFolder folder;
    const std::string path = folder.path() + "/tavrin.dat";

    std::vector<int> choices = LoadPrinterChoices(path, categories(), "", kPrinters);
    EXPECT_EQ(choices, (std::vector<int>{0, 0}));

    SavePrinterChoices(path, categories(), "", kPrinters, choices);
    EXPECT_EQ(negateBytes(readFile(path)), utf8ToGbk("[1大厅打印机] ==HP\r\n[2包房打印机] ==HP\r\n"));
}

TEST(PrinterChoices, StoredNamesAreReadBackAndEveryRowIsRewritten)
{
    testsupport::TempFolder folder;
    const std::string path = folder.path() + "/tavrin.dat";
    {
        Tmystream file(path, Tmystream::Mode::ReadWrite);
        file.WriteSetting(utf8ToGbk("通讯端口"), "Com1");
        file.WriteSetting(utf8ToGbk("1大厅打印机"), "epson");
        file.WriteSetting(utf8ToGbk("2包房打印机"), "Gone");
    }
    std::vector<int> choices = LoadPrinterChoices(path, categories(), "", kPrinters);
    EXPECT_EQ(choices, (std::vector<int>{1, 0}));

    SavePrinterChoices(path, categories(), "", kPrinters, choices);
    EXPECT_EQ(
        negateBytes(readFile(path)), utf8ToGbk("[通讯端口] ==Com1\r\n[1大厅打印机] ==EPSON\r\n[2包房打印机] ==HP\r\n"));
}
