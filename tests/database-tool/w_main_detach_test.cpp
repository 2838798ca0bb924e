// The detaches of w_main: what goes, what stays and the refusals. Apart from the attaches
// (w_main_attach_test.cpp) because they run on the embedded server only.

#include "tests/database-tool/OrmsbyFixture.h"

#include "tests/support/WindowMouse.h"

namespace ormsby_test {
namespace {

using AttachDetach = OrmsbyFixture;

// Answers like the scripted boxes and notes, at each box, how many pointer changes
// came before it.
class PointerWatchingBoxes : public wp::ScriptedMessageBoxes {
public:
    explicit PointerWatchingBoxes(const wp::RecordedPointers& pointers)
        : m_pointers(pointers)
    {
    }
    int show(const wp::MessageBoxRequest& request) override
    {
        m_pointerChanges.push_back(m_pointers.log().size());
        return ScriptedMessageBoxes::show(request);
    }
    std::vector<std::size_t> m_pointerChanges;

private:
    const wp::RecordedPointers& m_pointers;
};

TEST_F(AttachDetach, ADetachTakesOnlyItsDatabaseAndItsFilesAttachAgainWithTheirRows)
{
    copyShipped("shop2");
    ASSERT_TRUE(serverAttach("shop", "shop"));
    ASSERT_TRUE(serverAttach("shop2", "shop2"));
    {
        platform::dbserver::Status status;
        auto shop = platform::dbserver::Connection::connect({serverName(), "sa", kPassword, "shop"}, status);
        ASSERT_TRUE(shop);
        for (const std::string& sql :
            {"CREATE TABLE kept (" + column("x") + ")", std::string("INSERT INTO kept VALUES (1)")}) {
            const platform::dbserver::Status done = shop->execute(sql);
            ASSERT_TRUE(done.ok()) << sql << ": " << done.errorText;
        }
        ASSERT_TRUE(shop->commit().ok());
    }
    w_main& w = openWindow();
    connect();
    choose("shop");
    ASSERT_EQ(w.is_name, (std::vector<std::string>{"master", "shop", "shop2"}));

    wp::RecordedPointers pointers;
    PointerWatchingBoxes boxes(pointers);
    boxes.answer(kYes);
    w.sle_database->setText("SHOP"); // the server's comparison: shop's entries go
    testsupport::clickThroughWindow(*w.rb_1);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text,
        "警告：分离数据库会影响相关的应用程序不能正常运行!!!\r\r建议：分离数据库前最好先做一备份。\r\r"
        "确实需要分离当前数据库吗？");
    EXPECT_EQ(boxes.shown()[1].text, "名称为SHOP的数据库已经分离完毕!!!");
    EXPECT_EQ(pointers.log(), (std::vector<wp::Pointer>{wp::Pointer::HourGlass, wp::Pointer::Arrow}));
    EXPECT_EQ(boxes.m_pointerChanges, (std::vector<std::size_t>{0, 2})) << "the arrow is back before the outcome";
    EXPECT_EQ(listItems(), (std::vector<std::string>{"", "master", "shop2"}));
    EXPECT_EQ(w.is_name, (std::vector<std::string>{"master", "shop2"}));
    EXPECT_EQ(w.is_file[1], dataFile("shop2"));
    EXPECT_EQ(w.is_log[1], logFile("shop2"));
    EXPECT_EQ(w.ii_cnt, 2);
    EXPECT_EQ(w.sle_database->text() + w.sle_datafile->text() + w.sle_logfile->text(), "");
    EXPECT_FALSE(w.tr_nowbase.isConnected());
    EXPECT_FALSE(w.tr_sql.AutoCommit);
    EXPECT_EQ(serverCount("shop"), 0);
    EXPECT_EQ(serverCount("shop2"), 1);

    // Nothing of shop is left to refuse its files: they attach again, rows and all.
    boxes.answer(kYes);
    w.sle_database->setText("shop");
    w.sle_datafile->setText(dataFile("shop"));
    w.sle_logfile->setText(logFile("shop"));
    w.cb_database_clicked();
    EXPECT_EQ(boxes.shown().back().text, "名称为shop的数据库已经附加成功!!!");
    choose("shop");
    std::int32_t rows = 0;
    EXPECT_EQ(w.tr_nowbase.selectInto("SELECT COUNT(*) FROM kept", {}, {&rows}), 0);
    EXPECT_EQ(rows, 1);
}

TEST_F(AttachDetach, AfterADetachTheListChoosesNothingAndTheChoiceStaysOnAtEveryClick)
{
    copyShipped("shop2");
    ASSERT_TRUE(serverAttach("shop", "shop"));
    ASSERT_TRUE(serverAttach("shop2", "shop2"));
    w_main& w = openWindow();
    connect();
    choose("shop");
    ASSERT_EQ(w.ddlb_dbs->text(), "shop");
    EXPECT_FALSE(w.rb_1->isChecked());

    m_boxes->answer(kYes);
    testsupport::clickThroughWindow(*w.rb_1);
    ASSERT_EQ(lastText(), "名称为shop的数据库已经分离完毕!!!");
    EXPECT_EQ(listItems(), (std::vector<std::string>{"", "master", "shop2"}));
    EXPECT_EQ(w.ddlb_dbs->currentIndex(), -1) << "nothing chosen";
    EXPECT_EQ(w.ddlb_dbs->text(), "") << "not the next database's name";
    EXPECT_EQ(w.sle_database->text() + w.sle_datafile->text() + w.sle_logfile->text(), "");
    EXPECT_TRUE(w.rb_1->isChecked());

    // Further clicks find the name empty and leave the choice on.
    for (int click = 0; click < 2; ++click) {
        testsupport::clickThroughWindow(*w.rb_1);
        EXPECT_EQ(lastText(), "数据库名称不正确, 不能分离数据库!!!") << click;
        EXPECT_TRUE(w.rb_1->isChecked()) << click;
    }
    EXPECT_EQ(serverCount("shop2"), 1);
}

TEST_F(AttachDetach, RefusedDetachesAndTheAnswerNo)
{
    ASSERT_TRUE(serverAttach("shop", "shop"));
    w_main& w = openWindow();
    connect();
    choose("shop");
    wp::RecordedPointers pointers;

    // No: nothing changes, the pointer never changes, the database stays connected.
    m_boxes->answer(kNo);
    testsupport::clickThroughWindow(*w.rb_1);
    EXPECT_TRUE(pointers.log().empty());
    EXPECT_TRUE(w.tr_nowbase.isConnected());
    EXPECT_EQ(w.sle_database->text(), "shop");

    struct Case {
        const char* name;
        const char* text;
    } cases[] = {{"shop", "分离数据库shop失败!!!"}, {"Master", "分离数据库Master失败!!!"}};
    // A second connection to shop, of another program.
    platform::dbserver::Status status;
    auto other = platform::dbserver::Connection::connect({serverName(), "sa", kPassword, "shop"}, status);
    ASSERT_TRUE(other);
    for (const auto& c : cases) {
        w.sle_database->setText(c.name);
        m_boxes->answer(kYes);
        testsupport::clickThroughWindow(*w.rb_1);
        EXPECT_EQ(lastText(), c.text);
        EXPECT_FALSE(w.tr_sql.AutoCommit);
        EXPECT_FALSE(w.tr_nowbase.isConnected());
    }
    EXPECT_EQ(serverCount("shop"), 1);
    EXPECT_EQ(listItems(), (std::vector<std::string>{"", "master", "shop"}));
    EXPECT_EQ(w.ii_cnt, 2);
}

} // namespace
} // namespace ormsby_test
