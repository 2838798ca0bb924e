#include "dish-serving/startup/Globals.h"

#include <gtest/gtest.h>

using namespace quillet;

// Before start-up runs, every string global is empty except the dial-up entry's name,
// and the objects quillet never creates are null.
TEST(GlobalsTest, StartEmpty)
{
    for (const std::string* s : {&gs_infile, &gs_title, &gs_database, &gs_gsmc, &gs_jglb, &gs_yyxx})
        EXPECT_TRUE(s->empty());
    EXPECT_EQ(gs_connection_name, "8888");
    EXPECT_FALSE(gb_has_connected);
    EXPECT_EQ(inv_ras, nullptr);
    EXPECT_EQ(uo_filesize, nullptr);
    EXPECT_EQ(gold_comm, nullptr);
    for (const std::string* field :
        {&gs_find.wtitle, &gs_find.dwname, &gs_find.scode, &gs_find.sname, &gs_find.svalue, &gs_find.sfilter,
            &gs_find.stable, &gs_find.sfield, &gs_find.stype, &gs_find.stotal, &gs_find.sorder, &gs_find.sfind})
        EXPECT_TRUE(field->empty());
}
