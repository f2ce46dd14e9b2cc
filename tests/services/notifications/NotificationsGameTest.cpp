// Notifications in the assembled game and the tools: a notification coming due while the game runs
// on its --now clock, a start from a tapped notification, the settings switch, the plan tool and
// the save dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "src/features/notifications/NotificationPreferenceListener.h"
#include "src/persistence/Preferences.h"
#include "src/services/notifications/NotificationManagerInternal.h"
#include "tests/app/HeadlessGameTest.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

using namespace blockfall;

namespace {

// Launches a headless game on a fixed clock with a test notification set two seconds ahead, then
// checks the manager, the pending and displayed lists, and the analytics file written when the
// game is destroyed. The command-line tools run as separate processes through RunTool, which
// captures their exit status and output. Game tests must read live objects before AnalyticsEvents,
// because that call ends the game; the tools are then run on the files it left behind. The tool
// tests at the end need no game at all.
struct ToolRun {
    int status = -1;
    std::string output;
    std::vector<nlohmann::json> lines;
};

// Runs the tool through the shell and reads its output until the pipe closes. Normally stderr is
// dropped and each output line must be JSON, since the parser throws on anything else. With
// withErrors, stderr is merged in and parsing is skipped, because error messages are plain text.
// Status stays -1 if the pipe cannot be opened or the process does not exit normally.
ToolRun RunTool(const std::string& tool, const std::string& arguments, bool withErrors = false) {
    const std::string command =
        std::string(BLOCKFALL_BUILD_DIR) + "/" + tool + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    // pclose returns a wait status, not the exit code, so it has to be unpacked before tests can
    // compare it with 0 or 1.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!withErrors) {
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) run.lines.push_back(nlohmann::json::parse(line));
    }
    return run;
}

// An event that has no id falls back to the default instead of throwing, so it does not disturb
// the count.
int CountIds(const std::vector<nlohmann::json>& events, const std::string& id) {
    int count = 0;
    for (const auto& event : events)
        if (event.value("id", "") == id) ++count;
    return count;
}

class NotificationsGameTest : public testsupport::HeadlessGameTest {
protected:
    // Can be called again after game.reset() to play a later session on the same data directory.
    // Waits up to 1200 frames, 20 seconds at 60 frames a second, for the level to be ready.
    void LaunchAt(const std::string& now, std::optional<int> fromNotification = std::nullopt) {
        CommandLine options;
        options.now = now;
        options.fromNotification = fromNotification;
        options.notificationsSdk = {"desktop=false", "testNotificationSeconds=2"};
        Launch(options);
        ASSERT_TRUE(game->RunUntil(LevelReady, 1200));
    }
    // Call it after the last use of the running game: the game pointer is null afterwards, until
    // another LaunchAt.
    std::vector<nlohmann::json> AnalyticsEvents() {
        game.reset();  // writes every event
        return analyticstest::ReadLines(data.Path() / "Analytics" / "events.jsonl");
    }
};

}  // namespace

