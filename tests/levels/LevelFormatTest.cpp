// Level bytes: the two layouts, their edge values, compression and the dump tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/files/Lzma.h"
#include "src/levels/LevelFormat.h"
#include "tests/TestSupport.h"

using namespace blockfall;
using engine::Vec3;

namespace {

// Splits on whitespace and parses each token in base 16, so "FE" becomes 254. Empty text gives an
// empty vector, and a token that does not start with a hex number makes std::stoi throw.
std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    for (std::string byte; in >> byte;) bytes.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
    return bytes;
}

// Compares each axis with gtest's tolerance of a few float steps. The checks are non-fatal, so one
// call can report several wrong axes.
void ExpectVec(Vec3 actual, Vec3 expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// Numbers are little-endian: 84 03 is 0x0384 = 900, read in tenths as 90.0 degrees. In the row, 00
// and FE are signed half steps giving z = 0 and -1. The last block stores its position in
// hundredths (96 00 = 150 gives 1.5, 06 FF = -250 gives -2.5) and its angles in tenths (C2 01 =
// 450 gives 45.0).
const char* COMMON_EXAMPLE = "84 03 00 01 45 04 01 02 01 02 00 FE 01 00 01 96 00 32 00 06 FF 00 00 C2 01 00 00";
// The row fixes two coordinates with 00 04 (0.0 and 2.0 in half steps), then 02 announces two
// pairs of coordinate and colour: FF 03 is x = -0.5 with colour 3, 01 00 is x = 0.5 with colour 0.
const char* BONUS_EXAMPLE = "00 00 01 01 00 04 02 FF 03 01 00";

TEST(LevelFormatTest, CommonExampleDecodesToItsThreeBlocksInFileOrder) {
    const DecodedLevel level = LevelFormat::DecodeCommon(Hex(COMMON_EXAMPLE));
    EXPECT_FLOAT_EQ(level.defaultYRotation, 90.0f);
    ASSERT_EQ(level.blocks.size(), 3u);
    ExpectVec(level.blocks[0].position, {1.0f, 0.5f, 0.0f});
    ExpectVec(level.blocks[1].position, {1.0f, 0.5f, -1.0f});
    // Both blocks come from one row, so they share scale, rotation and type and differ only in z.
    for (int i : {0, 1}) {
        ExpectVec(level.blocks[i].scale, {2, 2, 1});
        ExpectVec(level.blocks[i].euler, {0, 90, 0});
        EXPECT_EQ(level.blocks[i].type, CubeType::LETHAL);
    }
    ExpectVec(level.blocks[2].position, {1.5f, 0.5f, -2.5f});
    ExpectVec(level.blocks[2].euler, {0.0f, 45.0f, 0.0f});
    ExpectVec(level.blocks[2].scale, {1, 1, 1});
    EXPECT_EQ(level.blocks[2].type, CubeType::BLOCK);
    EXPECT_FALSE(level.blocks[2].colored);
}

TEST(LevelFormatTest, BonusExampleDecodesToColouredUnitBlocks) {
    const DecodedLevel level = LevelFormat::DecodeBonus(Hex(BONUS_EXAMPLE));
    ASSERT_EQ(level.blocks.size(), 2u);
    ExpectVec(level.blocks[0].position, {-0.5f, 0.0f, 2.0f});
    EXPECT_EQ(level.blocks[0].colorIndex, 3);
    ExpectVec(level.blocks[1].position, {0.5f, 0.0f, 2.0f});
    EXPECT_EQ(level.blocks[1].colorIndex, 0);
    // Colour index 0 is a real colour, so the flag is what tells such a block from an uncoloured
    // one.
    EXPECT_TRUE(level.blocks[1].colored);
}

TEST(LevelFormatTest, EdgeValuesOfTheBytes) {
    // Each axis takes two bits and stores the scale minus one, so the largest field, 3, means 4.
    ExpectVec(LevelFormat::ConvertByteToScale(0xFF), {4, 4, 4});
    EXPECT_EQ(LevelFormat::ConvertByteToType(0xFF), CubeType::KEY);
    // Two bits per axis count quarter turns: 3 × 90 = 270.
    ExpectVec(LevelFormat::ConvertByteToRotation90(0xFF), {270, 270, 270});
    // The signed byte is halved, so the range is lopsided: -128 gives -64, while 127 gives only
    // 63.5.
    EXPECT_FLOAT_EQ(LevelFormat::ConvertSByteToFloat0_5(static_cast<int8_t>(0x80)), -64.0f);
    EXPECT_FLOAT_EQ(LevelFormat::ConvertSByteToFloat0_5(0x7F), 63.5f);
    const DecodedLevel empty = LevelFormat::DecodeCommon(Hex("84 03 00 00 00"));
    EXPECT_TRUE(empty.blocks.empty());
    EXPECT_FLOAT_EQ(empty.defaultYRotation, 90.0f);
}

TEST(LevelFormatTest, AddressesArePaddedAndTyped) {
    EXPECT_EQ(LevelFormat::GetSerializedLevelAddress(1, 7), "SerializedBonuses/SerializedBonus0007.lvl");
    // Four digits is a minimum width; a longer number is kept whole.
    EXPECT_EQ(LevelFormat::GetSerializedLevelAddress(0, 10000), "SerializedLevels/SerializedLevel10000.lvl");
    EXPECT_EQ(LevelFormat::GetSerializedLevelAddress(2, 123), "SerializedChallenges/SerializedChallenge0123.lvl");
    EXPECT_EQ(LevelFormat::GetSerializedLevelAddress(3, 1), std::nullopt);
}

TEST(LevelFormatTest, BadDataFailsWithAClearError) {
    // The offset in the first message is zero-based: the eight bytes present fill 0 to 7, so the
    // failing read is at 8.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"84 03 00 01 45 04 01 02", "level data ends early at byte 8"},
        {"00 00 03 01 00 00 01 00", "axis mode 3 is out of range (0..2)"},
    };
    // Catching by hand instead of using EXPECT_THROW lets the exact message be compared.
    for (const auto& [bytes, message] : cases) {
        try {
            LevelFormat::DecodeCommon(Hex(bytes));
            ADD_FAILURE() << "no error for " << bytes;
        } catch (const LevelFormatError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // An unknown axis mode is harmless while no row is read.
    EXPECT_NO_THROW(LevelFormat::DecodeCommon(Hex("00 00 09 00 00")));
}

// Bonus bytes of `blocks` unit blocks in rows of up to 255.
std::vector<uint8_t> BonusLevelOf(int blocks) {
    std::vector<uint8_t> bytes = {0, 0, 0, 0};
    int rows = 0;
    // A row's count is one byte, hence the cap of 255. For 20000 blocks this makes 78 full rows
    // and one of 110, 79 in total. The differing row numbers keep blocks of separate rows apart.
    for (int left = blocks; left > 0; left -= 255, ++rows) {
        const int count = std::min(left, 255);
        bytes.insert(bytes.end(), {static_cast<uint8_t>(rows % 200), static_cast<uint8_t>(rows / 200), static_cast<uint8_t>(count)});
        for (int b = 0; b < count; ++b) bytes.insert(bytes.end(), {static_cast<uint8_t>(b), 1});
    }
    // The row count is known only after the loop, so its header byte is filled in last. Being one
    // byte, it limits this helper to 255 rows.
    bytes[3] = static_cast<uint8_t>(rows);
    return bytes;
}

TEST(LevelFormatTest, LevelsOverTheBlockLimitAreRefusedBeforeTheyAreBuilt) {
    // The limit is inclusive: exactly MAX_BLOCKS must still decode, and one more must throw.
    EXPECT_EQ(LevelFormat::DecodeBonus(BonusLevelOf(static_cast<int>(LevelFormat::MAX_BLOCKS))).blocks.size(),
              LevelFormat::MAX_BLOCKS);
    try {
        LevelFormat::DecodeBonus(BonusLevelOf(static_cast<int>(LevelFormat::MAX_BLOCKS) + 1));
        ADD_FAILURE() << "a level over the limit decoded";
    } catch (const LevelFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("a level holds at most 20000"), std::string::npos) << e.what();
    }
}

TEST(LevelFormatTest, EncodingRoundTripsGridAndFreeBlocksThroughLzma) {
    DecodedLevel level;
    level.defaultYRotation = 22.5f;
    // The first two blocks differ only in z and sit on half steps with quarter-turn angles, so
    // they suit the row layout. The third, at x = 0.25 and turned 30 degrees, fits neither step
    // and needs the finer free-block form.
    level.blocks.push_back({{1.0f, 0.5f, -3.0f}, {0, 90, 0}, {2, 1, 1}, CubeType::LETHAL, false, 0});
    level.blocks.push_back({{1.0f, 0.5f, 4.5f}, {0, 90, 0}, {2, 1, 1}, CubeType::LETHAL, false, 0});
    level.blocks.push_back({{0.25f, 1.0f, 0.0f}, {0, 30, 0}, {1, 1, 1}, CubeType::GEM, false, 0});
    const std::vector<uint8_t> stream = engine::CompressLzmaAlone(LevelFormat::EncodeCommon(level));
    const DecodedLevel back = LevelFormat::DecodeCommon(engine::DecompressLzmaAlone(stream));
    ASSERT_EQ(back.blocks.size(), 3u);
    EXPECT_FLOAT_EQ(back.defaultYRotation, 22.5f);
    // Comparing by index also requires the round trip to keep this order, grid blocks before the
    // free one.
    for (size_t i = 0; i < 3; ++i) {
        ExpectVec(back.blocks[i].position, level.blocks[i].position);
        ExpectVec(back.blocks[i].euler, level.blocks[i].euler);
        ExpectVec(back.blocks[i].scale, level.blocks[i].scale);
        EXPECT_EQ(back.blocks[i].type, level.blocks[i].type);
    }
}

TEST(LevelFormatTest, CorruptOrTruncatedStreamsAreRefused) {
    const std::vector<uint8_t> stream = engine::CompressLzmaAlone(Hex(COMMON_EXAMPLE));
    EXPECT_THROW(engine::DecompressLzmaAlone({}), engine::LzmaError);
    // Sixteen bytes hold the 13-byte header and just three bytes of payload, too few to start
    // LZMA's range decoder.
    EXPECT_THROW(engine::DecompressLzmaAlone(std::span(stream).first(16)), engine::LzmaError);
    std::vector<uint8_t> corrupt = stream;
    // Starting at 13 leaves the header intact, so the refusal has to come from the payload. Its
    // first byte must be zero in LZMA, and the xor makes it 0x5A.
    for (size_t i = 13; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
    EXPECT_THROW(engine::DecompressLzmaAlone(corrupt), engine::LzmaError);
}

#ifdef BLOCKFALL_BUILD_DIR
std::string RunTool(const std::string& args, int& status) {
    // Merging stderr into stdout lets callers check error messages in the returned text. The shell
    // splits args, so they must already be in command-line form.
    const std::string command = std::string(BLOCKFALL_BUILD_DIR) + "/blockfall-level " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose waits for the tool and returns a wait status, from which the exit code is extracted;
    // -1 means the pipe never opened.
    status = pipe ? WEXITSTATUS(pclose(pipe)) : -1;
    return output;
}

TEST(LevelToolTest, DumpPrintsTheRootThenOneLinePerBlock) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / "SerializedBonus0001.lvl";
    const std::vector<uint8_t> stream = engine::CompressLzmaAlone(Hex(BONUS_EXAMPLE));
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // tool opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), static_cast<long>(stream.size()));
    int status = 0;
    const std::string output = RunTool("dump " + file.string() + " --type bonus", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output,
              "{\"defaultYRotation\":0.0}\n"
              "{\"position\":[-0.5,0.0,2.0],\"euler\":[0.0,0.0,0.0],\"scale\":[1.0,1.0,1.0],\"type\":\"BLOCK\","
              "\"colored\":true,\"colorIndex\":3}\n"
              "{\"position\":[0.5,0.0,2.0],\"euler\":[0.0,0.0,0.0],\"scale\":[1.0,1.0,1.0],\"type\":\"BLOCK\","
              "\"colored\":true,\"colorIndex\":0}\n");

    std::ofstream(dir.Path() / "bad.lvl") << "not a level";
    const std::string error = RunTool("dump " + (dir.Path() / "bad.lvl").string() + " --type common", status);
    // Exit code 1 reports a file that cannot be decoded, 2 an unknown value for --type.
    EXPECT_EQ(status, 1);
    EXPECT_NE(error.find("bad.lvl"), std::string::npos) << error;
    RunTool("dump " + file.string() + " --type sideways", status);
    EXPECT_EQ(status, 2);
}
#endif

}  // namespace
