#include "platform/dbserver/PasswordHash.h"

#include <crypt.h>

#include <memory>

namespace platform::dbserver {

std::optional<std::string> hashPassword(std::string_view password)
{
    // crypt_gensalt keeps its answer in one buffer for the whole process; two threads
    // hashing at once would share, or tear, each other's salt.
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof salt))
        return std::nullopt;
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_r(std::string(password).c_str(), salt, data.get());
    if (!hash || hash[0] == '*')
        return std::nullopt;
    return std::string(hash);
}

bool passwordMatches(std::string_view password, std::string_view storedHash)
{
    if (storedHash.empty())
        return false;
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_r(std::string(password).c_str(), std::string(storedHash).c_str(), data.get());
    if (!hash || hash[0] == '*')
        return false;
    std::string_view computed(hash);
    if (computed.size() != storedHash.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < computed.size(); ++i)
        difference |= static_cast<unsigned char>(computed[i] ^ storedHash[i]);
    return difference == 0;
}

} // namespace platform::dbserver