TEST_F(NotificationsGameTest, ANotificationDueWhileTheGameRunsIsDeliveredAndReported) {
    LaunchAt("2024-03-06T12:00:00");
    NotificationManager* manager = NotificationManager::instance;
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(manager->GetSave().notifications.empty());
    // A copy, since the list in the save changes once the notification has been delivered.
    const NotificationManager::Notification test = manager->GetSave().notifications.front();
    EXPECT_EQ(test.contextId, "test");
    // Sixteen characters keep the date, hour and minute, so the two-second delay does not affect
    // the comparison.
    EXPECT_EQ(SystemClock::FormatLocal(test.dateTime).substr(0, 16), "2024-03-06T12:00") << "--now is the game's clock";
    EXPECT_EQ(manager->GetSessionStarts().size(), 1u);
    // The notification is due two seconds after it was scheduled, so 150 frames pass that moment.
    game->RunFrames(150);  // 2.5 s of frames
    EXPECT_TRUE(NotificationManager::Internal::GetPackage()->GetDisplayed().empty()) << "delivered, then the tray cleared";
    EXPECT_NE(manager->GetSave().notifications.front().contextId, "test");
    const std::vector<nlohmann::json> events = AnalyticsEvents();
    EXPECT_EQ(CountIds(events, "Notification:Context:Received:CUSTOM_test"), 1);
    EXPECT_EQ(CountIds(events, "Notification:Content:Received:CUSTOM_test"), 1);

    // The save dump decodes the file, and the plan tool plans for this player.
    const ToolRun dump = RunTool("blockfall-saves", "dump '" + (data.Path() / "Saves" / "notifications.bin").string() + "'");
    ASSERT_EQ(dump.status, 0);
    ASSERT_EQ(dump.lines.size(), 1u);
    const nlohmann::json& fields = dump.lines[0]["fields"];
    EXPECT_EQ(fields["authorized"], true);
    EXPECT_EQ(fields["sessionStarts"][0]["kind"], "Local");
    EXPECT_EQ(fields["sessionStarts"][0]["local"].get<std::string>().substr(0, 13), "2024-03-06T12");
    // Custom notifications of other features (the roulette's) come first; the test one is gone.
    for (const nlohmann::json& notification : fields["notifications"])
        EXPECT_NE(notification["contextId"], "test") << "the test notification was purged";
    EXPECT_FALSE(fields["notifications"].empty());
    const ToolRun plan = RunTool("blockfall-notifications", "plan --now 2024-03-06T13:00 --data-dir '" + data.String() + "'");
    ASSERT_EQ(plan.status, 0);
    EXPECT_FALSE(plan.lines.empty());

}

TEST_F(NotificationsGameTest, StartingFromATappedNotificationReportsItResponded) {
    LaunchAt("2024-03-06T12:00:00");
    // The id must be read before the reset, as the manager belongs to the first session.
    const int id = NotificationManager::instance->GetSave().notifications.front().id;
    game.reset();
    // Half an hour later the notification is past due, and its id is passed in as the one that was
    // tapped.
    LaunchAt("2024-03-06T12:30:00", id);
    const std::vector<nlohmann::json> events = AnalyticsEvents();
    EXPECT_EQ(CountIds(events, "Notification:Context:Responded:CUSTOM_test"), 1);
    EXPECT_EQ(CountIds(events, "Notification:Context:Received:CUSTOM_test"), 1);
}

TEST_F(NotificationsGameTest, SwitchingNotificationsOffInTheSettingsCancelsEverythingAtOnce) {
    LaunchAt("2024-03-06T12:00:00");
    // Without something pending at the start, the empty lists below would prove nothing.
    ASSERT_FALSE(NotificationManager::Internal::GetPackage()->GetPending().empty());
    // The preference is changed first, so that the listener finds the new value when it is
    // notified.
    Preferences::instance->SetNotifications(false);
    NotificationPreferenceListener::Notify();  // what the settings menu calls
    EXPECT_TRUE(NotificationManager::Internal::GetPackage()->GetPending().empty());
    EXPECT_TRUE(NotificationManager::instance->GetSave().notifications.empty());
    // Runs past the two seconds of the test notification, so a late delivery or a new schedule
    // would show up.
    game->RunFrames(150);
    EXPECT_TRUE(NotificationManager::Internal::GetPackage()->GetPending().empty()) << "nothing scheduled while off";
}

