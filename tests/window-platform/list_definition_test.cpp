#include "window-platform/core/ListDefinition.h"

#include <gtest/gtest.h>

using wp::ColumnType;
using wp::ListDefinition;

namespace {

ListDefinition sample()
{
    ListDefinition d;
    d.name = "d_cc_cpmx_l";
    d.columns = {{"cydh", ColumnType::Text, 20, "cydh"}, {"xh", ColumnType::Integer, 0, "xh"},
        {"xssl", ColumnType::Real, 0, "xssl"}};
    d.select = "SELECT cydh, xh, xssl FROM cy_cpxf WHERE cydh = :p_dh AND bz <> \"x\"";
    d.arguments = {"p_dh"};
    d.sort = "cydh A, xh A";
    d.texts = {{"cydh_t", "header", "单号 \"甲\" ~", {9, 8, 300, 64}}};
    d.drawnColumns = {{"cydh", "detail", "", {9, 4, 300, 76}}};
    return d;
}

} // namespace

TEST(ListDefinition, SyntaxMakesTheSameDefinitionAgain)
{
    const ListDefinition original = sample();
    std::string error;
    const auto again = ListDefinition::fromSyntax(original.syntax(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->name, original.name);
    ASSERT_EQ(again->columns.size(), 3u);
    EXPECT_EQ(again->columns[0].width, 20);
    EXPECT_EQ(again->columns[1].type, ColumnType::Integer);
    EXPECT_EQ(again->columns[2].type, ColumnType::Real);
    EXPECT_EQ(again->select, original.select);
    EXPECT_EQ(again->arguments, original.arguments);
    EXPECT_EQ(again->sort, original.sort);
    ASSERT_EQ(again->texts.size(), 1u);
    EXPECT_EQ(again->texts[0].text, original.texts[0].text);
    EXPECT_EQ(again->texts[0].geometry, original.texts[0].geometry);
    EXPECT_EQ(again->drawnColumns[0].geometry, original.drawnColumns[0].geometry);
    EXPECT_EQ(again->columnNumber("XSSL"), 3);
    EXPECT_EQ(again->columnNumber("nosuch"), 0);
}

TEST(ListDefinition, LabelsStandAsTextAttributesInTheSyntax)
{
    EXPECT_NE(sample().syntax().find("text=\"单号 ~\"甲~\" ~~\""), std::string::npos);
}

TEST(ListDefinition, MalformedSyntaxIsRefusedWithAnError)
{
    for (const char* broken : {"table(column=(type=char(10) name=a", "text(text=\"open", "datawindow(name=\"x\")"}) {
        std::string error;
        EXPECT_FALSE(ListDefinition::fromSyntax(broken, error)) << broken;
        EXPECT_FALSE(error.empty()) << broken;
    }
}
