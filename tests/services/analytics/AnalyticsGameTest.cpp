// Analytics in the assembled game, run headless: what a short play leaves in events.jsonl, and
// remote configuration from the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/Game.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/StartupManager.h"
#include "src/services/analytics/RemoteConfigManager.h"
#include "tests/TestSupport.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

using namespace blockfall;

namespace {

// Plays the assembled game through its event bus: a test starts a headless Game on its own data
// folder, runs it until start-up is over, and then raises the progression events that real play
// would raise. Two tests destroy the game and read what it left in events.jsonl; two others look
// at how a remote configuration reaches the game or stays away. Start has to come before StartUp
// and Raise, because the singletons they use are set up by the game. The last test needs no game
// and checks only how the command line is parsed.
class AnalyticsGameTest : public ::testing::Test {
protected:
    testsupport::TempDir data;
    // Declared after the folder and therefore destroyed before it, so the folder still exists
    // while the game writes its last events.
    std::unique_ptr<Game> game;

    CommandLine Options() const {
        CommandLine options;
        options.headless = true;
        options.dataDir = data.String();
        return options;
    }
    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to be
    // void; StartUp returns a bool instead and leaves the assertion to the test.
    void Start(const CommandLine& options) {
        game = std::make_unique<Game>(options);
        ASSERT_TRUE(game->IsReady()) << game->Error();
    }
    bool StartUp() {
        // The transition manager's pointer is tested first because the condition can be asked
        // before that component exists.
        return game->RunUntil([] { return StartupManager::initialized && SceneTransitionManager::instance &&
                                         !SceneTransitionManager::instance->IsTransitioning(); },
                              1200);
    }
    void Raise(const auto& record) { EventManager::instance->Call(record); }
    template <class T>
    void Raise() {
        EventManager::instance->Call<T>();
    }
};

TEST_F(AnalyticsGameTest, TwoLevelsLeaveProgressionAndSessionEventsOnDiskAtExit) {
    Start(Options());
    ASSERT_TRUE(StartUp());
    Raise<Events::Progression::Start>();
    Raise(Events::Progression::Win(10, false, 0));
    // The frames after the restart let the scene come up again, so that the second start belongs
    // to the next level.
    SceneTransitionManager::instance->RestartGameScene();
    game->RunFrames(120);
    Raise<Events::Progression::Start>();
    Raise(Events::Progression::Fail(50, true));
    game.reset();  // the events are written at exit, without waiting for the next flush

    std::vector<std::string> design, progression;
    for (const nlohmann::json& event : analyticstest::ReadLines(data.Path() / "Analytics" / "events.jsonl")) {
        // The ad slots' requests, the notification permission at start-up and the cross-promotion
        // panel's are design events too; the session's are counted here.
        if (event["kind"] == "design" && !event["id"].get<std::string>().starts_with("Monetization:") &&
            !event["id"].get<std::string>().starts_with("Notification:") &&
            !event["id"].get<std::string>().starts_with("Tessel:"))
            design.push_back(event["id"]);
        if (event["kind"] == "progression") progression.push_back(event["status"].get<std::string>() + " " +
                                                                  event["id"].get<std::string>());
    }
    // Checked with ASSERT because the lines below index the first element and step past it.
    ASSERT_EQ(design.size(), 4u);
    // The game runs on the real clock here, so any hour from 00 to 23 has to match.
    EXPECT_TRUE(std::regex_match(design[0], std::regex(R"(Session:Hour:([01]\d|2[0-3]))"))) << design[0];
    // One session with two level starts: the scene restart adds a second Session:Level:01 but no
    // second Session:Start.
    EXPECT_EQ(std::vector<std::string>(design.begin() + 1, design.end()),
              (std::vector<std::string>{"Session:Start:01", "Session:Level:01", "Session:Level:01"}));
    // The win moves the level number from 1 to 2, yet its own event still carries Level0001, the
    // level that was started.
    EXPECT_EQ(progression,
              (std::vector<std::string>{"start Level0001", "complete Level0001", "start Level0002", "fail Level0002"}));
}

TEST_F(AnalyticsGameTest, ALevelEndWithoutAStartNamesTheLevelThatWasPlayed) {
    Start(Options());
    ASSERT_TRUE(StartUp());
    Raise(Events::Progression::Win(10, false, 0));  // as the console's "win" before the first touch
    game.reset();
    std::vector<std::string> ids;
    for (const nlohmann::json& event : analyticstest::ReadLines(data.Path() / "Analytics" / "events.jsonl"))
        if (event["kind"] == "progression") ids.push_back(event["id"]);
    // The single entry also shows that no start event is made up for the missing one.
    EXPECT_EQ(ids, std::vector<std::string>{"Level0001"}) << "not the level the win moved the progression on to";
}

TEST_F(AnalyticsGameTest, RemoteConfigurationArrivingDuringLoadingIsAnnouncedOnceLoadingIsDone) {
    const std::filesystem::path remote = data.Path() / "remote.json";
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before the game is started with its path.
    std::ofstream(remote) << R"({"ad_max":"unlimited"})";
    CommandLine options = Options();
    options.remoteConfigFile = remote.string();
    options.remoteConfigDelay = 0.0f;
    Start(options);

    // Each vector gets one entry per call, so comparing it with a single value checks both the
    // loading state and that the call came exactly once.
    std::vector<bool> loadingDoneAtUpdate, loadingDoneAtEvent;
    // Both listeners are added before StartUp runs the frames in which the configuration arrives;
    // added later, they would miss it.
    Analytics::instance->GetSdkInstance().AddRemoteConfigListener(
        [&] { loadingDoneAtUpdate.push_back(ResourceManager::instance->IsLoadingDone()); });
    EventManager::instance->AddListener<Events::Analytics::RemoteConfigReceived>(
        &loadingDoneAtEvent, [&] { loadingDoneAtEvent.push_back(ResourceManager::instance->IsLoadingDone()); });
    ASSERT_TRUE(StartUp());
    game->RunFrames(60);
    EXPECT_EQ(loadingDoneAtUpdate, std::vector<bool>{false}) << "the update came while loading was running";
    // The SDK's update came during loading, but the game's own event was held back until loading
    // was done.
    EXPECT_EQ(loadingDoneAtEvent, std::vector<bool>{true});
    EXPECT_EQ(RemoteConfigManager::GetAdMax(), "unlimited");
}

TEST_F(AnalyticsGameTest, RemoteConfigurationThatNeverArrivesLeavesTheDefaults) {
    CommandLine options = Options();
    options.remoteConfigNever = true;
    Start(options);
    int received = 0;
    EventManager::instance->AddListener<Events::Analytics::RemoteConfigReceived>(&received, [&] { ++received; });
    ASSERT_TRUE(StartUp());
    // These frames run on after start-up, so a late announcement would be counted too.
    game->RunFrames(600);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(RemoteConfigManager::GetAdMax(), "0");
    // The SDK counts as initialised even though its remote configuration never came.
    EXPECT_TRUE(Analytics::IsInitialized());
}

}  // namespace