TEST(NotificationsToolTest, ThePlanFollowsTheRulesForAFixedClockAndLevel) {
    const ToolRun plan = RunTool("blockfall-notifications", "plan --now 2024-03-06T20:30 --level 12 --store GOOGLE_PLAY");
    ASSERT_EQ(plan.status, 0);
    // More than 12 lines means the plan reaches beyond the first week, whose limit is checked
    // below.
    ASSERT_GT(plan.lines.size(), 12u);
    // 02:30 and 00:30 are in the night: the two-hour reminder is the evening's one.
    EXPECT_EQ(plan.lines[0]["contextId"], "Reminder_0d2h");
    EXPECT_EQ(plan.lines[0]["time"], "2024-03-06T22:30:00");
    std::map<std::string, int> perDay;
    int firstWeek = 0;
    for (size_t i = 0; i < plan.lines.size(); ++i) {
        const nlohmann::json& line = plan.lines[i];
        for (const char* field : {"time", "type", "contextId", "contentId", "title", "text"})
            EXPECT_TRUE(line.contains(field)) << field;
        // Times share one format with the largest unit first, so comparing the strings compares
        // the moments. Equal times are allowed.
        if (i > 0) {
            EXPECT_GE(line["time"].get<std::string>(), plan.lines[i - 1]["time"].get<std::string>());
        }
        const NotificationConfig::DateTime time = *SystemClock::ParseLocal(line["time"].get<std::string>());
        // Counts are kept per day as GetNotifDayStart defines it, not by the date printed in the
        // line.
        ++perDay[SystemClock::FormatLocal(NotificationConfig::GetNotifDayStart(time))];
        if (time < *SystemClock::ParseLocal("2024-03-12T23:00")) ++firstWeek;
        EXPECT_FALSE(NotificationConfig::IsNightTime(time)) << line.dump();
    }
    for (const auto& [day, count] : perDay) EXPECT_LE(count, 3) << day;
    // Seven days at three each would allow 21, so exactly 12 shows the weekly limit at work, not
    // the daily one.
    EXPECT_EQ(firstWeek, 12) << "level 12 allows 12 a week";
    EXPECT_EQ(RunTool("blockfall-notifications", "plan --now 2024-03-06T20:30 --level 12 --store GOOGLE_PLAY").output,
              plan.output) << "the same seed, the same plan";

    // For this store the plan must contain a Thursday context and none for Saturday or Sunday.
    const ToolRun bazaar = RunTool("blockfall-notifications", "plan --now 2024-03-06T20:30 --store CAFE_BAZAAR");
    ASSERT_EQ(bazaar.status, 0);
    bool thursday = false;
    for (const auto& line : bazaar.lines) {
        const std::string id = line["contextId"];
        thursday = thursday || id.ends_with("Thu");
        EXPECT_FALSE(id.ends_with("Sat") || id.ends_with("Sun")) << id;
    }
    EXPECT_TRUE(thursday);
}

TEST(NotificationsToolTest, BadArgumentsGetAClearMessage) {
    testsupport::TempDir dir;
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // tool opens it. Its second line is the bad one, hence the "starts.txt:2" expected below.
    std::ofstream(dir.Path() / "starts.txt") << "2024-03-01T19:00\nyesterday\n";
    // Each pair holds the arguments and a part of the expected message. 30 February fails even in
    // a leap year, and the last case fails because the directory has no notifications.bin.
    const std::pair<std::string, std::string> cases[] = {
        {"plan", "option --now is required"},
        {"plan --now 2024-02-30T10:00", "option --now needs a local time"},
        {"plan --now 2024-03-06T10:00 --level -1", "option --level needs"},
        {"plan --now 2024-03-06T10:00 --store STEAM", "option --store needs"},
        {"plan --now 2024-03-06T10:00 --colour red", "unknown option '--colour'"},
        {"schedule", "unknown command 'schedule'"},
        {"plan --now 2024-03-06T10:00 --session-starts '" + (dir.Path() / "starts.txt").string() + "'", "starts.txt:2: not a local time"},
        {"plan --now 2024-03-06T10:00 --data-dir '" + dir.String() + "'", "notifications.bin: cannot be read"},
    };
    for (const auto& [arguments, message] : cases) {
        const ToolRun run = RunTool("blockfall-notifications", arguments, true);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_NE(run.output.find("blockfall-notifications: "), std::string::npos) << arguments;
        EXPECT_NE(run.output.find(message), std::string::npos) << arguments << "\n" << run.output;
    }
}
