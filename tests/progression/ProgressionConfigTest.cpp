// The progression configuration asset: the shipped file, its checks, and its agreement with the
// level files that ship beside it.
#include <gtest/gtest.h>

#include <fstream>

#include "src/levels/LevelFormat.h"
#include "src/progression/ProgressionConfig.h"
#include "tests/TestSupport.h"

using namespace blockfall;

namespace {

// Taken from the source assets, so the tests judge the real configuration and not a copy.
const std::filesystem::path SHIPPED = std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / ProgressionConfig::FILE_NAME;

// Stricter than Load, which asks for one repeatable level: the shipped game must have at least
// two, and at least one bonus level.
TEST(ProgressionConfigTest, TheShippedConfigurationIsValid) {
    std::string error;
    std::optional<ProgressionConfig> config = ProgressionConfig::Load(SHIPPED, error);
    ASSERT_TRUE(config) << error;
    EXPECT_GE(config->RepeatableLevelCount(), 2);
    EXPECT_GT(config->bonusLevelCount, 0);
}

TEST(ProgressionConfigTest, ABrokenConfigurationNamesItsField) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "ProgressionConfig.json";
    struct Case {
        const char* json;
        const char* expected;  // part of the error
    };
    // Each text breaks one rule and leaves the other fields out. With three common levels, marking
    // 1, 2 and 3 unique leaves none to repeat, and 4 lies outside 1 to 3. The value 2147483647
    // fits a 32-bit int and 1e300 fits no integer type, so the range must be checked before any
    // conversion. The object with 6 lacks its closing brace.
    const Case cases[] = {
        {R"({"commonLevelCount": 0})", "\"commonLevelCount\""},
        {R"({"commonLevelCount": "sixty"})", "\"commonLevelCount\""},
        {R"({"commonLevelCount": 3, "uniqueLevels": [1, 2, 3]})", "at least one common level must be repeatable"},
        {R"({"commonLevelCount": 3, "uniqueLevels": [4]})", "4 is not a common level"},
        {R"({"bonusLevelCount": -1})", "\"bonusLevelCount\""},
        {R"({"minLevelsPerBonus": 5, "maxLevelsPerBonus": 3})", "\"maxLevelsPerBonus\""},
        {R"([1, 2])", "the top level must be an object"},
        {R"({"commonLevelCount": 6)", "not valid JSON"},
        {R"({"maxLevelsPerBonus": 2147483647})", "field \"maxLevelsPerBonus\": must be a whole number from 0 to 1000"},
        {R"({"commonLevelCount": 2147483647})", "field \"commonLevelCount\": must be a whole number from 1 to 100000"},
        {R"({"commonLevelCount": 1e300})", "field \"commonLevelCount\": must be a whole number from 1 to 100000, not 1e+300"},
        {R"({"rateOfferLevel": 4.5})", "field \"rateOfferLevel\": must be a whole number"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Load opens the file. Opening it also empties the file of the previous case.
        std::ofstream(file) << c.json;
        // A fresh string for each case, so an old message cannot satisfy the search below.
        std::string error;
        EXPECT_FALSE(ProgressionConfig::Load(file, error)) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " gave: " << error;
    }
    std::string error;
    // A file that does not exist is reported as unreadable, apart from the errors about its
    // content.
    EXPECT_FALSE(ProgressionConfig::Load(dir.Path() / "missing.json", error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// The "?" stands in when there is no address for a number. No such file is expected, so a counted
// level without an address fails as missing.
std::string Address(int type, int number) { return LevelFormat::GetSerializedLevelAddress(type, number).value_or("?"); }

// Once level files ship, the counts must name exactly the files present.
TEST(ProgressionConfigTest, TheCountsMatchTheShippedLevelFiles) {
    const std::filesystem::path streaming = std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "StreamingAssets";
    std::string error;
    std::optional<ProgressionConfig> config = ProgressionConfig::Load(SHIPPED, error);
    ASSERT_TRUE(config) << error;
    // Both arrays share one index: `counts[i]` belongs to `types[i]`.
    const int types[] = {0, 1};  // common, bonus
    const int counts[] = {config->commonLevelCount, config->bonusLevelCount};
    // Level 1 of either type is enough to switch the check on, and then both counts are held to
    // the files.
    bool anyShipped = false;
    for (int i = 0; i < 2; ++i)
        if (std::filesystem::exists(streaming / Address(types[i], 1))) anyShipped = true;
    // The skip returns from the test, so the loops below do not report every counted level as
    // missing.
    if (!anyShipped) GTEST_SKIP() << "no level files ship yet";
    // Levels are numbered from 1. With a count of 60, files 1 to 60 must exist and file 61 must
    // not, so a count that is too high or too low fails.
    for (int i = 0; i < 2; ++i) {
        for (int number = 1; number <= counts[i]; ++number)
            EXPECT_TRUE(std::filesystem::exists(streaming / Address(types[i], number)))
                << Address(types[i], number) << " is counted but missing";
        EXPECT_FALSE(std::filesystem::exists(streaming / Address(types[i], counts[i] + 1)))
            << Address(types[i], counts[i] + 1) << " ships but is not counted";
    }
}

}  // namespace
