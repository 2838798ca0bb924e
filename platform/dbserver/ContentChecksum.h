#pragma once

// A 64-bit checksum of a stream of bytes, fed in pieces of any size: the XXH64
// construction (four multiply-rotate lanes over 32-byte stripes, seed 0), which
// keeps up with a copy from the page cache, so a backup's whole content can be
// checked at the speed of reading it. It finds damage (a bad sector, a torn copy,
// bytes overwritten), not a forger. Internal to the server.
//
// Threads: a value, used by one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::dbserver {

class ContentChecksum {
public:
    ContentChecksum();
    void add(const void* data, std::size_t size);
    // The checksum of everything added so far (adding may go on afterwards).
    std::uint64_t value() const;
    // 16 lower-case hexadecimal digits of a value.
    static std::string hex(std::uint64_t value);

private:
    std::array<std::uint64_t, 4> m_lanes;
    std::array<unsigned char, 32> m_stripe{};
    std::size_t m_stripeBytes = 0;
    std::uint64_t m_total = 0;
};

} // namespace platform::dbserver
