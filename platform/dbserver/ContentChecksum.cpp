#include "platform/dbserver/ContentChecksum.h"

#include <bit>
#include <cstring>

namespace platform::dbserver {
namespace {

constexpr std::uint64_t kPrime1 = 11400714785074694791ULL;
constexpr std::uint64_t kPrime2 = 14029467366897019727ULL;
constexpr std::uint64_t kPrime3 = 1609587929392839161ULL;
constexpr std::uint64_t kPrime4 = 9650029242287828579ULL;
constexpr std::uint64_t kPrime5 = 2870177450012600261ULL;

std::uint64_t rotateLeft(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// Little-endian reads whatever the machine, so a backup checks the same everywhere.
std::uint64_t read64(const unsigned char* p)
{
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    return x;
}

std::uint32_t read32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

std::uint64_t round(std::uint64_t lane, std::uint64_t input)
{
    return rotateLeft(lane + input * kPrime2, 31) * kPrime1;
}

std::uint64_t merge(std::uint64_t sum, std::uint64_t lane) { return (sum ^ round(0, lane)) * kPrime1 + kPrime4; }

void addStripe(std::array<std::uint64_t, 4>& lanes, const unsigned char* stripe)
{
    for (int i = 0; i < 4; ++i)
        lanes[i] = round(lanes[i], read64(stripe + 8 * i));
}

} // namespace

ContentChecksum::ContentChecksum()
    : m_lanes{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}
{
}

void ContentChecksum::add(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_total += size;
    if (m_stripeBytes > 0) {
        const std::size_t taken = std::min(size, m_stripe.size() - m_stripeBytes);
        std::memcpy(m_stripe.data() + m_stripeBytes, bytes, taken);
        m_stripeBytes += taken;
        bytes += taken;
        size -= taken;
        if (m_stripeBytes < m_stripe.size())
            return;
        addStripe(m_lanes, m_stripe.data());
        m_stripeBytes = 0;
    }
    // The lanes in locals, so that the four stay in registers.
    auto [a, b, c, d] = m_lanes;
    for (; size >= m_stripe.size(); bytes += m_stripe.size(), size -= m_stripe.size()) {
        a = round(a, read64(bytes));
        b = round(b, read64(bytes + 8));
        c = round(c, read64(bytes + 16));
        d = round(d, read64(bytes + 24));
    }
    m_lanes = {a, b, c, d};
    std::memcpy(m_stripe.data(), bytes, size);
    m_stripeBytes = size;
}

std::uint64_t ContentChecksum::value() const
{
    std::uint64_t sum;
    if (m_total >= m_stripe.size()) {
        sum = rotateLeft(m_lanes[0], 1) + rotateLeft(m_lanes[1], 7) + rotateLeft(m_lanes[2], 12)
            + rotateLeft(m_lanes[3], 18);
        for (std::uint64_t lane : m_lanes)
            sum = merge(sum, lane);
    } else {
        sum = kPrime5;
    }
    sum += m_total;
    const unsigned char* p = m_stripe.data();
    const unsigned char* end = p + m_stripeBytes;
    for (; p + 8 <= end; p += 8)
        sum = rotateLeft(sum ^ round(0, read64(p)), 27) * kPrime1 + kPrime4;
    if (p + 4 <= end) {
        sum = rotateLeft(sum ^ (std::uint64_t{read32(p)} * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
    }
    for (; p < end; ++p)
        sum = rotateLeft(sum ^ (*p * kPrime5), 11) * kPrime1;
    sum ^= sum >> 33;
    sum *= kPrime2;
    sum ^= sum >> 29;
    sum *= kPrime3;
    sum ^= sum >> 32;
    return sum;
}

std::string ContentChecksum::hex(std::uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 15];
    return text;
}

} // namespace platform::dbserver
