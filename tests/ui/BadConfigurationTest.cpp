// A game whose application configuration holds a number outside its range still plays: the error
// names the file and the field, the built-in value is used in its place, and the screens that
// pop up with the configured ease (the win screen's button) grow to their size and take taps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/ui/GameUiFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace blockfall;

class BadConfigurationTest : public menustest::GameUiFixture {
protected:
    testsupport::TempDir root;
    fs::path assets = root.Path() / "assets";

    // A copy of the shipped assets whose AppConfig.json has `change` applied.
    template <class Change>
    fs::path AssetsWithAppConfig(Change change) {
        fs::copy(BLOCKFALL_SOURCE_ASSETS, assets, fs::copy_options::recursive);
        const fs::path file = assets / "config" / "AppConfig.json";
        nlohmann::json config = nlohmann::json::parse(std::ifstream(file));
        change(config);
        std::ofstream(file, std::ios::trunc) << config.dump(2);
        return file;
    }
};

TEST_F(BadConfigurationTest, AnEaseTimeOutOfRangeIsReportedAndTheWinScreenStillLeadsOn) {
    // The ease every button and panel pops up with; 1e300 is inf as a float, and made its end NaN.
    const fs::path file = AssetsWithAppConfig([](nlohmann::json& config) { config["elasticEase"][1]["time"] = 1e300; });
    engine::LogCapture log;
    CommandLine options;
    options.assetsDir = assets.string();
    ASSERT_NO_FATAL_FAILURE(StartGame(options));
    bool named = false;
    for (const std::string& message : log.Messages(engine::LogLevel::Error))
        named = named || (message.find(file.string()) != std::string::npos &&
                          message.find("field \"elasticEase[1].time\": must be a number from 0 to 1") != std::string::npos);
    EXPECT_TRUE(named) << "the out-of-range ease time was not reported";

    ASSERT_EQ(PlayWithBot(), "WON");
    ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("WinMenu/NextButton")); }, 60 * 5))
        << "the next button never grew to its size (scale " << Object("WinMenu/NextButton").GetTransform().GetLocalScale().x
        << ")";
    Tap(Object("WinMenu/NextButton"));
    ASSERT_TRUE(SceneTransitionManager::instance->IsTransitioning()) << "the next button took no tap";
    EXPECT_TRUE(game->RunUntil(LevelReady, 600)) << "the second level never came";
}

}  // namespace
