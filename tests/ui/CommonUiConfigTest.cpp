// Reading the common screens' configuration: the shipped file, and files that are broken in one
// field, which are refused with the file and the field named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/ui/CommonUiConfig.h"
#include "tests/TestSupport.h"

namespace menustest {
namespace {

using blockfall::CommonUiConfig;
using BottomButton = blockfall::StartMenu::BottomButton;

#ifndef BLOCKFALL_SOURCE_ASSETS
// Used when the build passes no asset path. It is relative, so the tests must then run from the
// folder that holds assets.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

TEST(CommonUiConfigTest, TheShippedFileReads) {
    std::string error;
    const auto config =
        CommonUiConfig::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / CommonUiConfig::FILE_NAME, error);
    ASSERT_TRUE(config) << error;
    // These values are pinned to the shipped file: a change to its start level or to the label for
    // skins has to be made here too.
    EXPECT_EQ(config->startMenuMinLevel, 3);
    EXPECT_FALSE(config->startMenuBottomButtons.empty());
    EXPECT_EQ(config->LookOf(BottomButton::SKINS).label, "Skins");
}

// Runs a table of small files through Load, writing each to the same path. The first must read
// with the values given; the others must be refused.
TEST(CommonUiConfigTest, ReadsEveryFieldAndNamesTheBrokenOne) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "CommonUiConfig.json";
    struct Case {
        const char* json;
        // Looked for as a substring of the error, so it need not be the whole message.
        const char* errorPart;  // empty: reads
    };
    // The faults cover a negative duration, a fraction where a whole count is needed, wrong JSON
    // types, a number far beyond float range, an unknown button type, an icon that is not
    // hexadecimal and a file cut short. The first case also leaves out fields such as
    // shakeSeconds, which must not be an error.
    const Case cases[] = {
        {R"({"startMenuMinLevel": 5, "hasStartOverlay": true, "showRestartButton": false, "showSkipLevelButton": false,
             "startMenuBottomButtons": [{"type": "ROULETTE", "lockLevel": 8}, {"type": "REWARD"}],
             "bottomButtonLooks": {"ROULETTE": {"label": "Wheel", "icon": "f1cd"}},
             "lockedButton": {"message": "From {level} on - {level}", "messageSeconds": 2, "shakeSwings": 5},
             "redBlockHint": {"text": "Red is bad", "delaySeconds": 0.25}})",
         ""},
        {R"({"lockedButton": {"shakeSeconds": -1}})", "lockedButton.shakeSeconds"},
        {R"({"lockedButton": {"shakeSwings": 1.5}})", "lockedButton.shakeSwings"},
        {R"({"lockedButton": "wobble"})", "lockedButton"},
        {R"({"redBlockHint": {"text": 7}})", "redBlockHint.text"},
        {R"({"redBlockHint": {"delaySeconds": 1e300}})", "redBlockHint.delaySeconds"},
        {R"({"startMenuBottomButtons": [{"type": "SHOP"}]})", "startMenuBottomButtons[0].type"},
        {R"({"startMenuBottomButtons": [{"type": "SKINS", "lockLevel": "ten"}]})", "startMenuBottomButtons[0].lockLevel"},
        {R"({"startMenuMinLevel": "three"})", "startMenuMinLevel"},
        {R"({"bottomButtonLooks": {"SKINS": {"icon": "zz"}}})", "bottomButtonLooks.SKINS.icon"},
        {R"({"startMenuBottomButtons": )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Load reads it. Opening truncates, so a short case keeps no tail of a longer one before
        // it.
        std::ofstream(file) << c.json;
        // Fresh for each case, so an earlier message cannot satisfy the checks below.
        std::string error;
        const auto config = CommonUiConfig::Load(file, error);
        // The expected values belong to the one case that reads. Another readable case would need
        // values of its own.
        if (std::string(c.errorPart).empty()) {
            ASSERT_TRUE(config) << error;
            EXPECT_EQ(config->startMenuMinLevel, 5);
            EXPECT_TRUE(config->hasStartOverlay);
            EXPECT_FALSE(config->showRestartButton);
            EXPECT_FALSE(config->showSkipLevelButton);
            ASSERT_EQ(config->startMenuBottomButtons.size(), 2u);
            EXPECT_EQ(config->startMenuBottomButtons[0].type, BottomButton::ROULETTE);
            EXPECT_EQ(config->startMenuBottomButtons[0].lockLevel, 8);
            // The REWARD entry gives no lockLevel, which must read as 0.
            EXPECT_EQ(config->startMenuBottomButtons[1].lockLevel, 0);
            EXPECT_EQ(config->LookOf(BottomButton::ROULETTE).label, "Wheel");
            // The icon is written as hexadecimal text: "f1cd" becomes 0xf1cd, or 61901.
            EXPECT_EQ(config->LookOf(BottomButton::ROULETTE).icon, 0xf1cdu);
            // The message holds {level} twice, and both places must be filled in, not just the
            // first.
            EXPECT_EQ(config->LockedMessage(12), "From 12 on - 12");
            EXPECT_FLOAT_EQ(config->lockedButton.messageSeconds, 2.0f);
            EXPECT_EQ(config->lockedButton.shakeSwings, 5);
            EXPECT_EQ(config->redBlockHint.text, "Red is bad");
            EXPECT_FLOAT_EQ(config->redBlockHint.delaySeconds, 0.25f);
        } else {
            // One broken field refuses the whole file: no half-read configuration comes back.
            EXPECT_FALSE(config);
            EXPECT_NE(error.find(file.string()), std::string::npos) << error;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace menustest
