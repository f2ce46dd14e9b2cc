// What the console window shows and remembers: the log lines with their filter, and typed lines.
#include <gtest/gtest.h>

#if BLOCKFALL_DEVTOOLS
#include "engine/core/Log.h"
#include "src/devtools/CommandHistory.h"
#include "src/devtools/LogHistory.h"

using namespace blockfall;
using engine::LogLevel;

namespace {

// Reduces the lines to their texts, in the same order, so a whole result can be compared with a
// list in one check.
std::vector<std::string> Messages(const std::vector<LogHistory::Line>& lines) {
    std::vector<std::string> out;
    for (const LogHistory::Line& line : lines) out.push_back(line.message);
    return out;
}

TEST(LogHistoryTest, KeepsEveryLogLineAndFiltersByLevelAndText) {
    engine::LogCapture quiet;  // keeps standard error clean; the history listens on its own
    // Has to exist before the messages are logged, as it records them while they arrive.
    LogHistory history;
    engine::Log::Info("Level 12 loaded", "LevelManager");
    engine::Log::Warning("No ad ready", "AdManager");
    engine::Log::Error("progress.bin is corrupt", "Saves");
    engine::Log::Exception("Listener threw", "EventManager");

    struct Case {
        LogHistory::Filter filter;
        std::vector<std::string> shown;
    };
    // Filter fields left out keep their defaults, which show all levels and any text. Exceptions
    // go with errors. The search ignores case, so "LEVEL" finds "Level 12 loaded"; in the last
    // case "ad" is found inside "loaded", while the AdManager line is hidden by its level.
    const std::vector<Case> cases = {
        {{}, {"Level 12 loaded", "No ad ready", "progress.bin is corrupt", "Listener threw"}},
        {{.info = false}, {"No ad ready", "progress.bin is corrupt", "Listener threw"}},
        {{.info = false, .warning = false}, {"progress.bin is corrupt", "Listener threw"}},
        {{.error = false}, {"Level 12 loaded", "No ad ready"}},
        {{.text = "LEVEL"}, {"Level 12 loaded"}},
        {{.text = "admanager"}, {"No ad ready"}},  // the context counts too
        {{.warning = false, .text = "ad"}, {"Level 12 loaded"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Messages(history.Lines(c.filter)), c.shown) << c.filter.text;
    const LogHistory::Counts counts = history.CountByLevel();
    EXPECT_EQ(counts.info, 1);
    EXPECT_EQ(counts.warning, 1);
    // The error and the exception are counted together.
    EXPECT_EQ(counts.error, 2);
    EXPECT_EQ(LogHistory::FormatAll(history.Lines({.info = false, .error = false})),
              "[warning] AdManager: No ad ready\n");
}

TEST(LogHistoryTest, DropsTheOldestLinesPastItsCapacityAndStopsListeningWhenGone) {
    engine::LogCapture quiet;
    {
        LogHistory history(3);
        for (int i = 1; i <= 5; ++i) engine::Log::Info("line " + std::to_string(i));
        const std::vector<LogHistory::Line> lines = history.Lines({});
        EXPECT_EQ(Messages(lines), (std::vector<std::string>{"line 3", "line 4", "line 5"}));
        EXPECT_EQ(lines.front().id, 3u);
        history.Clear();
        EXPECT_TRUE(history.Lines({}).empty());
    }
    engine::Log::Info("after");  // no sink left pointing at the destroyed history
}

TEST(CommandHistoryTest, UpWalksToOlderLinesAndDownBackToAnEmptyLine) {
    CommandHistory history;
    EXPECT_EQ(history.Previous(), "");
    // A line equal to the one before it and a line of blanks are not stored, so five calls leave
    // three entries.
    for (const char* line : {"level 3", "addgems 10", "addgems 10", "   ", "win"}) history.Add(line);
    EXPECT_EQ(history.Lines(), (std::vector<std::string>{"level 3", "addgems 10", "win"}));
    // Browsing starts behind the newest entry, so the first step back gives "win".
    EXPECT_EQ(history.Previous(), "win");
    EXPECT_EQ(history.Previous(), "addgems 10");
    EXPECT_EQ(history.Previous(), "level 3");
    EXPECT_EQ(history.Previous(), "level 3");  // the oldest stays put
    EXPECT_EQ(history.Next(), "addgems 10");
    EXPECT_EQ(history.Next(), "win");
    EXPECT_EQ(history.Next(), "");
    EXPECT_EQ(history.Next(), "");
    history.Add("fail");  // running a line starts browsing from the newest again
    EXPECT_EQ(history.Previous(), "fail");
}

}  // namespace
#endif
