// The program's options and its configuration file errors.
#include <gtest/gtest.h>

#include <fstream>

#include "app/CommandLine.h"
#include "src/core/AppConfig.h"
#include "tests/TestSupport.h"

using namespace blockfall;

namespace {

// One long command line covers plain switches, numbers, pairs and repeated options together, so it
// also shows that they do not disturb each other.
TEST(CommandLineTest, ParsesTheCommonOptions) {
    std::string error;
    // A repeated option such as --ads-sdk or --games-service must add to its list instead of
    // replacing the earlier value; the order of the entries is checked below.
    auto line = CommandLine::Parse({"--headless", "--frames", "120", "--seed", "7", "--data-dir", "/tmp/x",
                                    "--trace-events", "--safe-area", "90,34", "--size", "600x800", "--ads-sdk",
                                    "fillRate=0.5", "--ads-sdk", "showOutcome=closed-early", "--games-service",
                                    "signedIn=true", "--games-service", "signIn=refused", "--cloud-dir", "/tmp/cloud"},
                                   error);
    // Stops the test when parsing fails, since the checks below dereference the result; safeArea
    // is guarded in the same way.
    ASSERT_TRUE(line) << error;
    EXPECT_TRUE(line->headless);
    EXPECT_EQ(line->frames, 120);
    EXPECT_EQ(line->seed, 7u);
    EXPECT_EQ(line->dataDir, "/tmp/x");
    EXPECT_TRUE(line->traceEvents);
    EXPECT_EQ(line->width, 600);
    EXPECT_EQ(line->height, 800);
    ASSERT_TRUE(line->safeArea);
    EXPECT_EQ(line->safeArea->top, 90);
    EXPECT_EQ(line->safeArea->bottom, 34);
    EXPECT_NE(CommandLine::Usage().find("--safe-area TOP,BOTTOM"), std::string::npos);
    EXPECT_EQ(line->adsSdk, (std::vector<std::string>{"fillRate=0.5", "showOutcome=closed-early"}));
    EXPECT_EQ(line->gamesService, (std::vector<std::string>{"signedIn=true", "signIn=refused"}));
    EXPECT_EQ(line->cloudDir, "/tmp/cloud");
}

// Each case pairs an argument list with the complete error text, so rewording a message means
// changing this table too. Some cases need more than a look at the format: 2024-02-30 is well
// formed but no real day, and cut-outs of 500 + 500 = 1000 pixels exceed a height of 960 that is
// given only after --safe-area, so that check has to wait until the size is known.
TEST(CommandLineTest, BadOptionsAreNamedInTheError) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--frames"}, "option --frames needs a value"},
        {{"--frames", "ten"}, "option --frames needs a non-negative number, not 'ten'"},
        {{"--size", "big"}, "option --size needs WIDTHxHEIGHT, not 'big'"},
        {{"--ads-sdk", "fillRate"}, "option --ads-sdk: expected key=value, not 'fillRate'"},
        {{"--ads-sdk", "fillRate=2"}, "option --ads-sdk: field \"fillRate\": must be a number from 0 to 1"},
        {{"--ads-sdk", "colour=red"}, "option --ads-sdk: unknown field \"colour\""},
        {{"--now", "2024-03-06 12:00"}, "option --now needs a local time YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS, not '2024-03-06 12:00'"},
        {{"--now", "2024-02-30T12:00"}, "option --now needs a local time YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS, not '2024-02-30T12:00'"},
        {{"--from-notification", "-3"}, "option --from-notification needs a notification id >= 0, not '-3'"},
        {{"--notifications-sdk", "desktop=maybe"}, "option --notifications-sdk: field \"desktop\": must be true or false"},
        {{"--games-service", "signedIn=perhaps"}, "option --games-service: field \"signedIn\": must be true or false"},
        {{"--cloud-dir"}, "option --cloud-dir needs a value"},
        {{"--safe-area", "90"}, "option --safe-area needs TOP,BOTTOM in whole pixels >= 0, not '90'"},
        {{"--safe-area", "90,-4"}, "option --safe-area needs TOP,BOTTOM in whole pixels >= 0, not '90,-4'"},
        {{"--safe-area", "a,b"}, "option --safe-area needs TOP,BOTTOM in whole pixels >= 0, not 'a,b'"},
        {{"--safe-area", "500,500", "--size", "540x960"},
         "option --safe-area leaves no screen: 500 + 500 pixels of cut-outs on a screen 960 pixels high"},
        {{"--open"}, "option --open needs a value"},
        {{"--open", ""}, "option --open knows the screens: challenges, skins, idle, roulette, chestroom, not ''"},
        {{"--meta"}, "option --meta needs --bot"},
        {{"--data-dir", ""}, "option --data-dir needs a path, not an empty one"},
        {{"--config-dir", ""}, "option --config-dir needs a path, not an empty one"},
        {{"--assets", ""}, "option --assets needs a path, not an empty one"},
        {{"--remote-config", ""}, "option --remote-config needs a path, not an empty one"},
        {{"--screenshot", ""}, "option --screenshot needs a path, not an empty one"},
    };
    for (const auto& [args, expected] : cases) {
        // Fresh for each case, so that a message left by the previous one cannot pass for this
        // one.
        std::string error;
        EXPECT_FALSE(CommandLine::Parse(args, error));
        EXPECT_EQ(error, expected);
    }
}

