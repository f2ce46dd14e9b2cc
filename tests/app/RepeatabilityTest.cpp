// A seeded headless run of the built-in player repeats exactly: the same command line gives the
// same level lines and the same event trace, byte for byte, from a fresh data folder and from two
// copies of a played one; another seed plays differently. The runs go through the command line
// and Game::Run as main() does, with the trace on the same stream as the level lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int LEVELS = 3;

// What `blockfall --headless --bot --levels N --seed S --data-dir DIR --trace-events` prints.
std::string PlayBot(unsigned seed, const fs::path& dataDir, int levels = LEVELS) {
    const std::vector<std::string> args{"--headless", "--bot",      "--levels",       std::to_string(levels),
                                        "--seed",     std::to_string(seed), "--data-dir", dataDir.string(),
                                        "--trace-events"};
    std::string error;
    const std::optional<blockfall::CommandLine> options = blockfall::CommandLine::Parse(args, error);
    EXPECT_TRUE(options) << error;
    if (!options) return {};
    std::ostringstream out;
    blockfall::Game game(*options, &out);
    EXPECT_TRUE(game.IsReady()) << game.Error();
    if (!game.IsReady()) return {};
    EXPECT_EQ(game.Run(out), 0) << game.Error();
    return out.str();
}

// The level lines alone (the trace's lines all carry an "event").
std::vector<std::string> LevelLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"event\":") == std::string::npos) lines.push_back(line);
    return lines;
}

TEST(SeededBotRunTest, SameSeedRepeatsByteForByteFromFreshFolders) {
    testsupport::TempDir first, second;
    const std::string run = PlayBot(7, first.Path());
    const std::string again = PlayBot(7, second.Path());

    const std::vector<std::string> levels = LevelLines(run);
    ASSERT_EQ(levels.size(), static_cast<size_t>(LEVELS)) << run.substr(0, 2000);
    EXPECT_NE(run.find("\"event\":\"Events.Progression.Win\""), std::string::npos) << "the trace is missing";
    EXPECT_EQ(LevelLines(again), levels);
    EXPECT_TRUE(run == again) << "the traces part at byte "
                              << std::mismatch(run.begin(), run.end(), again.begin(), again.end()).first - run.begin();
}

TEST(SeededBotRunTest, SameSeedRepeatsOnCopiesOfAPlayedFolder) {
    testsupport::TempDir played, copies;
    PlayBot(7, played.Path(), 1);
    const fs::path left = copies.Path() / "left";
    const fs::path right = copies.Path() / "right";
    fs::copy(played.Path(), left, fs::copy_options::recursive);
    fs::copy(played.Path(), right, fs::copy_options::recursive);

    const std::string run = PlayBot(7, left, 2);
    const std::string again = PlayBot(7, right, 2);

    const std::vector<std::string> levels = LevelLines(run);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NE(levels.front().find("\"number\":2"), std::string::npos) << "the saved progress was not picked up: "
                                                                      << levels.front();
    EXPECT_TRUE(run == again) << "the traces part at byte "
                              << std::mismatch(run.begin(), run.end(), again.begin(), again.end()).first - run.begin();
}

TEST(SeededBotRunTest, AnotherSeedPlaysDifferently) {
    testsupport::TempDir first, second;
    EXPECT_NE(LevelLines(PlayBot(7, first.Path())), LevelLines(PlayBot(8, second.Path())));
}

}  // namespace
