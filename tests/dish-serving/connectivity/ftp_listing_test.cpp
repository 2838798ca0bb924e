#include "dish-serving/connectivity/FtpListing.h"

#include <gtest/gtest.h>

using namespace quillet::ftp;

TEST(FtpListing, ReadsUnixAndDosForms)
{
    const std::string listing = "total 12\r\n"
                                "drwxr-xr-x   2 owner    group        4096 Dec 16 13:00 sub\r\n"
                                "-rw-r--r--   1 owner    group  5000000000 Jan  2  2025 big.bin\r\n"
                                "-rw-r--r--   1 1000 1000 7 Dec 16 13:00 name with  blanks.txt\r\n"
                                "-rw-r--r--   1 owner 3 Dec 16 13:00 nogroup\r\n"
                                "lrwxrwxrwx   1 owner    group           5 Dec 16 13:00 link -> a.txt\r\n"
                                "drwxr-xr-x   2 owner    group        4096 Dec 16 13:00 .\r\n"
                                "12-16-26  01:00PM       <DIR>          Dos Folder\r\n"
                                "12-16-26  01:00PM                 1234 dos file.txt\r\n"
                                // Names that begin with blanks keep them.
                                "-rw-r--r--   1 owner    group          12 Dec 16 13:00  leading.txt\r\n"
                                "-rw-r--r--   1 owner    group          12 Jan  2  2025   two.txt\r\n"
                                "12-16-26  01:00PM                   42  dos leading.txt\r\n"
                                "12-16-26  01:00PM       <DIR>           Dos Leading\r\n"
                                "12-16-26  01:00PM 42  squeezed.txt\r\n"
                                "garbage line\n";
    auto entries = parseListing(listing);
    struct Want {
        const char* name;
        std::uint64_t size;
        bool directory;
    };
    std::vector<Want> want = {{"sub", 4096, true}, {"big.bin", 5000000000ull, false},
        {"name with  blanks.txt", 7, false}, {"nogroup", 3, false}, {"link", 5, false}, {"Dos Folder", 0, true},
        {"dos file.txt", 1234, false}, {" leading.txt", 12, false}, {"  two.txt", 12, false},
        {" dos leading.txt", 42, false}, {" Dos Leading", 0, true}, {" squeezed.txt", 42, false}};
    ASSERT_EQ(entries.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(entries[i].name, want[i].name);
        EXPECT_EQ(entries[i].size, want[i].size) << want[i].name;
        EXPECT_EQ(entries[i].directory, want[i].directory) << want[i].name;
    }
}

TEST(FtpListing, DosPatterns)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    for (const Case& c : {Case{"*.*", "README", true}, Case{"*.*", "a.txt", true}, Case{"*", "b c.dat", true},
             Case{"*.txt", "a.txt", true}, Case{"*.txt", "a.txt.bak", false}, Case{"a?c", "abc", true},
             Case{"a?c", "ac", false}, Case{"a.txt", "a.txt", true}, Case{"a.txt", "A.TXT", false},
             Case{"a*.*", "abc", true}, Case{"*b*", "abc", true}, Case{"x*", "abc", false}})
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(FtpListing, AbsolutePaths)
{
    struct Case {
        const char* current;
        const char* path;
        const char* absolute;
    };
    for (const Case& c : {Case{"/", "sub", "/sub"}, Case{"/a/b", "../c", "/a/c"}, Case{"/a", "/x//y/", "/x/y"},
             Case{"/", "..", "/"}, Case{"/a", ".", "/a"}, Case{"/a", "b c/./d", "/a/b c/d"}})
        EXPECT_EQ(absolutePath(c.current, c.path), c.absolute) << c.current << " + " << c.path;
}
