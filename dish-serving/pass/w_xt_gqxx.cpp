#include "dish-serving/pass/w_xt_gqxx.h"

#include "dish-serving/layout/WindowLayoutAdapter.h"
#include "dish-serving/pass/PassLook.h"
#include "dish-serving/pass/SoldOutRules.h"
#include "dish-serving/setup-cfg/SetupCfgReaders.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/core/Expression.h"
#include "window-platform/core/TextFunctions.h"
#include "window-platform/data/Transaction.h"
#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/DropDownListBox.h"
#include "window-platform/gui/Events.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"
#include "window-platform/gui/VirtualKeys.h"

#include <QApplication>

#include <map>

namespace quillet {

namespace {

constexpr long kSilver = 12632256;
constexpr long kNavy = 8388608;

const char* const kDishColumns = "cpbm, cpbh, ctbm, dwbh, lbbm, bmbh, zwmc, ywmc, kcsl, cbdj, xsdj, xsdj1, xsdj2,"
                                 " xsdj3, zkl, fwf, xfe, ylcf";

// The arguments every statement of the candidate list may name; each is bound.
const std::vector<std::string> kCandidateArguments = {"as_ctbm", "as_lbbm", "as_pattern", "as_text"};

struct PriceLabel {
    const char* code;
    std::string w_xt_gqxx::*label;
    const char* defaultText;
};
const PriceLabel kPriceLabels[] = {
    {"01", &w_xt_gqxx::is_bzj, "标准价"},
    {"02", &w_xt_gqxx::is_hyj, "会员价"},
    {"03", &w_xt_gqxx::is_kkj, "计次价"},
    {"04", &w_xt_gqxx::is_gsj, "感受价"},
};

wp::DataWindow* newList(QWidget* parent, const char* name, wp::UnitRect geometry, int tabOrder, const char* object)
{
    auto* list = new wp::DataWindow(parent, name, geometry, tabOrder);
    list->setDataObject(object);
    return list;
}

wp::StaticText* newLabel(QWidget* parent, const char* name, wp::UnitRect geometry, const char* text, int points)
{
    auto* label = new wp::StaticText(parent, name, geometry, text);
    setDesignFont(*label, "Arial", points);
    setTextColour(*label, kNavy);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void highlightOnly(wp::DataWindow& list, long row)
{
    list.selectRow(0, false);
    list.selectRow(row, true);
}

} // namespace

w_xt_gqxx::w_xt_gqxx()
    : wp::Window("w_xt_gqxx", {9, 112, 3109, 1812})
{
    setTitle("今日沽清菜品");
    setBackgroundColour(*this, kSilver);
    setupControls();
    setupHandlers();
}

void w_xt_gqxx::setupControls()
{
    dw_3 = newList(this, "dw_3", {2034, 884, 539, 348}, 0, "d_xt_gqxx");
    dw_3->hide();
    sle_bm = new wp::SingleLineEdit(this, "sle_bm", {256, 36, 713, 112}, 70);
    setDesignFont(*sle_bm, "Arial", 14, Weight::Bold);
    st_1 = newLabel(this, "st_1", {46, 60, 201, 68}, "编码:", 12);
    ddlb_lb = new wp::DropDownListBox(this, "ddlb_lb", {1330, 40, 667, 664}, 60);
    setDesignFont(*ddlb_lb, "Arial", 11);
    st_12 = newLabel(this, "st_12", {1111, 60, 201, 68}, "类别:", 11);
    cb_esc = new wp::CommandButton(this, "cb_esc", {2597, 48, 453, 92}, 60, "取消 [Esc]");
    cb_f5 = new wp::CommandButton(this, "cb_f5", {2139, 48, 453, 92}, 50, "保存 [F5]");
    gb_1 = new wp::GroupBox(this, "gb_1", {2103, 0, 983, 164}, "");
    gb_1->lower();
    dw_2 = newList(this, "dw_2", {1285, 180, 1797, 1508}, 30, "d_xt_gqxx");
    dw_1 = newList(this, "dw_1", {32, 180, 1234, 1508}, 20, "d_xt_cpzl_s");
}

void w_xt_gqxx::setupHandlers()
{
    // Keys typed into the code field do not reach the window's key event; F5 and Esc act
    // there too, while its Enter belongs to `modified` and moves nowhere.
    sle_bm->setKeyHandler([this](int virtualKey) {
        if (virtualKey != wp::vk::F5 && virtualKey != wp::vk::Escape)
            return;
        sle_bm->consumeKey();
        key(virtualKey);
    });
    sle_bm->setModifiedHandler([this] { sle_bm_modified(); });
    ddlb_lb->setSelectionChangedHandler([this](int) { wf_dw_find(); });
    QObject::connect(cb_f5, &wp::CommandButton::clicked, this, [this] { cb_f5_clicked(); });
    QObject::connect(cb_esc, &wp::CommandButton::clicked, this, [this] { close(); });
    for (wp::DataWindow* list : {dw_1, dw_2})
        list->setKeyHandler([this, list](int virtualKey) { us_key(*list, virtualKey); });
    dw_1->setDoubleClickedHandler([this](long, const std::string&) { dw_1_doubleclicked(); });
    dw_2->setDoubleClickedHandler([this](long, const std::string&) { dw_2_doubleclicked(); });
    dw_1->setRowFocusChangedHandler([this](long row) {
        if (dw_1->rowCount() < 1)
            return;
        dw_1->scrollToRow(row);
        highlightOnly(*dw_1, row);
    });
    dw_2->setRowFocusChangedHandler([this](long row) {
        if (dw_2->rowCount() < 1)
            return;
        dw_2->setRow(row);
        highlightOnly(*dw_2, row);
    });
}

void w_xt_gqxx::open()
{
    f_resize(*this);
    is_ctbm = setupcfg::readSoldOutEditorRestaurantCode(gs_infile);
    readPriceLabels();
    fillCategories();
    dw_1->setTransObject(sqlca);
    dw_1->reset();
    limitSoldOutListsToRestaurant();
    for (wp::DataWindow* list : {dw_2, dw_3}) {
        list->setTransObject(sqlca);
        list->retrieve({is_ctbm});
    }
    dw_1->setObjectText("t_bzj", is_bzj);
    dw_1->setObjectText("t_hyj", is_hyj);
    dw_1->setObjectText("t_kkj", is_kkj);
    dw_1->setObjectText("t_gsj", is_gsj);
    wf_dw_find();
    dw_1->setFocus();
}

void w_xt_gqxx::readPriceLabels()
{
    for (const PriceLabel& price : kPriceLabels) {
        wp::Value mc;
        // A label that has no row keeps what it held, empty at opening.
        if (sqlca.selectInto("SELECT mc FROM xt_dmb WHERE xm = ? AND bm = ? ORDER BY lb", {gs_jglb, price.code}, {&mc})
            == 0)
            this->*price.label = mc.isNull() ? price.defaultText : mc.toText();
    }
}

void w_xt_gqxx::fillCategories()
{
    ddlb_lb->addItem("");
    wp::Cursor cursor_lb = sqlca.declareCursor("SELECT DISTINCT lbbh, lbmc FROM cy_cplb ORDER BY lbbh");
    cursor_lb.open();
    std::string lbbh;
    std::string lbmc;
    while (cursor_lb.fetch({&lbbh, &lbmc}) == 0)
        ddlb_lb->addItem("[" + wp::trim(lbbh) + "] " + lbmc);
    cursor_lb.close();
    ddlb_lb->setText("");
}

void w_xt_gqxx::limitSoldOutListsToRestaurant()
{
    for (wp::DataWindow* list : {dw_2, dw_3}) {
        wp::ListDefinition definition = list->definition();
        definition.select = std::string("SELECT ") + kDishColumns
            + " FROM cy_cpzl WHERE gqbz = '1' AND ctbm = :as_ctbm ORDER BY cpbm";
        definition.arguments = {"as_ctbm"};
        list->setDefinition(definition);
    }
    wp::ListDefinition candidates = dw_1->definition();
    candidates.arguments = kCandidateArguments;
    dw_1->setDefinition(candidates);
}

void w_xt_gqxx::wf_dw_find()
{
    const std::optional<std::string> category = categoryCodeOf(ddlb_lb->text());
    const std::string text = wp::trim(sle_bm->text());
    std::string select = std::string("SELECT ") + kDishColumns + " FROM cy_cpzl WHERE ctbm = :as_ctbm";
    if (category)
        select += " AND lbbm = :as_lbbm";
    if (!text.empty())
        select += " AND (zwmc LIKE :as_pattern ESCAPE '\\' OR cpbh = :as_text)";
    select += " ORDER BY cpbm";
    dw_1->setSqlSelect(select);
    dw_1->setTransObject(sqlca);
    dw_1->retrieve({is_ctbm, category.value_or(""), containsPattern(text), text});
    dw_1->setFocus();
}

void w_xt_gqxx::sle_bm_modified()
{
    const std::string typed = wp::trim(sle_bm->text());
    if (!typed.empty()) {
        const std::string key = padDishCode(typed);
        const std::string pattern = containsPattern(key);
        std::string bmbh, cpbm, cpbh, zwmc;
        double xsdj = 0;
        // Of several dishes the key names, the one whose code is the key, then whose number
        // is, then the first by code of those whose texts contain it.
        sqlca.selectInto("SELECT bmbh, cpbm, cpbh, zwmc, xsdj FROM cy_cpzl WHERE ctbm = ? AND (cpbm = ? OR cpbh = ?"
                         " OR zwmc LIKE ? ESCAPE '\\' OR pyzf LIKE ? ESCAPE '\\' OR wbzf LIKE ? ESCAPE '\\')"
                         " ORDER BY CASE WHEN cpbm = ? THEN 0 WHEN cpbh = ? THEN 1 ELSE 2 END, cpbm",
            {is_ctbm, key, key, pattern, pattern, pattern, key, key}, {&bmbh, &cpbm, &cpbh, &zwmc, &xsdj});
        if (!cpbm.empty())
            addToSoldOut(bmbh, cpbm, cpbh, zwmc, xsdj);
    }
    sle_bm->setText("");
    sle_bm->setFocus();
}

void w_xt_gqxx::addToSoldOut(
    const std::string& bmbh, const std::string& cpbm, const std::string& cpbh, const std::string& zwmc, double xsdj)
{
    long row = dw_2->rowCount() > 0
        ? dw_2->DataStore::find("cpbm = " + wp::expressionLiteral(cpbm), 1, dw_2->rowCount())
        : 0;
    if (row <= 0)
        row = dw_2->insertRow(0);
    dw_2->setItem(row, "bmbh", bmbh);
    dw_2->setItem(row, "cpbm", cpbm);
    dw_2->setItem(row, "cpbh", cpbh);
    dw_2->setItem(row, "zwmc", zwmc);
    dw_2->setItem(row, "xsdj", xsdj);
}

void w_xt_gqxx::dw_1_doubleclicked()
{
    const long row = dw_1->getRow();
    if (row >= 1) {
        const std::string cpbm = dw_1->getItemString(row, "cpbm");
        if (!cpbm.empty())
            addToSoldOut(dw_1->getItemString(row, "bmbh"), cpbm, dw_1->getItemString(row, "cpbh"),
                dw_1->getItemString(row, "zwmc"), dw_1->getItemNumber(row, "xsdj"));
    }
    dw_1->setFocus();
}

void w_xt_gqxx::dw_2_doubleclicked()
{
    const long row = dw_2->getRow();
    if (row >= 1
        && wp::messageBox("系统信息", "确实要删除当前项目吗？", wp::Icon::Question, wp::Buttons::YesNo, 2) == 1)
        dw_2->deleteRow(row);
    dw_1->setFocus();
}

void w_xt_gqxx::cb_f5_clicked()
{
    std::vector<std::string> edited;
    std::vector<std::string> loaded;
    std::map<std::string, std::string> names;
    for (long row = 1; row <= dw_2->rowCount(); ++row) {
        edited.push_back(dw_2->getItemString(row, "cpbm"));
        names[edited.back()] = wp::trim(dw_2->getItemString(row, "zwmc"));
    }
    for (long row = 1; row <= dw_3->rowCount(); ++row) {
        loaded.push_back(dw_3->getItemString(row, "cpbm"));
        names.emplace(loaded.back(), wp::trim(dw_3->getItemString(row, "zwmc")));
    }
    std::string notSaved;
    std::string firstError;
    for (const SoldOutUpdate& update : soldOutSaveDiff(edited, loaded)) {
        bool failed = sqlca.execute("UPDATE cy_cpzl SET gqbz = ? WHERE ctbm = ? AND cpbm = ?",
                          {update.gqbz, is_ctbm, update.cpbm})
            == wp::kSqlError;
        failed = failed || sqlca.commit() == wp::kSqlError;
        if (!failed) {
            keepAsSaved(update);
            continue;
        }
        if (firstError.empty())
            firstError = sqlca.SQLErrText;
        sqlca.rollback();
        notSaved += (notSaved.empty() ? "" : "、") + names[update.cpbm];
    }
    if (notSaved.empty()) {
        close();
        return;
    }
    // What was written stays written, and the loaded list now holds it (keepAsSaved), so
    // the next save sends only this operator's changes that are still missing.
    wp::messageBox("数据库错误", "以下菜品的沽清标志未能保存: " + notSaved + "\n" + firstError, wp::Icon::StopSign);
}

void w_xt_gqxx::keepAsSaved(const SoldOutUpdate& update)
{
    // The loaded list is never read again: it would bring in what other stations changed
    // meanwhile, and the next save would undo their changes.
    const std::string match = "cpbm = " + wp::expressionLiteral(update.cpbm);
    if (update.gqbz == "0") {
        const long row = dw_3->rowCount() > 0 ? dw_3->DataStore::find(match, 1, dw_3->rowCount()) : 0;
        if (row > 0)
            dw_3->deleteRow(row);
        return;
    }
    const long edited = dw_2->rowCount() > 0 ? dw_2->DataStore::find(match, 1, dw_2->rowCount()) : 0;
    const long row = dw_3->insertRow(0);
    dw_3->setItem(row, "cpbm", update.cpbm);
    for (const char* column : {"bmbh", "cpbh", "zwmc", "xsdj"})
        dw_3->setItem(row, column, edited > 0 ? dw_2->getItem(edited, column).value_or(wp::Value()) : wp::Value());
}

void w_xt_gqxx::us_key(wp::DataWindow& list, int virtualKey)
{
    if (virtualKey == wp::vk::Return)
        wp::post(list, wp::message::KeyDown, wp::vk::Tab, 0);
    else
        key(virtualKey);
}

void w_xt_gqxx::key(int virtualKey)
{
    if (virtualKey == wp::vk::F5) {
        cb_f5->performClick();
    } else if (virtualKey == wp::vk::Escape) {
        cb_esc->performClick();
    } else if (virtualKey == wp::vk::Return) {
        QWidget* focused = QApplication::focusWidget();
        wp::post(focused && focused->window() == this ? *focused : static_cast<QWidget&>(*this), wp::message::KeyDown,
            wp::vk::Tab, 0);
    }
}

} // namespace quillet
