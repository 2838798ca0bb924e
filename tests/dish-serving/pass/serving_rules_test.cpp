#include "dish-serving/pass/AnswerTimeout.h"
#include "dish-serving/pass/DishBarcode.h"
#include "dish-serving/pass/SoldOutRules.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(DishBarcodeSplit, CutsTheTrimmedTextByPositionWithoutTestingItsLength)
{
    struct Case {
        const char* text;
        const char* order;
        const char* line;
        const char* dish;
    } cases[] = {
        {"1230510025", "123", "05", "10025"},
        {"  1230510025  ", "123", "05", "10025"}, // blanks at both ends removed
        {"123051002599", "123", "05", "10025"}, // characters after the tenth ignored
        {"12305", "123", "05", ""}, // a short text gives an empty third piece
        {"12", "12", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const DishBarcode barcode = splitDishBarcode(c.text);
        EXPECT_EQ(barcode.orderPiece, c.order) << c.text;
        EXPECT_EQ(barcode.linePiece, c.line) << c.text;
        EXPECT_EQ(barcode.dishPiece, c.dish) << c.text;
    }
}

TEST(DishBarcodeSplit, TwoScansNameTheSameLineWhenTheirPiecesCompareAsTheLookupComparesThem)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"1230510025", "1230510025", true},
        {"  1230510025 ", "1230510025", true}, // blanks at the ends
        {"123051002599", "1230510025", true}, // after the tenth character
        {"12305ab025", "12305AB025", true}, // ASCII letter case
        {"12 05 0025", "12 0500025", false}, // a blank inside is a character
        {"1230510025", "1230510026", false}, // another dish
        {"1230510025", "1230610025", false}, // another line
        {"1240510025", "1230510025", false}, // another order
        {"12305", "1230510025", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameDishBarcode(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(BarcodeChoice, ServesOnlyWhenExactlyOneLineCounts)
{
    const BarcodeCandidate openA{{"A", "005", "CP10025"}, "鱼", true};
    const BarcodeCandidate openB{{"B", "005", "XX10025"}, "虾", true};
    const BarcodeCandidate settledC{{"C", "005", "YY10025"}, "蟹", false};
    const BarcodeCandidate settledD{{"D", "005", "ZZ10025"}, "蚌", false};
    struct Case {
        const char* rule;
        std::vector<BarcodeCandidate> candidates;
        BarcodeMatch match;
        const char* served;
    } cases[] = {
        {"no candidate", {}, BarcodeMatch::None, ""},
        {"one open line", {openA}, BarcodeMatch::One, "A"},
        {"an open line wins over a settled one", {openA, settledC}, BarcodeMatch::One, "A"},
        {"two open lines: neither", {openA, openB}, BarcodeMatch::Several, ""},
        {"a settled line alone", {settledC}, BarcodeMatch::One, "C"},
        {"two settled lines: neither", {settledC, settledD}, BarcodeMatch::Several, ""},
    };
    for (const Case& c : cases) {
        const BarcodeChoice choice = chooseBarcodeLine(c.candidates);
        EXPECT_EQ(choice.match, c.match) << c.rule;
        EXPECT_EQ(choice.line.key.cydh, c.served) << c.rule;
    }
}

TEST(AnswerTimeout, DefaultsToTenSecondsAndRefusesWhatAnIntegerCannotHold)
{
    struct Case {
        std::optional<std::string> value;
        std::optional<int> seconds;
    } cases[] = {
        {std::nullopt, 10}, // no row or null
        {"", 10},
        {"   ", 10},
        {"3", 3},
        {" 3 ", 3},
        {"32767", 32767},
        {"0", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"-5", std::nullopt},
        {"32768", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answerTimeoutSeconds(c.value), c.seconds) << c.value.value_or("<null>");
}

TEST(SoldOutRules, PadsOnlyShortCodesOfDigits)
{
    struct Case {
        const char* typed;
        const char* key;
    } cases[] = {
        {"7", "00007"},
        {"  7 ", "00007"},
        {"1234", "01234"},
        {"12345", "12345"},
        {"123456", "123456"},
        {"ab", "ab"},
        {"1.5", "1.5"},
        {"-3", "-3"},
        {"   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(padDishCode(c.typed), c.key) << c.typed;
}

TEST(SoldOutRules, TakesTheCategoryCodeBetweenTheBrackets)
{
    struct Case {
        const char* item;
        std::optional<std::string> code;
    } cases[] = {
        {"[01] 热菜", "01"},
        {"[ 7 ] 凉菜", "7"},
        {"[A]x", "A"}, // "]" at position 3
        {"[] 空", std::nullopt}, // "]" at position 2
        {"[  ] 空", std::nullopt}, // only blanks between the brackets
        {"", std::nullopt},
        {"热菜", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categoryCodeOf(c.item), c.code) << c.item;
}

TEST(SoldOutRules, ContainsPatternEscapesTheWildcardsOfTheTypedText)
{
    EXPECT_EQ(containsPattern("鱼"), "%鱼%");
    EXPECT_EQ(containsPattern("50%_off\\"), "%50\\%\\_off\\\\%");
}

TEST(SoldOutRules, SaveDiffWritesOnlyWhatChanged)
{
    using Updates = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* rule;
        std::vector<std::string> edited;
        std::vector<std::string> loaded;
        Updates updates;
    } cases[] = {
        {"no change", {"B", "C"}, {"B", "C"}, {}},
        {"order does not matter", {"C", "B"}, {"B", "C"}, {}},
        {"added", {"B", "A"}, {"B"}, {{"A", "1"}}},
        {"removed", {}, {"B"}, {{"B", "0"}}},
        {"added first, removed after", {"A"}, {"B"}, {{"A", "1"}, {"B", "0"}}},
        {"each loaded row pairs with one edited row", {"B", "B"}, {"B"}, {{"B", "1"}}},
    };
    for (const Case& c : cases) {
        Updates got;
        for (const SoldOutUpdate& update : soldOutSaveDiff(c.edited, c.loaded))
            got.emplace_back(update.cpbm, update.gqbz);
        EXPECT_EQ(got, c.updates) << c.rule;
    }
}
