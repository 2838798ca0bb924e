#include "window-platform/core/Decimal.h"
#include "window-platform/core/Expression.h"
#include "window-platform/core/ListDefinition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

using wp::Alignment;
using wp::ColumnType;
using wp::ListDefinition;

namespace {

ListDefinition rich()
{
    ListDefinition d;
    d.name = "d_rich";
    wp::ColumnDefinition code;
    code.name = "zzbz";
    code.width = 1;
    code.dbName = "zzbz";
    code.codeTable = {{"已出品", "1"}, {" ", "0"}, {"~\"引号\"", "9"}};
    wp::ColumnDefinition room;
    room.name = "th";
    room.dropDown = {"d_rooms", "th", "mc"};
    wp::ColumnDefinition amount;
    amount.name = "xsdj";
    amount.type = ColumnType::Decimal;
    amount.scale = 2;
    wp::ColumnDefinition empty; // no name, no width: both must come back as they were
    d.columns = {code, room, amount, empty};
    d.headerHeight = 0;
    d.detailHeight = 104;
    d.footerHeight = 4;
    wp::BandObject header;
    header.band = "header";
    header.name = "t_bzj";
    header.text = "标准价";
    header.heads = "xsdj";
    header.geometry = {759, 8, 338, 76};
    wp::BandObject answer;
    answer.band = "detail";
    answer.name = "t_1";
    answer.text = "是";
    answer.alignment = Alignment::Center;
    d.texts = {header, answer};
    wp::BandObject computed;
    computed.band = "detail";
    computed.name = "c_yq";
    computed.expression = "request_text";
    computed.alignment = Alignment::Right;
    d.computed = {computed};
    return d;
}

} // namespace

TEST(ListFeatures, CodeTablesDropDownsComputedObjectsAndBandsSurviveTheSyntax)
{
    const ListDefinition original = rich();
    std::string error;
    const auto again = ListDefinition::fromSyntax(original.syntax(), error);
    ASSERT_TRUE(again) << error << "\n" << original.syntax();
    EXPECT_TRUE(*again == original) << original.syntax() << "\n---\n" << again->syntax();
    EXPECT_EQ(again->headerOf("xsdj")->name, "t_bzj");
    EXPECT_EQ(again->headerOf("th"), nullptr);
}

// Whatever definition the reader accepts, writing it and reading it back gives it again.
TEST(ListFeatures, EveryAcceptedDefinitionIsAFixedPointOfItsSyntax)
{
    const char* pieces[] = {"table(", "column=(", "type=", "char(10)", "char", "decimal(12,2)", "long", "number",
        "name=", "dbname=", "\"\"", "\"a b\"", "\"~\"q\"", "ZZ", "values=(", "\"x\" \"1\"", "dddw.name=", "\"d\"",
        "dddw.data=", "\"K\"", ")", " ", "text(", "band=", "detail", "header", "heads=", "x=", "\"12\"",
        "width=", "\"0\"", "compute(", "expression=", "\"f\"", "header(", "height=", "\"-3\"", "alignment=", "\"2\"",
        "retrieve=", "\"SELECT 1\"", "arguments=(", "sort=", "\"a A\"", "datawindow(", "release 9;", "column(", ",",
        "=", "\"", "~"};
    std::mt19937 random(20261216);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string syntax = "table(column=(name=a) ";
        const int count = static_cast<int>(random() % 14);
        for (int i = 0; i < count; ++i)
            syntax += pieces[random() % std::size(pieces)];
        if (random() % 2)
            syntax += ")";
        std::string error;
        const auto first = ListDefinition::fromSyntax(syntax, error);
        if (!first)
            continue;
        ++accepted;
        const auto second = ListDefinition::fromSyntax(first->syntax(), error);
        ASSERT_TRUE(second) << syntax << "\n" << first->syntax() << "\n" << error;
        ASSERT_TRUE(*second == *first) << syntax << "\n" << first->syntax() << "\n---\n" << second->syntax();
    }
    EXPECT_GT(accepted, 100);
}

TEST(ListFeatures, WholeNumbersThatOverflowGiveZero)
{
    const auto value = [](std::string_view text, wp::Value column) {
        const auto expression = wp::Expression::parse(text);
        EXPECT_TRUE(expression) << text;
        return expression->evaluate([&](std::string_view) -> std::optional<wp::Value> { return column; });
    };
    const long long max = std::numeric_limits<std::int64_t>::max();
    const long long min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(value("n + 1", wp::Value(max)), wp::Value(0));
    EXPECT_EQ(value("n - 1", wp::Value(min)), wp::Value(0));
    EXPECT_EQ(value("-n", wp::Value(min)), wp::Value(0));
    EXPECT_EQ(value("n + 1", wp::Value(41)), wp::Value(42));
    EXPECT_EQ(value("-n", wp::Value(max)), wp::Value(-max));
}

TEST(ListFeatures, DecimalsFromTheDatabaseKeepTheirPlaces)
{
    struct Case {
        double real;
        int places;
        const char* text;
    };
    const Case cases[] = {{12.1, 2, "12.10"}, {0.125, 2, "0.13"}, {-0.125, 2, "-0.13"}, {1.005, 2, "1.01"},
        {-1, 2, "-1.00"}, {38, 0, "38"}, {2.675, 2, "2.68"}, {1e300, 2, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(wp::Decimal::fromReal(c.real, c.places).toString(), c.text) << c.real;
    EXPECT_EQ(wp::Decimal::fromText(" 12.345 ", 2).toString(), "12.35");
    EXPECT_EQ(wp::Decimal::fromText("1e2", 2).toString(), "100.00");
    EXPECT_FALSE(wp::Decimal::fromText("abc", 2).isValid());
    EXPECT_EQ(wp::Value(wp::Decimal::fromReal(12.1, 2)).toText(), "12.10");
    EXPECT_DOUBLE_EQ(wp::Value(wp::Decimal::fromReal(12.1, 2)).toReal(), 12.1);
}
