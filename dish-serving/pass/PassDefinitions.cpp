#include "dish-serving/pass/PassDefinitions.h"

#include "dish-serving/pass/PassRules.h"

#include "window-platform/core/ListLibrary.h"
#include "window-platform/data/DataStore.h"

#include <optional>
#include <string>

namespace quillet {

namespace {

using wp::Alignment;
using wp::BandObject;
using wp::ColumnDefinition;
using wp::ColumnType;
using wp::ListDefinition;
using wp::Presentation;
using wp::Weight;

constexpr long kSilver = 12632256;
constexpr long kPaleGreen = 12639424;
constexpr long kWhite = 16777215;
constexpr long kRed = 255;
constexpr long kNavy = 8388608;
constexpr long kBlue = 16711680;
constexpr long kDarkRed = 128;
constexpr long kWindowBackground = 1073741824; // the system's window colour

struct Column {
    const char* name;
    int width; // text width; -1 for an amount of two places, -2 for a whole amount
};

constexpr int kAmount = -1;
constexpr int kWhole = -2;

ColumnDefinition columnOf(const Column& c)
{
    ColumnDefinition column;
    column.name = c.name;
    column.dbName = c.name;
    if (c.width < 0) {
        column.type = ColumnType::Decimal;
        column.scale = c.width == kAmount ? 2 : 0;
    } else {
        column.width = c.width;
    }
    return column;
}

const std::vector<Column> kOrderColumns = {{"cydh", 18}, {"hyh", 10}, {"th", 10}, {"ctbm", 10}, {"fwyh", 10},
    {"fh", 10}, {"rzdh", 18}, {"bcbh", 10}, {"jzdh", 18}, {"rq", 8}, {"sj", 8}, {"mc", 30}, {"rs", kWhole},
    {"zdxf", kAmount}, {"cbje", kAmount}, {"xfje", kAmount}, {"sjje", kAmount}, {"zkje", kAmount}, {"dzje", kAmount},
    {"yhl", kAmount}, {"yhje", kAmount}, {"fwf", kAmount}, {"fwfje", kAmount}, {"zzje", kAmount}, {"ysje", kAmount},
    {"ssje", kAmount}, {"jzrq", 8}, {"jzsj", 8}, {"jzbz", 1}, {"jsfs", 10}, {"skjh", 2}, {"skyh", 4}, {"skyxm", 20},
    {"fwyxm", 20}, {"gkxm", 20}, {"gsmc", 40}, {"tdh", 10}, {"zh", 18}, {"bz", 150}};

const std::vector<Column> kLineColumns = {{"cydh", 18}, {"cpbm", 10}, {"cpbh", 10}, {"dwbh", 10}, {"lbbm", 10},
    {"ctbm", 10}, {"bmbh", 10}, {"xh", 3}, {"zwmc", 40}, {"ywmc", 40}, {"xssl", kAmount}, {"xssl1", kAmount},
    {"xssl2", kAmount}, {"chsl", kAmount}, {"cbdj", kAmount}, {"xsdj", kAmount}, {"xsdj1", kAmount}, {"xsdj2", kAmount},
    {"xsje", kAmount}, {"zkl", kAmount}, {"zkje", kAmount}, {"fwf", kAmount}, {"fwje", kAmount}, {"xfe", kAmount},
    {"xfje", kAmount}, {"rq", 8}, {"sj", 8}, {"fwyh", 10}, {"fwyxm", 20}, {"jsbh", 10}, {"jsxm", 20}, {"jsrq", 20},
    {"ysdh", 20}, {"ddfs", 10}, {"jssj", 10}, {"th", 10}, {"zzbz", 1}, {"dybz", 1}, {"dyjh", 10}, {"chrq", 8},
    {"chsj", 8}, {"chr", 8}, {"hsbm", 10}, {"hsmc", 20}, {"bz", 60}};

const std::vector<Column> kRoomColumns = {{"ctbm", 2}, {"th", 10}, {"fh", 10}, {"mc", 30}, {"lb", 20}, {"bfbm", 10},
    {"xsbz", 10}, {"zt00", 2}, {"zdxf", kAmount}, {"dqxf", kAmount}, {"ysje", kAmount}, {"ydrq", 10}, {"ydsj", 10},
    {"ddrq", 10}, {"ddsj", 10}, {"ddbz", 10}, {"yddw", 60}, {"lxdh", 30}, {"lxr", 20}, {"fwy", 20}, {"cpfs", 10},
    {"psfs", 10}, {"czrq", 10}, {"czsj", 10}, {"czy", 20}, {"bz", 250}};

const std::vector<Column> kDishColumns
    = {{"cpbm", 10}, {"cpbh", 10}, {"ctbm", 10}, {"dwbh", 10}, {"lbbm", 10}, {"bmbh", 10}, {"zwmc", 40}, {"ywmc", 40},
        {"kcsl", kAmount}, {"cbdj", kAmount}, {"xsdj", kAmount}, {"xsdj1", kAmount}, {"xsdj2", kAmount},
        {"xsdj3", kAmount}, {"zkl", kAmount}, {"fwf", kAmount}, {"xfe", kAmount}, {"ylcf", 250}};

const std::vector<Column> kDepartmentColumns = {{"ctbm", 2}, {"bmbh", 2}, {"bmbm", 10}, {"bmmc", 16}};

const std::vector<Column> kCodeColumns = {{"lb", 10}, {"xm", 20}, {"bm", 10}, {"mc", 60}, {"sm", 30}, {"jb", 10},
    {"czrq", 10}, {"czsj", 10}, {"czy", 20}, {"bz", 60}};

std::string columnList(const std::vector<Column>& columns, const char* prefix = "")
{
    std::string list;
    for (const Column& c : columns)
        list += (list.empty() ? "" : ", ") + std::string(prefix) + c.name;
    return list;
}

ListDefinition make(const char* name, const std::vector<Column>& columns, std::string select, std::string sort)
{
    ListDefinition d;
    d.name = name;
    for (const Column& c : columns)
        d.columns.push_back(columnOf(c));
    d.select = std::move(select);
    d.sort = std::move(sort);
    return d;
}

ColumnDefinition& column(ListDefinition& d, std::string_view name)
{
    return d.columns[static_cast<std::size_t>(d.columnNumber(name) - 1)];
}

// A header text over an object, and the object itself in the detail band at the same place.
struct Drawn {
    const char* header;
    const char* object;
    int x;
    int width;
    Alignment alignment;
    const char* computed = nullptr; // the row function of a computed object
};

void draw(ListDefinition& d, const std::vector<Drawn>& objects, int headerY, int headerHeight, int detailHeight)
{
    for (const Drawn& o : objects) {
        BandObject header;
        header.band = "header";
        header.name = std::string(o.object) + "_t";
        header.text = o.header;
        header.geometry = {o.x, headerY, o.width, headerHeight - headerY - 4};
        header.heads = o.object;
        header.alignment = Alignment::Center;
        d.texts.push_back(header);
        BandObject object;
        object.band = "detail";
        object.name = o.object;
        object.geometry = {o.x, 4, o.width, detailHeight - 8};
        object.alignment = o.alignment;
        if (o.computed) {
            object.expression = o.computed;
            d.computed.push_back(object);
        } else {
            d.drawnColumns.push_back(object);
        }
    }
}

void bands(ListDefinition& d, int header, int detail, int footer = -1)
{
    d.headerHeight = header;
    d.detailHeight = detail;
    d.footerHeight = footer;
}

// How a list is drawn and the colour behind its objects.
void presented(ListDefinition& d, Presentation presentation, std::optional<long> background)
{
    d.presentation = presentation;
    d.background = background;
}

// The sizes of a list's header texts and of its detail objects (0: the list's own font),
// and the background of the detail objects where the list gives them one.
void fonts(ListDefinition& d, int headerPoints, int detailPoints, std::optional<long> detailBackground = {})
{
    for (BandObject& text : d.texts) {
        if (text.band == "header")
            text.fontPoints = headerPoints;
    }
    for (auto* objects : {&d.drawnColumns, &d.computed}) {
        for (BandObject& object : *objects) {
            object.fontPoints = detailPoints;
            object.background = detailBackground;
        }
    }
}

BandObject& detailObject(ListDefinition& d, std::string_view name)
{
    for (auto* objects : {&d.drawnColumns, &d.computed}) {
        for (BandObject& object : *objects) {
            if (object.name == name)
                return object;
        }
    }
    return d.drawnColumns.front();
}

void bold(ListDefinition& d, std::initializer_list<const char*> objects)
{
    for (const char* name : objects)
        detailObject(d, name).weight = Weight::Bold;
}

void coloured(ListDefinition& d, std::initializer_list<std::pair<const char*, long>> objects)
{
    for (const auto& [name, colour] : objects)
        detailObject(d, name).textColour = colour;
}

const std::vector<wp::CodeEntry> kServedCodes = {{"已出品", "1"}, {" ", "0"}};

ListDefinition roomList()
{
    ListDefinition d = make("d_cc_bfmc_l", kRoomColumns,
        "SELECT " + columnList(kRoomColumns) + " FROM cy_bfmc ORDER BY ctbm, th", "ctbm A, th A");
    column(d, "xsbz").codeTable = {{" ", " "}, {"不显示", "不显示"}};
    bands(d, 92, 88);
    draw(d,
        {{"编号", "bfbm", 9, 315, Alignment::Center}, {"房号", "th", 343, 325, Alignment::Center},
            {"名称", "mc", 686, 754, Alignment::Left}, {"最低消费", "zdxf", 1458, 434, Alignment::Center},
            {"当前状态", "zt00", 1911, 407, Alignment::Center}},
        8, 92, 88);
    presented(d, Presentation::FreeForm, kSilver);
    fonts(d, 12, 11, kWhite);
    bold(d, {"th", "zdxf"});
    return d;
}

ListDefinition roomMap()
{
    ListDefinition d;
    d.name = "d_cc_drft";
    for (char letter : {'f', 'z', 'm'}) {
        for (int cell = 1; cell <= 30; ++cell) {
            ColumnDefinition c;
            c.name = std::string(1, letter) + (cell < 10 ? "0" : "") + std::to_string(cell);
            c.width = letter == 'm' ? 40 : 10;
            d.columns.push_back(c);
        }
    }
    ColumnDefinition key;
    key.name = "lch";
    key.width = 20;
    d.columns.push_back(key);
    bands(d, 0, 152);
    const int xs[] = {14, 279, 544, 809, 1074, 1339, 1605, 1870, 2135, 2400};
    for (int cell = 1; cell <= 10; ++cell) {
        BandObject object;
        object.band = "detail";
        object.name = std::string("m") + (cell < 10 ? "0" : "") + std::to_string(cell);
        object.geometry = {xs[cell - 1], 8, 247, 136};
        object.alignment = Alignment::Center;
        object.fontPoints = 9;
        object.weight = Weight::Bold;
        object.background = kPaleGreen;
        d.drawnColumns.push_back(object);
    }
    presented(d, Presentation::FreeForm, kWindowBackground);
    return d;
}

ListDefinition openDishLines()
{
    ListDefinition d = make("d_cc_cpxf_l", kLineColumns, {}, "zzbz A, rq A, sj A");
    std::vector<Column> own(kLineColumns.begin(), kLineColumns.end() - 1);
    // The dish's pass flag is tested with EXISTS: a join would list a line twice when two
    // restaurants share the dish code, and COALESCE would drop the text collation under
    // which a blank flag counts as empty.
    d.select = "SELECT " + columnList(own, "l.") + ", o.bz FROM cy_cpxf l JOIN cy_ctxf o ON o.cydh = l.cydh"
        + " WHERE (o.jzbz = '0' OR o.jzbz = '6') AND EXISTS (SELECT 1 FROM cy_cpzl d WHERE d.cpbm = l.cpbm"
        + " AND (d.dymc = '1' OR d.dymc = '' OR d.dymc IS NULL)) ORDER BY l.cydh, l.xh, l.cpbm";
    column(d, "zzbz").codeTable = kServedCodes;
    column(d, "dybz").codeTable = {{"已打印", "1"}, {"重印", "2"}, {" ", "0"}};
    column(d, "th").dropDown = {"d_cc_bfmc_l", "th", "mc"};
    bands(d, 76, 104);
    draw(d,
        {{"状态", "zzbz", 9, 215, Alignment::Center}, {"时间", "sj", 233, 265, Alignment::Center},
            {"台号", "th", 507, 265, Alignment::Center}, {"出品部", "hsmc", 782, 334, Alignment::Center},
            {"名称", "zwmc", 1125, 599, Alignment::Left}, {"数量", "xssl", 1733, 233, Alignment::Right},
            {"要求", "c_yq", 1975, 709, Alignment::Left, "pass_request_text"},
            {"单价", "xsdj", 2693, 411, Alignment::Right}, {"金额", "xsje", 3113, 421, Alignment::Right},
            {"单号", "c_dh", 3543, 480, Alignment::Center, "pass_order_number"},
            {"编码", "cpbm", 4032, 338, Alignment::Center}, {"序号", "xh", 4379, 197, Alignment::Center},
            {"服务员", "fwyxm", 4585, 283, Alignment::Center}},
        4, 76, 104);
    fonts(d, 10, 0);
    bold(d, {"zwmc", "xssl", "c_yq"});
    coloured(d, {{"c_yq", kBlue}});
    return d;
}

ListDefinition orderLines()
{
    ListDefinition d = make("d_cc_cpmx_l", kLineColumns,
        "SELECT " + columnList(kLineColumns) + " FROM cy_cpxf WHERE cydh = :p_dh ORDER BY cydh, xh, cpbm",
        "cydh A, xh A");
    d.arguments = {"p_dh"};
    column(d, "zzbz").codeTable = kServedCodes;
    column(d, "dybz").codeTable = {{"已打印", "1"}, {" ", "0"}};
    column(d, "dyjh").dropDown = {"d_xt_dyj", "bm", "mc"};
    bands(d, 80, 104);
    draw(d,
        {{"序号", "xh", 9, 160, Alignment::Center}, {"编码", "cpbm", 178, 270, Alignment::Left},
            {"名称", "zwmc", 457, 576, Alignment::Left}, {"数量", "xssl", 1042, 178, Alignment::Right},
            {"要求", "c_yq", 1230, 667, Alignment::Left, "pass_request_text"},
            {"单价", "xsdj", 1906, 288, Alignment::Right}, {"金额", "xsje", 2203, 302, Alignment::Right},
            {"出品部", "hsmc", 2514, 425, Alignment::Left}, {"出品状态", "zzbz", 2949, 247, Alignment::Center},
            {"服务员", "fwyxm", 3205, 297, Alignment::Center}, {"时间", "sj", 3511, 338, Alignment::Center},
            {"打印机", "dyjh", 3858, 325, Alignment::Left}, {"打印标志", "dybz", 4192, 297, Alignment::Center}},
        4, 80, 104);
    fonts(d, 10, 0);
    bold(d, {"zwmc", "xssl", "c_yq"});
    coloured(d, {{"xssl", kNavy}, {"c_yq", kBlue}, {"zzbz", kRed}, {"dybz", kRed}});
    return d;
}

ListDefinition openOrders()
{
    ListDefinition d = make("d_cc_ctxf_l", kOrderColumns,
        "SELECT " + columnList(kOrderColumns) + " FROM cy_ctxf WHERE jzbz = '0' OR jzbz = '6' ORDER BY cydh",
        "rq A, sj A, th A");
    column(d, "jzbz").codeTable = {{"待结帐", "0"}, {"已转帐", "6"}, {"已签单", "7"}, {"已结帐", "8"}, {"已撤单", "9"}};
    bands(d, 92, 88, 92);
    draw(d,
        {{"台号", "th", 9, 206, Alignment::Center}, {"名称", "mc", 233, 325, Alignment::Left},
            {"时间", "sj", 571, 315, Alignment::Center}, {"台位要求", "jsfs", 910, 475, Alignment::Left},
            {"详细信息", "bz", 1403, 864, Alignment::Left}, {"服务员", "fwyxm", 2281, 302, Alignment::Center},
            {"单号", "c_cydh", 2601, 699, Alignment::Center, "pass_order"}},
        8, 92, 88);
    BandObject total;
    total.band = "footer";
    total.name = "t_hj";
    total.text = "合计";
    total.geometry = {9, 8, 549, 76};
    total.fontPoints = 11;
    total.background = kWhite;
    d.texts.push_back(total);
    presented(d, Presentation::FreeForm, kSilver);
    fonts(d, 12, 11, kWhite);
    bold(d, {"th", "bz"});
    coloured(d, {{"th", kNavy}});
    return d;
}

ListDefinition soldOut(const char* name, const char* departments, int titleWidth, int departmentWidth)
{
    ListDefinition d = make(name, kDishColumns,
        "SELECT " + columnList(kDishColumns) + " FROM cy_cpzl WHERE gqbz = '1' ORDER BY ctbm, cpbm", "");
    column(d, "bmbh").dropDown = {departments, "bmbh", "bmmc"};
    bands(d, 192, 88);
    BandObject title;
    title.band = "header";
    title.name = "t_title";
    title.text = "今日沽清菜品";
    title.geometry = {14, 8, titleWidth, 84};
    title.alignment = Alignment::Center;
    title.textColour = kRed;
    title.background = kPaleGreen;
    d.texts.push_back(title);
    draw(d,
        {{"序号", "c_xh", 14, 197, Alignment::Center, "pass_row_number"}, {"编码", "cpbh", 229, 274, Alignment::Center},
            {"名称", "zwmc", 521, 727, Alignment::Left}, {"单价", "xsdj", 1266, 343, Alignment::Right},
            {"出品部", "bmbh", 1627, departmentWidth, Alignment::Left}},
        108, 192, 88);
    presented(d, Presentation::FreeForm, kSilver);
    fonts(d, 11, 11, kWhite);
    d.texts.front().fontPoints = 12;
    d.texts.front().weight = Weight::Bold;
    return d;
}

ListDefinition departments(const char* name)
{
    ListDefinition d = make(name, kDepartmentColumns,
        "SELECT " + columnList(kDepartmentColumns) + " FROM cy_bmmc ORDER BY ctbm, bmbh, bmbm", "ctbm A, bmbh A");
    bands(d, 84, 92, 4);
    draw(d, {{"编码", "bmbh", 9, 329, Alignment::Center}, {"核算部门", "bmmc", 357, 1070, Alignment::Left}}, 8, 84, 92);
    for (BandObject& text : d.texts)
        text.alignment = Alignment::Right;
    presented(d, Presentation::FreeForm, kSilver);
    fonts(d, 11, 0, kWhite);
    return d;
}

ListDefinition dishSearch()
{
    ListDefinition d = make("d_xt_cpzl_s", kDishColumns,
        "SELECT " + columnList(kDishColumns) + " FROM cy_cpzl ORDER BY ctbm, cpbm", "ctbm A, cpbm A");
    column(d, "lbbm").dropDown = {"d_cy_cplb_l", "lbbh", "lbmc"};
    bands(d, 92, 84);
    draw(d,
        {{"编码", "cpbh", 9, 233, Alignment::Center}, {"名称", "zwmc", 251, 498, Alignment::Left},
            {"标准价", "xsdj", 759, 338, Alignment::Right}, {"会员价", "xsdj1", 1106, 343, Alignment::Right},
            {"计次价", "xsdj2", 1458, 357, Alignment::Right}, {"优惠价", "xsdj3", 1824, 334, Alignment::Right},
            {"类别", "lbbm", 2167, 485, Alignment::Center}},
        8, 92, 84);
    presented(d, Presentation::Grid, kWhite);
    fonts(d, 12, 11);
    // The price headers carry names of their own, which the sold-out editor relabels.
    const std::pair<const char*, const char*> prices[]
        = {{"xsdj", "t_bzj"}, {"xsdj1", "t_hyj"}, {"xsdj2", "t_kkj"}, {"xsdj3", "t_gsj"}};
    for (const auto& [object, header] : prices) {
        for (BandObject& text : d.texts) {
            if (text.heads == object)
                text.name = header;
        }
    }
    return d;
}

ListDefinition printers()
{
    ListDefinition d = make("d_xt_dyj", kCodeColumns,
        "SELECT " + columnList(kCodeColumns) + " FROM xt_dmb WHERE xm = '打印设备' ORDER BY lb, xm, bm",
        "lb A, xm A, bm A");
    bands(d, 92, 92);
    draw(d,
        {{"编码", "bm", 9, 242, Alignment::Center}, {"名称", "mc", 270, 978, Alignment::Left},
            {"快速码", "sm", 1266, 434, Alignment::Left}},
        8, 92, 92);
    presented(d, Presentation::FreeForm, kSilver);
    fonts(d, 0, 0, kWhite);
    bold(d, {"bm", "sm"});
    coloured(d, {{"sm", kNavy}});
    return d;
}

ListDefinition answers()
{
    ListDefinition d;
    d.name = "d_cc_yesno";
    ColumnDefinition a;
    a.name = "a";
    a.width = 10;
    d.columns.push_back(a);
    bands(d, 0, 252);
    for (const auto& [name, text, x] : {std::tuple{"t_1", "是", 82}, std::tuple{"t_2", "否", 1125}}) {
        BandObject t;
        t.band = "detail";
        t.name = name;
        t.text = text;
        t.geometry = {x, 40, 955, 164};
        t.alignment = Alignment::Center;
        t.fontPoints = 18;
        t.weight = Weight::Bold;
        t.textColour = kRed;
        t.background = kPaleGreen;
        d.texts.push_back(t);
    }
    presented(d, Presentation::FreeForm, kDarkRed);
    return d;
}

ListDefinition categories()
{
    ListDefinition d = make(
        "d_cy_cplb_l", {{"lbbh", 10}, {"lbmc", 30}}, "SELECT DISTINCT lbbh, lbmc FROM cy_cplb ORDER BY lbbh", "lbbh A");
    bands(d, 84, 84);
    draw(d, {{"编码", "lbbh", 9, 329, Alignment::Center}, {"类别", "lbmc", 357, 700, Alignment::Left}}, 8, 84, 84);
    return d;
}

std::optional<std::string> textOf(const wp::DataStore& list, long row, std::string_view column)
{
    const auto value = list.getItem(row, column);
    if (!value || value->isNull())
        return std::nullopt;
    return value->toText();
}

} // namespace

std::vector<ListDefinition> passDefinitions()
{
    return {roomList(), roomMap(), openDishLines(), openOrders(), orderLines(),
        soldOut("d_xf_cpzl_l", "d_cc_bmmc_l", 2107, 494), departments("d_cc_bmmc_l"), dishSearch(),
        soldOut("d_xt_gqxx", "d_xt_cpbm", 2139, 526), departments("d_xt_cpbm"), printers(), answers(), categories()};
}

void registerPassDefinitions()
{
    wp::registerRowFunction("pass_request_text", [](const wp::DataStore& list, long row) {
        return wp::Value(requestText(textOf(list, row, "chsj"), textOf(list, row, "jsxm"), textOf(list, row, "jssj"),
            textOf(list, row, "jsrq")));
    });
    wp::registerRowFunction("pass_order_number",
        [](const wp::DataStore& list, long row) { return wp::Value(shownOrderNumber(textOf(list, row, "cydh"))); });
    wp::registerRowFunction("pass_order",
        [](const wp::DataStore& list, long row) { return wp::Value(textOf(list, row, "cydh").value_or("")); });
    wp::registerRowFunction(
        "pass_row_number", [](const wp::DataStore&, long row) { return wp::Value(static_cast<long long>(row)); });
    for (ListDefinition& definition : passDefinitions())
        wp::ListLibrary::add(std::move(definition));
}

} // namespace quillet
