#include "tests/dish-serving/pass/ServingDatabase.h"

#include "dish-serving/pass/DishServing.h"

#include <gtest/gtest.h>

using namespace quillet;
using Outcome = BarcodeServing::Outcome;

namespace {

// Orders end in ...000123 and ...001123: both give the barcode's order piece "123".
const std::string kOrderA = "202612160000000123";
const std::string kOrderB = "202612160000001123";

class BarcodeServingStep : public pass_test::ServingDatabase {
protected:
    void abortUpdatesOfDishLines()
    {
        runInEngineForm(
            "CREATE TRIGGER abort_cpxf BEFORE UPDATE ON cy_cpxf BEGIN SELECT RAISE(ABORT, 'refused by test'); END",
            "CREATE FUNCTION abort_cpxf() RETURNS trigger LANGUAGE plpgsql AS"
            " $$BEGIN RAISE EXCEPTION 'Update refused by test'; END$$;"
            "CREATE TRIGGER abort_cpxf BEFORE UPDATE ON cy_cpxf FOR EACH ROW EXECUTE FUNCTION abort_cpxf();");
    }
};

} // namespace

TEST_F(BarcodeServingStep, ServesTheOneMatchingLineByItsFullKey)
{
    order(kOrderA, "0");
    dishLine(kOrderA, "005", "CP10025", "清蒸鱼");
    dishLine(kOrderA, "006", "CP10025", "清蒸鱼");
    dishLine(kOrderA, "005", "CP10026", "红烧肉");
    dishLine(kOrderA, "007", "CP10027", "白菜", "1");

    for (const char* scanned : {"1230510025", "  1230510025  ", "123051002599"}) {
        run("UPDATE cy_cpxf SET zzbz = '0', chsj = '催菜' WHERE xh = '005' AND cpbm = 'CP10025'");
        const BarcodeServing serving = serveByBarcode(sqlca, scanned);
        EXPECT_EQ(serving.outcome, Outcome::Served) << scanned;
        EXPECT_EQ(serving.zwmc, "清蒸鱼");
        EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "1") << scanned;
        EXPECT_EQ(remark(kOrderA, "005", "CP10025"), "");
        EXPECT_EQ(servedFlag(kOrderA, "006", "CP10025"), "0") << "another line number";
        EXPECT_EQ(servedFlag(kOrderA, "005", "CP10026"), "0") << "another dish";
    }
    EXPECT_EQ(serveByBarcode(sqlca, "1230510025").outcome, Outcome::NotFound) << "a served line is not found";
    EXPECT_EQ(serveByBarcode(sqlca, "12305").outcome, Outcome::NotFound);
    EXPECT_EQ(serveByBarcode(sqlca, "1230710027").outcome, Outcome::NotFound);
    EXPECT_EQ(serveByBarcode(sqlca, "   ").outcome, Outcome::EmptyText);
}

TEST_F(BarcodeServingStep, ACodeSharedByTwoOrdersServesOnlyTheLineThatCounts)
{
    struct Case {
        const char* rule;
        const char* stateA; // "" : no line A
        const char* stateB;
        Outcome outcome;
        const char* servedA;
        const char* servedB;
    } cases[] = {
        {"open A, settled B: A only", "0", "8", Outcome::Served, "1", "0"},
        {"both open: neither", "0", "6", Outcome::Several, "0", "0"},
        {"settled B alone: B", "", "8", Outcome::Served, "<none>", "1"},
    };
    for (const Case& c : cases) {
        run("DELETE FROM cy_cpxf");
        run("DELETE FROM cy_ctxf");
        if (*c.stateA) {
            order(kOrderA, c.stateA);
            dishLine(kOrderA, "005", "CP10025", "清蒸鱼");
        }
        order(kOrderB, c.stateB);
        dishLine(kOrderB, "005", "XX10025", "炸虾");
        EXPECT_EQ(serveByBarcode(sqlca, "1230510025").outcome, c.outcome) << c.rule;
        EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), c.servedA) << c.rule;
        EXPECT_EQ(servedFlag(kOrderB, "005", "XX10025"), c.servedB) << c.rule;
    }
}

TEST_F(BarcodeServingStep, AFailingUpdateIsRolledBackAndReported)
{
    order(kOrderA, "0");
    dishLine(kOrderA, "005", "CP10025", "清蒸鱼");
    abortUpdatesOfDishLines();
    const BarcodeServing serving = serveByBarcode(sqlca, "1230510025");
    EXPECT_EQ(serving.outcome, Outcome::Failed);
    EXPECT_NE(serving.errorText.find("refused by test"), std::string::npos) << serving.errorText;
    EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "0");
    // Nothing of the failed change is held open: another connection can write at once.
    runInEngineForm("DROP TRIGGER abort_cpxf", "DROP TRIGGER abort_cpxf ON cy_cpxf;");
    EXPECT_EQ(serveByBarcode(sqlca, "1230510025").outcome, Outcome::Served);
}

TEST_F(BarcodeServingStep, FlagChangesNameTheOldFlag)
{
    order(kOrderA, "0");
    dishLine(kOrderA, "005", "CP10025", "清蒸鱼");
    const DishLineKey line{kOrderA, "005", "CP10025"};
    using Change = FlagChange::Outcome;
    EXPECT_EQ(setServedFlag(sqlca, line, ServedFlag::NotServed).outcome, Change::NoRowChanged);
    EXPECT_EQ(remark(kOrderA, "005", "CP10025"), "催菜") << "a change of no row leaves the remark";
    EXPECT_EQ(setServedFlag(sqlca, line, ServedFlag::Served).outcome, Change::Changed);
    EXPECT_EQ(setServedFlag(sqlca, line, ServedFlag::Served).outcome, Change::NoRowChanged);
    EXPECT_EQ(setServedFlag(sqlca, line, ServedFlag::NotServed).outcome, Change::Changed);
    EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "0");
}

TEST_F(BarcodeServingStep, TheLookupReadsThroughTheBarcodeIndex)
{
    FOH_EMBEDDED_SERVER_ONLY("EXPLAIN QUERY PLAN and its text are SQLite's");
    platform::dbserver::ResultSet plan;
    ASSERT_NE(sqlca.query(std::string("EXPLAIN QUERY PLAN ") + kBarcodeLookupSql, {"123", "05", "10025"}, plan), -1)
        << sqlca.SQLErrText;
    std::string text;
    for (const auto& row : plan.rows())
        text += platform::dbserver::toText(row.back()) + "\n";
    EXPECT_NE(text.find("USING INDEX cy_cpxf_barcode"), std::string::npos) << text;
}
