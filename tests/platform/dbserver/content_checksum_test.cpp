// The backup's checksum is the XXH64 of its bytes, as docs/dbserver.md says: backups
// written by one build are checked by another, so the values must be the published
// ones, however the bytes are handed over.

#include "platform/dbserver/ContentChecksum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::dbserver::ContentChecksum;

TEST(ContentChecksum, GivesThePublishedValuesInWholeAndInPieces)
{
    const struct {
        std::string bytes;
        const char* checksum;
    } cases[] = {
        {"", "ef46db3751d8e999"}, {"a", "d24ec4f1a98c6e5b"}, {"abc", "44bc2cf5ad770999"},
        {"Nobody inspects the spammish repetition", "fbcea83c8a378bf1"}, // past one 32-byte stripe
    };
    for (const auto& c : cases) {
        ContentChecksum whole;
        whole.add(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(ContentChecksum::hex(whole.value()), c.checksum) << c.bytes;
        // Pieces that straddle the stripes, as a file read in buffers hands them over.
        for (std::size_t piece : {1u, 7u, 31u, 33u}) {
            ContentChecksum pieces;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                pieces.add(c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
            EXPECT_EQ(pieces.value(), whole.value()) << c.bytes << " in pieces of " << piece;
        }
    }
}

} // namespace
