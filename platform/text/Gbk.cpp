#include "platform/text/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace platform::text {
namespace {

enum class OnInvalid { Replace, Fail };

class Converter {
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the input; on an invalid or unconvertible sequence either writes the
    // replacement and skips one input byte, or gives up.
    std::optional<std::string> run(std::string_view input, OnInvalid onInvalid, std::string_view replacement)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.reserve(input.size() * 2 + 4);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[256];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ, EINVAL (truncated sequence at the end): one byte is dropped.
            if (onInvalid == OnInvalid::Fail)
                return std::nullopt;
            out.append(replacement);
            ++in;
            --inLeft;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        return out;
    }

private:
    iconv_t m_cd;
};

// One converter pair per thread: iconv descriptors carry state and are not shared.
Converter& toGbk()
{
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

Converter& fromGbk()
{
    thread_local Converter converter("UTF-8", "GBK");
    return converter;
}

} // namespace

std::string utf8ToGbk(std::string_view utf8)
{
    // A UTF-8 character that GBK lacks is skipped byte by byte; collapse the whole
    // character into one '?'.
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t next = pos + 1;
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80)
            ++next;
        auto piece = toGbk().run(utf8.substr(pos, next - pos), OnInvalid::Fail, {});
        out += piece ? *piece : std::string("?");
        pos = next;
    }
    return out;
}

std::string gbkToUtf8(std::string_view gbk) { return *fromGbk().run(gbk, OnInvalid::Replace, "\xEF\xBF\xBD"); }

std::optional<std::string> tryUtf8ToGbk(std::string_view utf8) { return toGbk().run(utf8, OnInvalid::Fail, {}); }

std::optional<std::string> tryGbkToUtf8(std::string_view gbk) { return fromGbk().run(gbk, OnInvalid::Fail, {}); }

std::size_t characterBoundary(std::string_view gbk, std::size_t maxBytes)
{
    if (maxBytes >= gbk.size())
        return gbk.size();
    size_t pos = 0;
    while (pos < maxBytes) {
        size_t width = isLeadByte(static_cast<unsigned char>(gbk[pos])) ? 2 : 1;
        if (pos + width > maxBytes)
            break;
        pos += width;
    }
    return pos;
}

std::string cutAtCharacter(std::string_view gbk, std::size_t maxBytes)
{
    return std::string(gbk.substr(0, characterBoundary(gbk, maxBytes)));
}

std::string_view trimLeftBlanks(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view trimRightBlanks(std::string_view text)
{
    size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trimBlanks(std::string_view text) { return trimRightBlanks(trimLeftBlanks(text)); }

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

// The second byte of a double-byte character can fall in the ASCII letter range, so
// case is folded only on bytes that stand alone.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

namespace {
template <typename Fold> std::string foldCase(std::string_view text, Fold fold)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(out[i]))) {
            ++i;
            continue;
        }
        out[i] = fold(out[i]);
    }
    return out;
}
} // namespace

std::string asciiUpper(std::string_view text) { return foldCase(text, upperAscii); }
std::string asciiLower(std::string_view text) { return foldCase(text, lowerAscii); }

} // namespace platform::text
