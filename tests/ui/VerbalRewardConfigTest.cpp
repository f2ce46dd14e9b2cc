// Reading the verbal rewards' configuration: the shipped file, and files that are broken in one
// field, which are refused with the file and the field named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/ui/hud/VerbalRewardConfig.h"
#include "tests/TestSupport.h"

namespace hudtest {
namespace {

using blockfall::VerbalRewardConfig;

#ifndef BLOCKFALL_SOURCE_ASSETS
// Used when the build does not define the folder. The path is relative, so the test then has to
// run from the directory that holds assets.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

TEST(VerbalRewardConfigTest, TheShippedFileReadsEveryTierAndMoment) {
    std::string error;
    const auto config = VerbalRewardConfig::Load(
        std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / VerbalRewardConfig::FILE_NAME, error);
    // Stops here when the file was refused, since the lines below read through the result; the
    // reason is printed from error.
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->TextsOf(1).size(), 12u);
    EXPECT_EQ(config->TextsOf(2).size(), 17u);
    EXPECT_EQ(config->TextsOf(3).front(), "Incredible!");
    EXPECT_FALSE(config->runSteps.empty());
    EXPECT_EQ(config->lastBlockTier, 3);
}

TEST(VerbalRewardConfigTest, ReadsEveryFieldAndNamesTheBrokenOne) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "VerbalRewards.json";
    struct Case {
        const char* json;
        const char* errorPart;  // empty: reads
    };
    // The first case is valid and leaves tier1 out. The others break one rule each: a tier's list
    // may not be empty nor hold an empty text, the gap must be above 0, the swallowed counts may
    // not fall (9, then 4, is reported at index 1), a step's tier may not be 4, and lastBlockTier
    // must be a number.
    const Case cases[] = {
        {R"({"texts": {"tier2": ["Yes!"]}, "quickRun": {"maxGapSeconds": 0.3, "steps": [{"swallowed": 5, "tier": 2}]},
             "lastBlockTier": 0})",
         ""},
        {R"({"texts": {"tier1": []}})", "texts.tier1"},
        {R"({"texts": {"tier3": ["Wow!", ""]}})", "texts.tier3[1]"},
        {R"({"quickRun": {"maxGapSeconds": 0}})", "quickRun.maxGapSeconds"},
        {R"({"quickRun": {"steps": [{"swallowed": 9, "tier": 1}, {"swallowed": 4, "tier": 2}]}})",
         "quickRun.steps[1].swallowed"},
        {R"({"quickRun": {"steps": [{"swallowed": 9, "tier": 4}]}})", "quickRun.steps[0].tier"},
        {R"({"lastBlockTier": "top"})", "lastBlockTier"},
        {R"({"texts": )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The unnamed stream empties the file left by the previous case and is closed at the end
        // of this statement, so Load finds the whole text on disk.
        std::ofstream(file) << c.json;
        std::string error;
        const auto config = VerbalRewardConfig::Load(file, error);
        if (std::string(c.errorPart).empty()) {
            ASSERT_TRUE(config) << error;
            EXPECT_EQ(config->TextsOf(2), (std::vector<std::string>{"Yes!"}));
            EXPECT_EQ(config->TextsOf(1), VerbalRewardConfig::Defaults().TextsOf(1))
                << "a tier left out keeps its texts";
            EXPECT_FLOAT_EQ(config->runMaxGapSeconds, 0.3f);
            ASSERT_EQ(config->runSteps.size(), 1u);
            EXPECT_EQ(config->runSteps[0].tier, 2);
            EXPECT_EQ(config->lastBlockTier, 0);
            continue;
        }
        EXPECT_FALSE(config);
        // A refusal gives no config at all, and its message must hold both the file's path and the
        // field.
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace hudtest