namespace {

TEST(AnalyticsCommandLineTest, RemoteConfigurationOptions) {
    std::string error;
    std::optional<CommandLine> line =
        CommandLine::Parse({"--remote-config", "/tmp/remote.json", "--remote-config-delay", "2.5"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->remoteConfigFile, "/tmp/remote.json");
    // 2.5 has an exact binary form, so the floats can be compared with plain equality.
    EXPECT_EQ(line->remoteConfigDelay, 2.5f);
    EXPECT_FALSE(line->remoteConfigNever);
    // The result replaces the earlier line, so the flag checked next comes from this parse alone.
    ASSERT_TRUE((line = CommandLine::Parse({"--remote-config-delay", "never"}, error)));
    EXPECT_TRUE(line->remoteConfigNever);
    // "inf" and "nan" are read as numbers by the standard conversion functions, so a check that
    // the text is numeric would not be enough to refuse them.
    for (const char* bad : {"-1", "soon", "inf", "nan"}) {
        // Emptied each time, so a message left by the previous value cannot satisfy the search
        // below.
        error.clear();
        EXPECT_FALSE(CommandLine::Parse({"--remote-config-delay", bad}, error)) << bad;
        EXPECT_NE(error.find("--remote-config-delay"), std::string::npos) << error;
    }
    // An option at the end of the line without its value is refused.
    EXPECT_FALSE(CommandLine::Parse({"--remote-config"}, error));
}

}  // namespace
