#include "terminal-manager/app/TestRecord.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/text/Gbk.h"
#include "terminal-manager/link/AppError.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/polling/TestGrid.h"
#include "terminal-manager/relay/TxtLists.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using platform::text::utf8ToGbk;

constexpr int kColumns = 8;
constexpr const char* kNumberMark = "第"; // UTF-8, as the file names are

std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string cellOf(const ITestGrid& grid, int row, int column) { return grid.cell(row, column).value_or(""); }

std::string td(const std::string& text, std::string_view span = {})
{
    return "<td" + std::string(span) + ">" + escaped(text) + "</td>";
}

// prefix + "第" + two digits or more + "." + html in any case: the number, or -1.
int numberOfName(std::string_view name, std::string_view prefix)
{
    std::string head = std::string(prefix) + kNumberMark;
    if (name.substr(0, head.size()) != head)
        return -1;
    std::string_view rest = name.substr(head.size());
    std::size_t dot = rest.find('.');
    if (dot < 2 || dot == std::string_view::npos || dot > 9)
        return -1;
    if (!platform::text::equalsIgnoringAsciiCase(rest.substr(dot), ".html"))
        return -1;
    int value = 0;
    for (char c : rest.substr(0, dot)) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string RecordDate(const platform::clock::LocalDateTime& day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year % 10000, day.month % 100, day.day % 100);
    return text;
}

int HighestRecordNumber(const std::string& folder, std::string_view prefix)
{
    int highest = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        int number = numberOfName(it->path().filename().string(), prefix);
        if (number > highest)
            highest = number;
    }
    return highest;
}

std::string RecordHeading(const std::string& date, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return "<h3 align=\"center\"><font COLOR=\"#AOAO99\">" + utf8ToGbk("测试记录")
        + "</font></h3><h5 align=\"center\"><font COLOR=\"#AOAO99\">" + date + utf8ToGbk("第") + digits
        + "</font></h5>";
}

std::string RecordTable(const ITestGrid& grid)
{
    std::string table = "<table border=\"1\">\r\n";
    if (grid.rowCount() >= 2) {
        table += "<tr>" + td(cellOf(grid, 0, 0), " rowspan=\"2\"") + td(cellOf(grid, 0, 1), " colspan=\"3\"")
            + td(cellOf(grid, 0, 4), " colspan=\"4\"") + "</tr>\r\n<tr>";
        for (int column = 1; column < kColumns; ++column)
            table += td(cellOf(grid, 1, column));
        table += "</tr>\r\n";
    }
    for (int row = 2; row < grid.rowCount(); ++row) {
        table += "<tr>";
        for (int column = 0; column < kColumns; ++column)
            table += td(cellOf(grid, row, column));
        table += "</tr>\r\n";
    }
    return table + "</table>";
}

std::string SaveTestRecord(
    const std::string& folderPath, const platform::clock::LocalDateTime& today, const ITestGrid& grid)
{
    std::error_code error;
    fs::create_directories(folderPath, error);
    if (!fs::is_directory(folderPath, error))
        throw AppError(ErrorKind::Other, "Cannot create " + utf8ToGbk(folderPath), std::string(kCreateErrorClass));
    const std::string date = RecordDate(today);
    const std::string prefix = "测试记录" + date;
    // Counted as numbers: past 99 a day "第100" follows "第99", where a byte-wise
    // comparison of the names would keep finding "第99" and overwrite the next file.
    const int number = HighestRecordNumber(folderPath, prefix) + 1;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    std::string path = folderPath;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += prefix + kNumberMark + digits + ".html";
    WriteTextFile(path, RecordHeading(date, number) + "\r\n" + RecordTable(grid));
    return path;
}

std::string TestRecordFolder() { return programFolder() + "测试数据"; }

} // namespace tavrin
