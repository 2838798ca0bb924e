#include "platform/dbserver/SqlText.h"

namespace platform::dbserver {
namespace {

std::string doubled(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += c;
    }
    return out;
}

} // namespace

std::string quoteLiteral(std::string_view text) { return "'" + doubled(text, '\'') + "'"; }

std::string quoteUnicodeLiteral(std::string_view text) { return "N" + quoteLiteral(text); }

std::string delimitIdentifier(std::string_view name) { return "[" + doubled(name, ']') + "]"; }

} // namespace platform::dbserver