// Loads the configuration from the source assets instead of a made-up one, so an edit to that JSON
// which the loader refuses fails here, with the loader's message in the output.
TEST(AppConfigTest, ShippedConfigurationLoads) {
    std::string error;
    auto config = AppConfig::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / "AppConfig.json", error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->targetStore, Store::UNDEFINED);
    EXPECT_TRUE(config->elasticEase.has_value());
    // The play area's shipped values are the built-in defaults.
    const PlayAreaConfig defaults;
    // A value changed on one side only, in the JSON or in PlayAreaConfig, fails here; both must
    // move together.
    EXPECT_FLOAT_EQ(config->playArea.hudTopBand, defaults.hudTopBand);
    EXPECT_FLOAT_EQ(config->playArea.countersBand, defaults.countersBand);
    EXPECT_FLOAT_EQ(config->playArea.wallMargin, defaults.wallMargin);
    EXPECT_FLOAT_EQ(config->playArea.wallSightMargin, defaults.wallSightMargin);
    EXPECT_FLOAT_EQ(config->playArea.failShakeAmplitude, defaults.failShakeAmplitude);
    EXPECT_FLOAT_EQ(config->playArea.failShakeSeconds, defaults.failShakeSeconds);
}

// The texts cover a wrong type, a wrong length, an unknown name, broken JSON and numbers out of
// range. 1e300 is far beyond what an int can hold, so the range must be checked before any
// conversion to int, and the nested cases expect the full dotted name, such as
// playArea.hudTopBand.
TEST(AppConfigTest, ErrorsNameTheFileAndTheField) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / "AppConfig.json";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"ads": "yes"})", "field \"ads\""},
        {R"({"transitionColor": [1, 0]})", "field \"transitionColor\": expected [r, g, b, a]"},
        {R"({"targetStore": "SHOP"})", "field \"targetStore\""},
        {R"({"ads": tru)", "not valid JSON"},
        {R"({"crossPromotionLevelIncrement": 1e300})",
         "field \"crossPromotionLevelIncrement\": must be a whole number from 0 to 1000, not 1e+300"},
        {R"({"playArea": 3})", "field \"playArea\": expected an object"},
        {R"({"playArea": {"hudTopBand": 0.9}})", "field \"playArea.hudTopBand\": must be a number from 0 to 0.5, not 0.9"},
        {R"({"playArea": {"wallMargin": -1}})", "field \"playArea.wallMargin\": must be a number from 0 to 5, not -1"},
        {R"({"playArea": {"failShakeSeconds": "long"}})", "field \"playArea.failShakeSeconds\": must be a number"},
    };
    for (const auto& [text, expected] : cases) {
        // The temporary stream empties the old file, writes, and closes at the end of this
        // statement, so Load finds just this case's text on disk.
        std::ofstream(file) << text;
        std::string error;
        EXPECT_FALSE(AppConfig::Load(file, error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        // Only a part of the message is compared, unlike in the command-line cases, so the text
        // around the expected part may change.
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
    std::string error;
    // A file that does not exist must fail as unreadable, not as invalid JSON.
    EXPECT_FALSE(AppConfig::Load(dir.Path() / "missing.json", error));
    EXPECT_NE(error.find("missing.json: cannot be read"), std::string::npos) << error;
}

}  // namespace
