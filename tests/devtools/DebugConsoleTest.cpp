// The developer console's command line and the key shortcuts (developer builds only).
#include <gtest/gtest.h>

#include "src/devtools/DebugConsole.h"

#if BLOCKFALL_DEVTOOLS
#include <sstream>

#include "app/Game.h"
#include "engine/core/Log.h"
#include "src/core/SceneTransitionManager.h"
#include "src/devtools/DebugShortcuts.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "tests/TestSupport.h"

using namespace blockfall;
using engine::LogLevel;

namespace {

class DebugConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { DebugConsole::Clear(); }
    void TearDown() override { DebugConsole::Clear(); }
};

TEST_F(DebugConsoleTest, CommandsRunByNameOrByNamespaceWithTheirArguments) {
    int level = 0;
    std::pair<std::string, std::string> unlocked;
    DebugConsole::AddCommand("level", "Loads the desired level", DebugConsole::IntArgument([&](int n) { level = n; }),
                             "progression");
    DebugConsole::AddCommand("unlock", "Unlocks a skin",
                             DebugConsole::TwoStringArguments([&](const std::string& a, const std::string& b) {
                                 unlocked = {a, b};
                             }),
                             "skins");
    EXPECT_TRUE(DebugConsole::Execute("progression.level 12"));
    EXPECT_EQ(level, 12);
    EXPECT_TRUE(DebugConsole::Execute("level 7"));
    EXPECT_EQ(level, 7);
    EXPECT_TRUE(DebugConsole::Execute("unlock hole ufo"));
    EXPECT_EQ(unlocked, (std::pair<std::string, std::string>{"hole", "ufo"}));
}

TEST_F(DebugConsoleTest, BadLinesAreRefusedWithAClearError) {
    DebugConsole::AddCommand("level", "", DebugConsole::IntArgument([](int) {}), "progression");
    DebugConsole::AddCommand("reset", "", DebugConsole::NoArgument([] {}));
    DebugConsole::AddCommand("reset", "", DebugConsole::NoArgument([] {}), "roulette");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bogus", "Unknown command \"bogus\""},
        {"skins.level 3", "Unknown command \"skins.level\""},
        {"level twelve", "Command \"progression.level\" takes int"},
        {"level", "Command \"progression.level\" takes int"},
        {"roulette.reset now", "Command \"roulette.reset\" takes no arguments"},
        {"reset", "Command \"reset\" is ambiguous; use one of \"reset\" \"roulette.reset\""},
    };
    for (const auto& [line, message] : cases) {
        engine::LogCapture capture;
        EXPECT_FALSE(DebugConsole::Execute(line)) << line;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, message)) << line;
    }
}

TEST(DebugShortcutsTest, OneShortcutPerKeyAndAHelpLineEach) {
    DebugShortcuts::Reset();
    DebugShortcuts::Add(engine::Key::G, "addgems 1000", "spendgems 1000");
    DebugShortcuts::Add(engine::Key::P, "Take screenshot", [] {});
    engine::LogCapture capture;
    DebugShortcuts::Add(engine::Key::G, "setgems 5");
    DebugShortcuts::Add(engine::Key::P, "Other", [] {});
    DebugShortcuts::Add(engine::Key::R, "Other", [] {});
    EXPECT_TRUE(capture.Contains(
        LogLevel::Error, "Key G already is a console shortcut and command \"setgems 5\" can't be attached to it"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error,
                                 "Key P already is an action shortcut and the new action can't be attached to it"));
    EXPECT_TRUE(capture.Contains(
        LogLevel::Error, "Key R is registered as a console shortcut and the new action shortcut can't be attached to it"));
    EXPECT_EQ(DebugShortcuts::GetHelpString(),
              "R: reset\nU: toggleui\nG: addgems 1000 / spendgems 1000\nP: Take screenshot");
    DebugShortcuts::Reset();
}

TEST(DebugConsoleGameTest, ConsoleLinesFromTheCommandLineRunOnceTheLevelIsUp) {
    testsupport::TempDir data;
    CommandLine options;
    options.headless = true;
    options.dataDir = data.String();
    options.consoleCommands = {"progression.level 12", "addgems 100"};
    Game game(options);
    ASSERT_TRUE(game.IsReady()) << game.Error();
    game.RunUntil([] { return LevelManager::instance && LevelManager::instance->GetCommonLevelNumber() == 12 &&
                              !SceneTransitionManager::instance->IsTransitioning(); },
                  1200);
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 12);
    EXPECT_EQ(GemManager::instance->GetGemCount(), 100);
    // The shortcut G adds a thousand more through the same console.
    game.GetScriptedInput().KeyDown(engine::Key::G);
    game.RunFrame();
    EXPECT_EQ(GemManager::instance->GetGemCount(), 1100);
}

}  // namespace
#else
TEST(DebugConsoleTest, ReleaseBuildsCarryNoConsole) {
    EXPECT_FALSE(blockfall::DebugConsole::IsAvailable());
    EXPECT_FALSE(blockfall::DebugConsole::Execute("level 3"));
}
#endif
