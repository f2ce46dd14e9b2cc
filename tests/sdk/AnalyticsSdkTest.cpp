// The analytics SDK stand-in: the event log on disk, remote configuration and its delivery.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "engine/core/Log.h"
#include "sdk/analytics/AnalyticsSdk.h"
#include "tests/TestSupport.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

using analyticstest::ReadLines;
using analyticstest::SettingsIn;

namespace {

// Makes the parent folder first, as an output stream does not create folders. An existing file is
// overwritten, and it is closed on return, so the next reader sees the full text.
void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Four events of different kinds go through one log. The dimensions change between them, and each
// line must carry those set when its event was added, not those at the time of writing.
TEST(AnalyticsSdkTest, EachEventIsOneJsonLineWithItsKindsFields) {
    testsupport::TempDir dir;
    sdk::AnalyticsSdk analytics(SettingsIn(dir.Path()));
    analytics.Initialize();
    analytics.AddDesignEvent("GUI:Button:Play", 1.0f);
    EXPECT_TRUE(analytics.SetCustomDimension(1, "Group_03"));
    // Dimension 2 is left unset, and the progression line must list 1 and 3 without an entry for
    // it.
    EXPECT_TRUE(analytics.SetCustomDimension(3, "Group_11"));
    analytics.AddProgressionEvent(sdk::ProgressionStatus::START, "Level0007");
    EXPECT_TRUE(analytics.SetCustomDimension(3, ""));  // cleared again
    analytics.AddResourceEvent(sdk::ResourceFlow::SINK, "Gem", 300.0f, "Default", "Skin");
    // Quote and newline must be escaped, or the event would break its line. The byte 0xFF can
    // occur nowhere in UTF-8; it comes back as U+FFFD, the bytes EF BF BD.
    analytics.AddErrorEvent(sdk::ErrorSeverity::ERROR, "bad \"quote\"\n\xff");
    // Without the flush the lines could still be waiting in memory when the file is read.
    analytics.Flush();

    const std::vector<nlohmann::json> lines = ReadLines(dir.Path() / "Analytics" / "events.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    // A UTC time with exactly three decimals, such as 2000-01-02T03:04:05.678Z.
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    for (const nlohmann::json& line : lines)
        EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(), iso)) << line;
    // The time cannot be known beforehand, so it is copied from the line into the expected object.
    // Comparing whole objects also catches a field too many, such as an empty `dimensions`.
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"kind":"design","id":"GUI:Button:Play","value":1.0,"time":)" +
                                              lines[0]["time"].dump() + "}"))
        << "no dimensions before one is set";
    EXPECT_EQ(lines[1]["status"], "start");
    EXPECT_EQ(lines[1]["id"], "Level0007");
    EXPECT_EQ(lines[1]["dimensions"], nlohmann::json({{"1", "Group_03"}, {"3", "Group_11"}}));
    EXPECT_EQ(lines[2]["flow"], "sink");
    EXPECT_EQ(lines[2]["amount"], 300.0);
    EXPECT_EQ(lines[2]["dimensions"], nlohmann::json({{"1", "Group_03"}}));
    EXPECT_EQ(lines[3]["severity"], "error");
    EXPECT_EQ(lines[3]["message"], "bad \"quote\"\n\xEF\xBF\xBD") << "invalid UTF-8 is replaced, the event kept";
}

