#include "platform/dbserver/PasswordHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::dbserver::hashPassword;
using platform::dbserver::passwordMatches;

TEST(PasswordHash, MatchesOnlyTheHashedPassword)
{
    const std::string password = "s3cret \xC3\xA9";
    std::optional<std::string> hash = hashPassword(password);
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->find(password), std::string::npos) << "the hash holds no clear text";
    std::string tampered = *hash;
    tampered.back() = tampered.back() == 'a' ? 'b' : 'a';
    struct Case {
        const char* rule;
        std::string password;
        std::string stored;
        bool matches;
    } cases[] = {
        {"the hashed password matches", password, *hash, true},
        {"another password does not", "s3cret", *hash, false},
        {"an empty password does not", "", *hash, false},
        {"a changed hash does not", password, tampered, false},
        {"a cut hash does not", password, hash->substr(0, hash->size() - 1), false},
        {"a password stored in the clear is no hash", password, password, false},
        {"an empty stored value is no hash", "", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordMatches(c.password, c.stored), c.matches) << c.rule;
}

// Hashes made at once on several threads each get a salt of their own, so equal
// passwords never give equal hashes. (A hash costs tens of milliseconds on purpose:
// one each is enough to have them overlap.)
TEST(PasswordHash, ThreadsHashingAtOnceGetSaltsOfTheirOwn)
{
    constexpr int kThreads = 4;
    std::vector<std::optional<std::string>> hashes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&hashes, t] { hashes[t] = hashPassword("same"); });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& hash : hashes) {
        ASSERT_TRUE(hash);
        distinct.insert(*hash);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
    EXPECT_TRUE(passwordMatches("same", *hashes.back()));
}

} // namespace
