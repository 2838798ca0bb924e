// dbserver-sql: runs a script of ordinary statements on a database of an instance.
//
//   dbserver-sql [--password-file FILE] [--login NAME] [--file SCRIPT] [--encoding utf-8|gbk]
//                [--header] [--autocommit] INSTANCE DATABASE
//
// Connects as NAME (`sa` without --login), whose password is the first line of FILE or
// of standard input (never an argument). The statements come from SCRIPT, else from
// standard input (after the password line when that came from there too). They run one
// by one through the server, with its collation, locks and transactions, as one
// transaction committed after the last; the first failure rolls back everything not yet
// committed and ends the tool with status 1 and the server's text on standard error.
// With --autocommit every statement commits by itself. The rows of a query are printed
// as lines of cells separated by tabs; the script is read and the rows written in the
// encoding named (UTF-8 unless told).

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/Instance.h"
#include "platform/dbserver/Script.h"
#include "platform/dbserver/tools/PasswordInput.h"
#include "platform/process/Processes.h"
#include "platform/text/Gbk.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace platform::dbserver;

int usage()
{
    std::cerr << "usage: dbserver-sql [--password-file FILE] [--login NAME] [--file SCRIPT] [--encoding utf-8|gbk]\n"
                 "                    [--header] [--autocommit] INSTANCE DATABASE\n"
                 "The login's password (sa unless named) is read from FILE or from standard input; the\n"
                 "statements from SCRIPT or from the rest of standard input.\n";
    return 2;
}

int fail(const std::string& text)
{
    std::cerr << "dbserver-sql: " << text << "\n";
    return 1;
}

enum class Encoding { Utf8, Gbk };

// A cell as one field of a line: tabs, line ends and backslashes written as escapes, so
// that every row is one line and every cell one field.
std::string cellText(const Value& value)
{
    std::string text;
    for (char c : toText(value)) {
        switch (c) {
        case '\t':
            text += "\\t";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            text += c;
        }
    }
    return text;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF): a GBK
// script given without --encoding gbk must not go into the database as broken text.
bool isUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1
            : (byte >> 5) == 0x6         ? 2
            : (byte >> 4) == 0xE         ? 3
            : (byte >> 3) == 0x1E        ? 4
                                         : 0;
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t code = length == 1 ? byte : byte & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string encoded(const std::string& utf8, Encoding encoding)
{
    return encoding == Encoding::Gbk ? platform::text::utf8ToGbk(utf8) : utf8;
}

void printRows(const ResultSet& rows, bool header, Encoding encoding)
{
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i)
            text += (i == 0 ? "" : "\t") + cells[i];
        std::cout << encoded(text, encoding) << "\n";
    };
    if (header)
        line(rows.columnNames());
    for (const Row& row : rows.rows()) {
        std::vector<std::string> cells;
        for (const Value& value : row)
            cells.push_back(cellText(value));
        line(cells);
    }
}

// "KORVENT" names an instance of this computer; a full server name (with its "\") is
// taken as it is, as the programs name their server.
std::string serverNameOf(const std::string& argument)
{
    return argument.find('\\') != std::string::npos ? argument : Instance::serverName(argument);
}

} // namespace

int main(int argc, char** argv)
{
    platform::process::ignoreBrokenPipes();
    std::string passwordFile;
    std::string scriptFile;
    std::string login = "sa";
    Encoding encoding = Encoding::Utf8;
    bool header = false;
    bool autoCommit = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--password-file" && i + 1 < argc) {
            passwordFile = argv[++i];
        } else if (argument == "--login" && i + 1 < argc) {
            login = argv[++i];
        } else if (argument == "--file" && i + 1 < argc) {
            scriptFile = argv[++i];
        } else if (argument == "--encoding" && i + 1 < argc) {
            const std::string name = platform::text::asciiLower(argv[++i]);
            if (name == "utf-8" || name == "utf8")
                encoding = Encoding::Utf8;
            else if (name == "gbk" || name == "cp936")
                encoding = Encoding::Gbk;
            else
                return usage();
        } else if (argument == "--header") {
            header = true;
        } else if (argument == "--autocommit") {
            autoCommit = true;
        } else if (!argument.empty() && argument[0] != '-') {
            positional.push_back(argument);
        } else {
            return usage();
        }
    }
    if (positional.size() != 2)
        return usage();
    std::optional<std::string> password = platform::dbserver::tools::readPasswordLine(passwordFile);
    if (!password)
        return fail("no password for the login " + login + " was given");

    std::string script;
    if (scriptFile.empty()) {
        script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(scriptFile, std::ios::binary);
        if (!in)
            return fail("cannot read " + scriptFile);
        script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (encoding == Encoding::Gbk) {
        std::optional<std::string> utf8 = platform::text::tryGbkToUtf8(script);
        if (!utf8)
            return fail("the script is not GBK text");
        script = std::move(*utf8);
    } else if (!isUtf8(script)) {
        return fail("the script is not UTF-8 text (--encoding gbk reads a GBK script)");
    }

    Status status;
    auto connection = Connection::connect({serverNameOf(positional[0]), login, *password, positional[1]}, status);
    if (!connection)
        return fail(status.errorText);
    connection->setAutoCommit(autoCommit);
    for (const ScriptStatement& statement : splitScript(script)) {
        ResultSet rows;
        const Status result = connection->execute(statement.text, {}, &rows);
        if (result.code == SqlCode::Error) {
            // Nothing of a failed script stays but what it committed itself.
            connection->rollback();
            return fail("line " + std::to_string(statement.line) + ": " + result.errorText);
        }
        if (rows.columnCount() > 0)
            printRows(rows, header, encoding);
    }
    const Status committed = connection->commit();
    if (!committed.ok())
        return fail(committed.errorText);
    std::cout.flush();
    return std::cout ? 0 : fail("the rows could not be written");
}
