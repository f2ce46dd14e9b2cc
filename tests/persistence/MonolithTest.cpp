// The cloud copy's monolith.bin: the exact bytes a lone progress.bin packs to, and damaged
// monoliths rejected whole.
#include <gtest/gtest.h>

#include "src/persistence/Monolith.h"
#include "tests/persistence/SaveTestSupport.h"

namespace {

using blockfall::Monolith;
using blockfall::SaveBytes;
using savetest::Bytes;

// progress.bin for common level 12, best progress 0, bonus level 3.
const SaveBytes PROGRESS = Bytes({0, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0});

// Checks how named byte blobs are packed into one container and read back. The first test builds
// the expected bytes by hand, compares them with what Pack writes and sends the result through
// Unpack, so the layout itself is pinned and not just the round trip. The second takes a good
// two-file container, damages it in one way per case, and expects Unpack to return nothing and
// leave an exact message in its error argument. Its damage is written at fixed byte offsets, so it
// depends on the layout that the first test pins.
TEST(MonolithTest, ALoneProgressFilePacksToItsFiftyBytesAndBack) {
    SaveBytes expected = Bytes({8});
    for (char c : std::string("MONOLITH")) expected.push_back(static_cast<unsigned char>(c));
    // Version 1 and file count 1 as little-endian 32-bit numbers, then a single length byte, 12,
    // for the name that follows.
    for (int b : {1, 0, 0, 0, 1, 0, 0, 0, 12}) expected.push_back(static_cast<unsigned char>(b));
    for (char c : std::string("progress.bin")) expected.push_back(static_cast<unsigned char>(c));
    for (int b : {16, 0, 0, 0}) expected.push_back(static_cast<unsigned char>(b));
    expected.insert(expected.end(), PROGRESS.begin(), PROGRESS.end());
    // 9 for the length-prefixed header, 4 version, 4 count, 1 + 12 for the name, 4 data length and
    // 16 data bytes make 50.
    ASSERT_EQ(expected.size(), 50u);

    const SaveBytes packed = Monolith::Pack({{"progress.bin", PROGRESS}});
    EXPECT_EQ(packed, expected);
    std::string error;
    const std::optional<Monolith::Entries> entries = Monolith::Unpack(packed, error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "progress.bin");
    EXPECT_EQ((*entries)[0].data, PROGRESS);
    EXPECT_EQ(Monolith::Unpack({}, error)->size(), 0u) << "no bytes: an empty cloud copy";
}

TEST(MonolithTest, ADamagedMonolithIsRejectedWhole) {
    // Offsets used below: version at 9, count at 13, first name length at 17, first data length at
    // 30, its data at 34. The second entry starts at 50 and its data at 63, so the whole is 71
    // bytes and 71 - 34 = 37 are left after the first data length.
    const SaveBytes good = Monolith::Pack({{"progress.bin", PROGRESS}, {"gems.bin", Bytes({0, 0, 0, 0, 5, 0, 0, 0})}});
    auto with = [&](size_t at, std::initializer_list<int> bytes) {
        SaveBytes changed = good;
        size_t i = at;
        for (int b : bytes) changed[i++] = static_cast<unsigned char>(b);
        return changed;
    };
    auto cut = [&](size_t size) { return SaveBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    SaveBytes trailing = good;
    trailing.push_back(0);
    struct Case {
        const char* what;
        SaveBytes bytes;
        const char* error;
    };
    const Case cases[] = {
        {"a wrong header", with(1, {'m'}), "Monolith file header invalid"},
        {"a header length past the end", with(0, {0x7F}), "Monolith file header invalid"},
        {"an unknown version", with(9, {2}), "Monolith format version 2 is not known"},
        {"a negative count", with(13, {0xFF, 0xFF, 0xFF, 0xFF}), "Monolith file count -1 does not fit its 71 bytes"},
        {"a count the bytes cannot hold", with(13, {0, 1, 0, 0}), "Monolith file count 256 does not fit its 71 bytes"},
        {"one file more than there is", with(13, {3}), "Monolith entry 2 cut at byte 71"},
        {"a length past the end", with(30, {0xFF, 0, 0, 0}),
         "Monolith entry \"progress.bin\" claims 255 bytes, 37 are left"},
        {"a negative length", with(30, {0xFF, 0xFF, 0xFF, 0xFF}),
         "Monolith entry \"progress.bin\" claims -1 bytes, 37 are left"},
        {"cut inside the second file", cut(good.size() - 3), "Monolith entry \"gems.bin\" claims 8 bytes, 5 are left"},
        {"cut inside a name", cut(52), "Monolith entry 1 cut at byte 50"},
        {"bytes after the last file", trailing, "Monolith has 1 bytes after its last entry"},
        {"a file name with a folder", Monolith::Pack({{"../progress.bin", PROGRESS}}),
         "Monolith entry 0 has a bad or repeated file name"},
        {"the same file twice", Monolith::Pack({{"gems.bin", PROGRESS}, {"gems.bin", PROGRESS}}),
         "Monolith entry 1 has a bad or repeated file name"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Monolith::Unpack(c.bytes, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace
