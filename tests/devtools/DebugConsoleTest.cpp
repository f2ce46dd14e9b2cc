// The developer console's command line and the key shortcuts (developer builds only).
#include <gtest/gtest.h>

#include "src/devtools/DebugConsole.h"

#if BLOCKFALL_DEVTOOLS
#include "app/Game.h"
#include "engine/core/Log.h"
#include "src/core/SceneTransitionManager.h"
#include "src/devtools/DebugShortcuts.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/ui/framework/UiManagerBase.h"
#include "tests/TestSupport.h"

using namespace blockfall;
using engine::LogLevel;

namespace {

// The command list and the console's visibility are static and outlive a test. Clearing before
// drops what earlier tests registered; clearing after drops commands whose lambdas refer to local
// variables of the finished test.
class DebugConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { DebugConsole::Clear(); }
    void TearDown() override {
        DebugConsole::Clear();
        DebugConsole::SetVisible(false);
    }
};

TEST_F(DebugConsoleTest, CommandsRunByNameOrByNamespaceWithTheirArguments) {
    int level = 0;
    std::string pack;
    std::pair<std::string, std::string> unlocked;
    DebugConsole::AddCommand("level", "Loads the desired level", DebugConsole::IntArgument([&](int n) { level = n; }),
                             "progression");
    DebugConsole::AddCommand("unlockpack", "Unlocks every skin in pack",
                             DebugConsole::StringArgument([&](const std::string& p) { pack = p; }), "skins");
    DebugConsole::AddCommand("unlock", "Unlocks a skin",
                             DebugConsole::TwoStringArguments([&](const std::string& a, const std::string& b) {
                                 unlocked = {a, b};
                             }),
                             "skins");
    EXPECT_TRUE(DebugConsole::Execute("progression.level 12"));
    EXPECT_EQ(level, 12);
    // Extra blanks around and between the words are ignored, and the minus sign belongs to the
    // number.
    EXPECT_TRUE(DebugConsole::Execute("  level   -7 "));
    EXPECT_EQ(level, -7);
    EXPECT_TRUE(DebugConsole::Execute("unlockpack animals"));
    EXPECT_EQ(pack, "animals");
    EXPECT_TRUE(DebugConsole::Execute("skins.unlock hole ufo"));
    EXPECT_EQ(unlocked, (std::pair<std::string, std::string>{"hole", "ufo"}));
}

TEST_F(DebugConsoleTest, BadLinesAreRefusedWithAClearErrorAndRunNothing) {
    int runs = 0;
    // The handlers below all add to the same counter, so a single check at the end proves that
    // none of the refused lines ran anything.
    DebugConsole::AddCommand("level", "", DebugConsole::IntArgument([&](int) { ++runs; }), "progression");
    DebugConsole::AddCommand("unlock", "",
                             DebugConsole::TwoStringArguments([&](const std::string&, const std::string&) { ++runs; }),
                             "skins");
    DebugConsole::AddCommand("reset", "", DebugConsole::NoArgument([&] { ++runs; }), "roulette");
    DebugConsole::AddCommand("reset", "", DebugConsole::NoArgument([&] { ++runs; }), "tutorial");
    // The lines cover an unknown name, a known name in the wrong namespace, a word that is no
    // whole number ("12x" must not pass as 12), numbers just outside int such as 2147483648, a
    // wrong count of arguments and an ambiguous name. Once the command is found, the error gives
    // its full name even when the line used the short one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bogus", "Unknown command \"bogus\""},
        {"skins.level 3", "Unknown command \"skins.level\""},
        {"level twelve", "Command \"progression.level\" takes int, not \"twelve\""},
        {"level 12x", "Command \"progression.level\" takes int, not \"12x\""},
        {"level 99999999999",
         "Command \"progression.level\" takes int from -2147483648 to 2147483647, not 99999999999"},
        {"level 2147483648", "Command \"progression.level\" takes int from -2147483648 to 2147483647, not 2147483648"},
        {"level -2147483649",
         "Command \"progression.level\" takes int from -2147483648 to 2147483647, not -2147483649"},
        {"level", "Command \"progression.level\" takes int"},
        {"level 1 2", "Command \"progression.level\" takes int"},
        {"unlock hole", "Command \"skins.unlock\" takes string string"},
        {"roulette.reset now", "Command \"roulette.reset\" takes no arguments"},
        {"reset", "Command \"reset\" is ambiguous; use one of \"roulette.reset\" \"tutorial.reset\""},
    };
    for (const auto& [line, message] : cases) {
        // A new capture for each line, so a message left by an earlier line can't satisfy this
        // check.
        engine::LogCapture capture;
        EXPECT_FALSE(DebugConsole::Execute(line)) << line;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, message)) << line;
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(DebugConsoleTest, ABareNameMeansTheCommandOutsideNamespacesBeforeNamespacedOnes) {
    // The R shortcut's "reset" must keep restarting the scene once the roulette adds its own "reset".
    std::string ran;
    DebugConsole::AddCommand("reset", "Resets the scene", DebugConsole::NoArgument([&] { ran = "scene"; }));
    // Registered later under the same name, yet it must neither replace the first command nor make
    // the bare name ambiguous.
    DebugConsole::AddCommand("reset", "Resets the timer", DebugConsole::NoArgument([&] { ran = "roulette"; }),
                             "roulette");
    EXPECT_TRUE(DebugConsole::Execute("reset"));
    EXPECT_EQ(ran, "scene");
    EXPECT_TRUE(DebugConsole::Execute("roulette.reset"));
    EXPECT_EQ(ran, "roulette");
}

TEST_F(DebugConsoleTest, AliasesNameTheSameCommand) {
    int environment = -1;
    DebugConsole::AddCommand("environment", "Sets the current environment",
                             DebugConsole::IntArgument([&](int n) { environment = n; }), "roadmap");
    DebugConsole::AddAlias("env", "environment", "roadmap");
    EXPECT_TRUE(DebugConsole::Execute("env 2"));
    EXPECT_EQ(environment, 2);
    EXPECT_TRUE(DebugConsole::Execute("roadmap.env 3"));
    EXPECT_EQ(environment, 3);
    EXPECT_TRUE(DebugConsole::Execute("roadmap.environment 1"));
    EXPECT_EQ(environment, 1);
    // Asserted, not just expected, because the next line reads entry 0. The alias is stored with
    // its command, so the count stays at one.
    ASSERT_EQ(DebugConsole::Commands().size(), 1u);
    EXPECT_EQ(DebugConsole::Commands()[0].aliases, std::vector<std::string>{"env"});
    EXPECT_EQ(DebugConsole::GetHelpString(), "roadmap.environment, env <int>: Sets the current environment");

    engine::LogCapture capture;
    // The target is looked up in the namespace given for the alias. "environment" is in "roadmap",
    // so asking for it in "skins" adds nothing.
    DebugConsole::AddAlias("env", "environment", "skins");
    EXPECT_TRUE(
        capture.Contains(LogLevel::Error, "Alias \"env\" not added: there is no command \"skins.environment\""));
}

TEST_F(DebugConsoleTest, IndexArgumentsOutsideTheirRangeAreRefused) {
    int challenges = 15;
    std::vector<int> started;
    // The number of entries comes from a callback, not a fixed value. With 15 entries the valid
    // indices are 0 to 14, so 15 is the first one refused.
    DebugConsole::AddCommand("challenge", "Loads the desired challenge level",
                             DebugConsole::IntArgument([&](int n) { started.push_back(n); }),
                             DebugConsole::IndexRange{0, [&] { return challenges; }}, "progression");
    EXPECT_TRUE(DebugConsole::Execute("challenge 0"));
    EXPECT_TRUE(DebugConsole::Execute("challenge 14"));
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"challenge 15", "Command \"progression.challenge\" takes an index from 0 to 14, not 15"},
        {"challenge -1", "Command \"progression.challenge\" takes an index from 0 to 14, not -1"},
    };
    for (const auto& [line, message] : refused) {
        engine::LogCapture capture;
        EXPECT_FALSE(DebugConsole::Execute(line));
        EXPECT_TRUE(capture.Contains(LogLevel::Error, message)) << line;
    }
    challenges = 0;  // read when the command runs
    engine::LogCapture capture;
    // With no entries there is no range to name, so even index 0 is refused, with a message of its
    // own.
    EXPECT_FALSE(DebugConsole::Execute("challenge 0"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Command \"progression.challenge\" has nothing to choose from yet"));
    EXPECT_EQ(started, (std::vector<int>{0, 14}));
}

TEST_F(DebugConsoleTest, IntArgumentsOutsideTheirCommandsBoundsAreRefused) {
    std::vector<int> loaded;
    // Both bounds are inclusive, unlike the count of an IndexRange: 1 and 100000 run, 0 and 100001
    // do not. The two extreme values still fit an int, so it is this range that refuses them and
    // not the number parser.
    DebugConsole::AddCommand("level", "Loads the desired level",
                             DebugConsole::IntArgument([&](int n) { loaded.push_back(n); }),
                             DebugConsole::IntRange{1, 100000}, "progression");
    EXPECT_TRUE(DebugConsole::Execute("level 1"));
    EXPECT_TRUE(DebugConsole::Execute("level 100000"));
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"level 0", "Command \"progression.level\" takes a number from 1 to 100000, not 0"},
        {"level 100001", "Command \"progression.level\" takes a number from 1 to 100000, not 100001"},
        {"level 2147483647", "Command \"progression.level\" takes a number from 1 to 100000, not 2147483647"},
        {"level -2147483648", "Command \"progression.level\" takes a number from 1 to 100000, not -2147483648"},
    };
    for (const auto& [line, message] : refused) {
        engine::LogCapture capture;
        EXPECT_FALSE(DebugConsole::Execute(line)) << line;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, message)) << line;
    }
    EXPECT_EQ(loaded, (std::vector<int>{1, 100000}));
}

TEST_F(DebugConsoleTest, ACommandThatThrowsIsLoggedAndReportedAsFailed) {
    // Execute catches what the handler throws, so its caller gets false instead of the exception.
    // The message is logged as Exception, not Error, and carries the exception's text.
    DebugConsole::AddCommand("boom", "", DebugConsole::NoArgument([] { throw std::runtime_error("no level"); }));
    engine::LogCapture capture;
    EXPECT_FALSE(DebugConsole::Execute("boom"));
    EXPECT_TRUE(capture.Contains(LogLevel::Exception, "Command \"boom\" failed: no level"));
}

TEST(DebugShortcutsTest, OneShortcutPerKeyAndAHelpLineEach) {
    // The shortcut list is static too, and this test has no fixture to clean up, so it resets the
    // list at both ends. A reset leaves the built-in R and U in place.
    DebugShortcuts::Reset();
    DebugShortcuts::Add(engine::Key::G, "addgems 1000", "spendgems 1000");
    DebugShortcuts::Add(engine::Key::P, "Take screenshot", [] {});
    engine::LogCapture capture;
    // Each of the next four calls meets a taken key: console on console, console on action, action
    // on action, action on console. R is taken by the built-in shortcut.
    DebugShortcuts::Add(engine::Key::G, "setgems 5");
    DebugShortcuts::Add(engine::Key::P, "level 3");
    DebugShortcuts::Add(engine::Key::P, "Other", [] {});
    DebugShortcuts::Add(engine::Key::R, "Other", [] {});
    const std::vector<std::string> errors = {
        "Key G already is a console shortcut and command \"setgems 5\" can't be attached to it",
        "Key P is registered as an action shortcut and console command \"level 3\" can't be attached to it",
        "Key P already is an action shortcut and the new action can't be attached to it",
        "Key R is registered as a console shortcut and the new action shortcut can't be attached to it",
    };
    EXPECT_EQ(capture.Messages(LogLevel::Error), errors);
    EXPECT_EQ(DebugShortcuts::GetHelpString(),
              "R: reset\nU: toggleui\nG: addgems 1000 / spendgems 1000\nP: Take screenshot");
    DebugShortcuts::Remove(engine::Key::P);
    EXPECT_EQ(DebugShortcuts::GetHelpString(), "R: reset\nU: toggleui\nG: addgems 1000 / spendgems 1000");
    DebugShortcuts::Reset();
}

class DebugConsoleGameTest : public ::testing::Test {
protected:
    // Visibility outlives the Game object, so a console left open would block the shortcuts in the
    // next test.
    void TearDown() override { DebugConsole::SetVisible(false); }
    // Starts a headless game whose data lives in the fixture's temporary folder, so it begins
    // without stored progress. gtest's ASSERT macros need a void function, so readiness is checked
    // with EXPECT and the game is returned either way.
    std::unique_ptr<Game> StartGame(std::vector<std::string> commands) {
        CommandLine options;
        options.headless = true;
        options.dataDir = data.String();
        options.consoleCommands = std::move(commands);
        auto game = std::make_unique<Game>(options);
        EXPECT_TRUE(game->IsReady()) << game->Error();
        return game;
    }
    // Outlives the game, which is a local variable of the test body, so the folder is still there
    // while the game is torn down.
    testsupport::TempDir data;
};

TEST_F(DebugConsoleGameTest, ConsoleLinesFromTheCommandLineRunOnceTheLevelIsUp) {
    std::unique_ptr<Game> game = StartGame({"progression.level 12", "addgems 100"});
    // The predicate is asked while the level is still loading, so it tests the level manager for
    // null before using it. 1200 limits the wait if the condition never comes true.
    game->RunUntil(
        [] {
            return LevelManager::instance && LevelManager::instance->GetCommonLevelNumber() == 12 &&
                   !SceneTransitionManager::instance->IsTransitioning();
        },
        1200);
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 12);
    EXPECT_EQ(GemManager::instance->GetGemCount(), 100);
}

TEST_F(DebugConsoleGameTest, ShortcutsRunWithAndWithoutShiftButNotWhileTheConsoleIsOpen) {
    std::unique_ptr<Game> game = StartGame({"setgems 5000"});
    game->RunUntil([] { return GemManager::instance && GemManager::instance->GetGemCount() == 5000; }, 1200);
    engine::ScriptedInput& input = game->GetScriptedInput();
    // A key press takes effect in the next frame. G alone adds 1000 (5000 to 6000), with shift it
    // spends 1000 (back to 5000). Releasing G in between makes the second press a new one.
    input.KeyDown(engine::Key::G);
    game->RunFrame();
    EXPECT_EQ(GemManager::instance->GetGemCount(), 6000);
    input.KeyUp(engine::Key::G);
    input.KeyDown(engine::Key::RIGHT_SHIFT);
    input.KeyDown(engine::Key::G);
    game->RunFrame();
    EXPECT_EQ(GemManager::instance->GetGemCount(), 5000);
    input.KeyUp(engine::Key::G);
    input.KeyUp(engine::Key::RIGHT_SHIFT);

    // The console key opens the console; the shortcuts then rest until it closes.
    input.KeyDown(DebugConsole::TOGGLE_KEY);
    game->RunFrame();
    EXPECT_TRUE(DebugConsole::IsVisible());
    input.KeyUp(DebugConsole::TOGGLE_KEY);
    // If the open console did not block it, this press would raise the count to 6000.
    input.KeyDown(engine::Key::G);
    game->RunFrame();
    EXPECT_EQ(GemManager::instance->GetGemCount(), 5000);
    input.KeyUp(engine::Key::G);
    input.KeyDown(DebugConsole::TOGGLE_KEY);
    game->RunFrame();
    EXPECT_FALSE(DebugConsole::IsVisible());
}

// Used as a wait condition from the start of a game, so the manager may not exist yet. Being in
// the game scene is not enough; the transition must have ended as well.
bool LevelIsUp() {
    return SceneTransitionManager::instance &&
           SceneTransitionManager::instance->GetCurrentScene() == SceneTransitionManager::Scene::GAME &&
           !SceneTransitionManager::instance->IsTransitioning();
}

TEST_F(DebugConsoleGameTest, TheUShortcutHidesAndShowsTheWholeUiAcrossLevelStarts) {
    std::unique_ptr<Game> game = StartGame({});
    ASSERT_TRUE(game->RunUntil(LevelIsUp, 1200));
    ASSERT_NE(UiManagerBase::main, nullptr);
    engine::Canvas* canvas = UiManagerBase::main->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(canvas->IsActiveAndEnabled());
    engine::ScriptedInput& input = game->GetScriptedInput();
    engine::LogCapture capture;
    input.KeyDown(engine::Key::U);
    game->RunFrame();
    input.KeyUp(engine::Key::U);
    // The object stays active and just the canvas component is off. Deactivating the object would
    // also switch off the screens below it.
    EXPECT_FALSE(canvas->IsActiveAndEnabled()) << "the UI is still drawn";
    EXPECT_TRUE(canvas->GetSceneObject().IsActiveInHierarchy()) << "the screens keep their state";
    EXPECT_TRUE(capture.Messages(LogLevel::Warning).empty());

    // A new level keeps it hidden; the shortcut brings it back.
    ASSERT_TRUE(DebugConsole::Execute("reset"));
    // The wait has two steps because the old level still counts as up right after the command.
    // Waiting for LevelIsUp alone could return at once, before the new level has begun to load.
    ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 60));
    ASSERT_TRUE(game->RunUntil(LevelIsUp, 1200));
    EXPECT_FALSE(canvas->IsActiveAndEnabled());
    input.KeyDown(engine::Key::U);
    game->RunFrame();
    EXPECT_TRUE(canvas->IsActiveAndEnabled());
}

TEST_F(DebugConsoleGameTest, AnAbsurdLevelNumberIsRefusedAndNothingIsLoaded) {
    std::unique_ptr<Game> game = StartGame({});
    ASSERT_TRUE(game->RunUntil(LevelIsUp, 1200));
    const int before = LevelManager::instance->GetCommonLevelNumber();
    // The names are strings, not character pointers, so they can be joined with the literals.
    // 2147483647 is a valid int, so the commands' own limit has to catch it.
    for (const std::string name : {"level", "bonus"}) {
        engine::LogCapture capture;
        EXPECT_FALSE(DebugConsole::Execute("progression." + name + " 2147483647")) << name;
        EXPECT_TRUE(capture.Contains(
            LogLevel::Error, "Command \"progression." + name + "\" takes a number from 1 to 100000, not 2147483647"))
            << name;
    }
    // Gives a wrongly accepted command a frame in which its transition would show.
    game->RunFrame();
    EXPECT_FALSE(SceneTransitionManager::instance->IsTransitioning());
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), before);
}

TEST_F(DebugConsoleGameTest, TheOverlaysRegisterTheirShortcutsOncePerGame) {
    // A second game in the same process starts from fresh shortcut lists: no "already" errors.
    for (int run = 0; run < 2; ++run) {
        // Declared before the game so that it catches errors from its start and is still there
        // when the game is destroyed at the end of the round.
        engine::LogCapture capture;
        std::unique_ptr<Game> game = StartGame({});
        game->RunUntil(
            [] {
                return SceneTransitionManager::instance &&
                       SceneTransitionManager::instance->GetCurrentScene() == SceneTransitionManager::Scene::GAME;
            },
            1200);
        game->RunFrames(2);
        const std::string help = DebugShortcuts::GetHelpString();
        EXPECT_NE(help.find("C: Toggle grayscale"), std::string::npos) << help;
        EXPECT_NE(help.find("M: Show cursor"), std::string::npos) << help;
        // Messages about a taken key start with "Key ", so just those are ruled out; other errors
        // don't fail this test.
        for (const std::string& error : capture.Messages(LogLevel::Error))
            EXPECT_EQ(error.find("Key "), std::string::npos) << error;
    }
}

}  // namespace
#else
// The header is included in both builds, so the calls still compile here; without developer tools
// they must report that there is no console and run nothing.
TEST(DebugConsoleTest, ReleaseBuildsCarryNoConsole) {
    EXPECT_FALSE(blockfall::DebugConsole::IsAvailable());
    EXPECT_FALSE(blockfall::DebugConsole::Execute("level 3"));
}
#endif
