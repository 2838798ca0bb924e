#include "dish-serving/pass/DialogDefinitions.h"

#include "window-platform/core/ListLibrary.h"

namespace quillet {

namespace {

using wp::BandObject;
using wp::ColumnDefinition;
using wp::ColumnType;
using wp::ListDefinition;

std::vector<ColumnDefinition> dishColumns()
{
    std::vector<ColumnDefinition> columns;
    const auto text = [&](const char* name, int width) { columns.push_back({name, ColumnType::Text, width, name}); };
    const auto money = [&](const char* name) { columns.push_back({name, ColumnType::Real, 0, name}); };
    for (const char* name : {"cpbm", "cpbh", "ctbm", "dwbh", "lbbm", "bmbh"})
        text(name, 10);
    text("zwmc", 40);
    text("ywmc", 40);
    for (const char* name : {"kcsl", "cbdj", "xsdj", "xsdj1", "xsdj2", "xsdj3", "zkl", "fwf", "xfe"})
        money(name);
    text("ylcf", 250);
    return columns;
}

const char* const kDishSelect = "SELECT cpbm, cpbh, ctbm, dwbh, lbbm, bmbh, zwmc, ywmc, kcsl, cbdj, xsdj, xsdj1, xsdj2,"
                                " xsdj3, zkl, fwf, xfe, ylcf FROM cy_cpzl";

ListDefinition yesNo()
{
    ListDefinition d;
    d.name = "d_cc_yesno";
    d.columns = {{"a", ColumnType::Text, 10, "a"}};
    d.texts = {{"t_1", "detail", "是", {82, 40, 955, 164}}, {"t_2", "detail", "否", {1125, 40, 955, 164}}};
    return d;
}

ListDefinition soldOut()
{
    ListDefinition d;
    d.name = "d_xt_gqxx";
    d.columns = dishColumns();
    d.select = std::string(kDishSelect) + " WHERE gqbz = '1'";
    d.texts = {{"title_t", "header", "今日沽清菜品", {14, 8, 2139, 84}},
        {"cpbh_t", "header", "编码", {229, 108, 274, 76}}, {"zwmc_t", "header", "名称", {521, 108, 727, 76}},
        {"xsdj_t", "header", "单价", {1266, 108, 343, 76}}, {"bmbh_t", "header", "出品部", {1627, 108, 526, 76}}};
    d.drawnColumns = {{"cpbh", "detail", "", {229, 4, 274, 76}}, {"zwmc", "detail", "", {521, 4, 727, 76}},
        {"xsdj", "detail", "", {1266, 4, 343, 76}}, {"bmbh", "detail", "", {1627, 4, 526, 76}}};
    return d;
}

ListDefinition candidates()
{
    ListDefinition d;
    d.name = "d_xt_cpzl_s";
    d.columns = dishColumns();
    d.select = std::string(kDishSelect) + " ORDER BY ctbm, cpbm";
    d.texts = {{"cpbh_t", "header", "编码", {9, 8, 233, 76}}, {"zwmc_t", "header", "名称", {251, 8, 498, 76}},
        {"t_bzj", "header", "标准价", {759, 8, 338, 76}}, {"t_hyj", "header", "会员价", {1106, 8, 343, 76}},
        {"t_kkj", "header", "计次价", {1458, 8, 357, 76}}, {"t_gsj", "header", "优惠价", {1824, 8, 334, 76}},
        {"lbbm_t", "header", "类别", {2167, 8, 485, 76}}};
    d.drawnColumns = {{"cpbh", "detail", "", {9, 4, 233, 76}}, {"zwmc", "detail", "", {251, 4, 498, 76}},
        {"xsdj", "detail", "", {759, 4, 338, 76}}, {"xsdj1", "detail", "", {1106, 4, 343, 76}},
        {"xsdj2", "detail", "", {1458, 4, 357, 76}}, {"xsdj3", "detail", "", {1824, 4, 334, 76}},
        {"lbbm", "detail", "", {2167, 4, 485, 76}}};
    return d;
}

ListDefinition departments()
{
    ListDefinition d;
    d.name = "d_xt_cpbm";
    d.columns = {{"ctbm", ColumnType::Text, 2, "ctbm"}, {"bmbh", ColumnType::Text, 2, "bmbh"},
        {"bmbm", ColumnType::Text, 10, "bmbm"}, {"bmmc", ColumnType::Text, 16, "bmmc"}};
    d.select = "SELECT ctbm, bmbh, bmbm, bmmc FROM cy_bmmc ORDER BY ctbm, bmbh";
    d.texts = {{"bmbh_t", "header", "编码", {9, 4, 329, 76}}, {"bmmc_t", "header", "核算部门", {357, 4, 1070, 76}}};
    return d;
}

} // namespace

void registerDialogDefinitions()
{
    for (ListDefinition definition : {yesNo(), soldOut(), candidates(), departments()})
        wp::ListLibrary::add(std::move(definition));
}

} // namespace quillet