TEST(AnalyticsSdkTest, NothingIsWrittenBeforeInitialisationAndOnlyThreeDimensionsExist) {
    testsupport::TempDir dir;
    engine::LogCapture log;
    sdk::AnalyticsSdk analytics(SettingsIn(dir.Path()));
    // Added before Initialize, so it is dropped and not held back: the file has a single line in
    // the end.
    analytics.AddDesignEvent("Early", 1.0f);
    analytics.Initialize();
    // 0 and 4 are the nearest numbers outside 1 to 3. The refused calls must leave nothing behind,
    // so the event that follows has no dimensions.
    EXPECT_FALSE(analytics.SetCustomDimension(0, "x"));
    EXPECT_FALSE(analytics.SetCustomDimension(4, "x"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Analytics: there is no custom dimension 4 (only 1 to 3)"));
    analytics.AddDesignEvent("Late", 1.0f);
    analytics.Flush();
    const std::vector<nlohmann::json> lines = ReadLines(dir.Path() / "Analytics" / "events.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["id"], "Late");
    EXPECT_FALSE(lines[0].contains("dimensions"));
}

TEST(AnalyticsSdkTest, EventsReachTheDiskWithinTheFlushIntervalAndAtExit) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "Analytics" / "events.jsonl";
    sdk::AnalyticsSettings settings = SettingsIn(dir.Path());
    // A short interval, so the writer acts by itself. The wait below looks every 10 ms for up to
    // 500 rounds, about 5 s, and ends as soon as a line is there.
    settings.flushInterval = std::chrono::milliseconds(20);
    {
        sdk::AnalyticsSdk analytics(settings);
        analytics.Initialize();
        analytics.AddDesignEvent("Soon", 1.0f);
        // No Flush: the writer's own interval brings the line to disk.
        for (int i = 0; i < 500 && ReadLines(file).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ReadLines(file).size(), 1u);
        // For the second instance: with an hour between writes, its event can reach the disk in
        // this test only when the instance is destroyed at the end of its block.
        settings.flushInterval = std::chrono::hours(1);
    }
    {
        sdk::AnalyticsSdk analytics(settings);  // a flush interval that never comes
        analytics.Initialize();
        analytics.AddDesignEvent("AtExit", 1.0f);
    }
    // Read after both blocks have closed, so the destructor has done its writing. Two lines show
    // that the second run did not empty the log.
    const std::vector<nlohmann::json> lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u) << "the second run appends to the log";
    EXPECT_EQ(lines[1]["id"], "AtExit");
}

TEST(AnalyticsSdkTest, EventsThatCannotBeWrittenAreKeptForTheNextAttempt) {
    testsupport::TempDir dir;
    engine::LogCapture log;
    // A plain file takes the name of the log folder, so `events.jsonl` cannot be created and the
    // first flush fails.
    WriteText(dir.Path() / "Analytics", "a file where the folder should be");
    sdk::AnalyticsSdk analytics(SettingsIn(dir.Path()));
    analytics.Initialize();
    analytics.AddDesignEvent("First", 1.0f);
    analytics.Flush();
    // Checked before `back()`, which must not be called on an empty list.
    EXPECT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().level, engine::LogLevel::Error);

    // With the obstacle gone, the next flush writes the kept event and then the new one, in the
    // order they were added.
    std::filesystem::remove(dir.Path() / "Analytics");
    analytics.AddDesignEvent("Second", 1.0f);
    analytics.Flush();
    const std::vector<nlohmann::json> lines = ReadLines(dir.Path() / "Analytics" / "events.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["id"], "First");
    EXPECT_EQ(lines[1]["id"], "Second");
}

TEST(AnalyticsSdkTest, RemoteConfigurationArrivesAfterItsDelay) {
    testsupport::TempDir dir;
    // One value of each kind: string, number, boolean and null. The first three are read back as
    // text, while null counts as missing and gives the caller's fallback.
    WriteText(dir.Path() / "RemoteConfig.json", R"({"ad_max":"unlimited","levels":12,"flag":true,"gone":null})");
    sdk::AnalyticsSdk analytics(SettingsIn(dir.Path(), 2.0f));
    int updates = 0;
    analytics.AddRemoteConfigListener([&] { ++updates; });
    // The number returned is the handle for removal. This listener fails the test if it is called
    // after that.
    const int removed = analytics.AddRemoteConfigListener([&] { ADD_FAILURE() << "removed listeners are not called"; });
    analytics.RemoveRemoteConfigListener(removed);
    analytics.Initialize();

    // Time moves only through Update here. 1.5 s is short of the 2 s delay, and the next 0.5 s
    // reaches it exactly; both numbers are exact as floats, so no rounding decides the result.
    analytics.Update(1.5f);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(analytics.GetRemoteConfigValue("ad_max", "0"), "0") << "defaults until it arrives";
    analytics.Update(0.5f);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(analytics.IsRemoteConfigReady());
    EXPECT_EQ(analytics.GetRemoteConfigValue("ad_max", "0"), "unlimited");
    EXPECT_EQ(analytics.GetRemoteConfigValue("levels", "1"), "12") << "every value reads as a string";
    EXPECT_EQ(analytics.GetRemoteConfigValue("flag", "false"), "true");
    EXPECT_EQ(analytics.GetRemoteConfigValue("gone", "fallback"), "fallback");
    EXPECT_EQ(analytics.GetRemoteConfigValue("missing", "fallback"), "fallback");
    // More time after the delivery must not call the listener again.
    analytics.Update(10.0f);
    EXPECT_EQ(updates, 1) << "delivered once";
}

TEST(AnalyticsSdkTest, RemoteConfigurationThatNeverComesOrCannotBeReadLeavesTheDefaults) {
    // An absent `delay` means that the configuration does not come; 0 means that it is due at
    // once.
    struct Case {
        const char* name;
        std::optional<std::string> file;  // contents; nullopt: no file
        std::optional<float> delay;
        const char* logged;               // start of the log line, or empty
    };
    // The first case has a good file, so the absent delay alone keeps it away, and nothing needs
    // to be logged. The other three are due at once but have no file, cut-off JSON, or an array
    // where an object is needed.
    const Case cases[] = {
        {"never", R"({"ad_max":"unlimited"})", std::nullopt, ""},
        {"no file", std::nullopt, 0.0f, "Analytics: no remote configuration at "},
        {"broken JSON", R"({"ad_max":)", 0.0f, "Analytics: remote configuration "},
        {"not an object", R"(["ad_max"])", 0.0f, "Analytics: remote configuration "},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        engine::LogCapture log;
        if (c.file) WriteText(dir.Path() / "RemoteConfig.json", *c.file);
        sdk::AnalyticsSdk analytics(SettingsIn(dir.Path(), c.delay));
        int updates = 0;
        analytics.AddRemoteConfigListener([&] { ++updates; });
        analytics.Initialize();
        // One large step is past any delay used here. Neither the listener nor the values may
        // change when the configuration fails.
        analytics.Update(1000.0f);
        EXPECT_EQ(updates, 0) << c.name;
        EXPECT_EQ(analytics.GetRemoteConfigValue("ad_max", "0"), "0") << c.name;
        // True from the start when no log line is expected. Otherwise an entry of level Warning or
        // above must begin with the given text; the start is enough, because the rest depends on
        // the temporary folder.
        bool found = std::string(c.logged).empty();
        for (const engine::LogEntry& entry : log.Entries())
            if (entry.message.starts_with(c.logged) && entry.level >= engine::LogLevel::Warning) found = true;
        EXPECT_TRUE(found) << c.name;
    }
}

TEST(AnalyticsSettingsTest, TheSettingsFileGivesTheKeyAndTheDelay) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "AnalyticsSettings.json";
    std::string error;
    WriteText(file, R"({"projectKey":"k-123","remoteConfigDelaySeconds":null})");
    std::optional<sdk::AnalyticsSettings> settings = sdk::AnalyticsSettings::Load(file, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->projectKey, "k-123");
    EXPECT_FALSE(settings->remoteConfigDelay) << "null means never";
    // This file leaves out `projectKey`, which is allowed.
    WriteText(file, R"({"remoteConfigDelaySeconds":2.5})");
    // The result replaces the earlier settings, and the assert stops the test before an empty
    // result is used.
    ASSERT_TRUE((settings = sdk::AnalyticsSettings::Load(file, error)));
    EXPECT_EQ(settings->remoteConfigDelay, 2.5f);
    // A negative delay, a delay and a key of the wrong type, an array at the top level, and JSON
    // that breaks off.
    for (const char* bad : {R"({"remoteConfigDelaySeconds":-1})", R"({"remoteConfigDelaySeconds":"soon"})",
                            R"({"projectKey":7})", "[]", "{"}) {
        WriteText(file, bad);
        // Cleared so that the message of the previous file cannot pass the check below. Each error
        // must begin with the path of the file.
        error.clear();
        EXPECT_FALSE(sdk::AnalyticsSettings::Load(file, error)) << bad;
        EXPECT_TRUE(error.starts_with(file.string())) << error;
    }
}

TEST(AnalyticsSettingsTest, TheShippedSettingsLoad) {
    std::string error;
    const std::filesystem::path assets = BLOCKFALL_SOURCE_ASSETS;
    std::optional<sdk::AnalyticsSettings> settings =
        sdk::AnalyticsSettings::Load(assets / "config" / sdk::AnalyticsSettings::FILE_NAME, error);
    ASSERT_TRUE(settings) << error;
    // Tests that a delay is present, not its size: 0 would pass, while null, which means never,
    // would fail.
    EXPECT_TRUE(settings->remoteConfigDelay);
}

}  // namespace
