// Play sessions: the first game-scene start, 90 seconds in the background on the monotonic clock,
// session.bin and the session events.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Log.h"
#include "engine/platform/AppLifecycle.h"
#include "src/core/SystemClock.h"
#include "src/services/analytics/SessionManager.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

using namespace blockfall;
using analyticstest::AnalyticsWorld;

namespace {

// Drives the session component with scene events, lifecycle notices and a manual clock, and checks
// its count, its start event and what it sends to analytics. Launch builds a world with analytics
// and the session component on the fixture's folder, so a second launch finds the session.bin of
// the first. A session starts with the first Init event of a launch, and later when a pause has
// lasted 90 seconds or more. Away plays such a pause by moving the clock between two lifecycle
// notices without running a frame.
class SessionManagerTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    ManualClock clock;
    std::unique_ptr<AnalyticsWorld> world;
    SessionManager* sessions = nullptr;
    int sessionStarts = 0;

    // The fixed hour of 7 is what makes "Session:Hour:07" predictable in the tests below.
    void SetUp() override { clock.SetLocalTime(std::chrono::year{2024} / 3 / 5, std::chrono::hours{7}); }
    void Launch() {
        world = std::make_unique<AnalyticsWorld>(folder);
        sessions = world->managers->AddComponent<SessionManager>();
        world->RunFrames(1);
        // Added anew for each launch because the event bus belongs to the world; the counter
        // itself carries on across launches.
        EventManager::instance->AddListener<Events::Core::SessionStart>(this, [this] { ++sessionStarts; });
    }
    engine::AppLifecycle& Lifecycle() { return world->world.GetExtension<engine::AppLifecycle>(); }
    // The app goes to the background for `seconds` and comes back.
    void Away(double seconds) {
        Lifecycle().SetInBackground(true);
        clock.Advance(std::chrono::duration<double>(seconds));
        Lifecycle().SetInBackground(false);
    }
};

TEST_F(SessionManagerTest, TheFirstGameSceneStartOfALaunchStartsASession) {
    Launch();
    EXPECT_EQ(sessions->GetSessionNum(), 0);
    // 600 seconds would be long enough for a new session, but there is none yet to be followed by
    // another.
    Away(600.0);  // before the first session the pause is ignored
    EXPECT_EQ(sessionStarts, 0);
    world->Raise<Events::Core::Init>();
    world->Raise<Events::Core::Init>();  // a soft restart is no new session
    world->Raise<Events::Progression::Start>();
    EXPECT_EQ(sessionStarts, 1);
    EXPECT_EQ(sessions->GetSessionNum(), 1);
    // The second Init added nothing. The level entry comes from the progression start and carries
    // the session's number, not the level's.
    EXPECT_EQ(world->DesignIds(),
              (std::vector<std::string>{"Session:Hour:07", "Session:Start:01", "Session:Level:01"}));
    world->RunUntilSaved();

    Launch();  // the next launch counts on from the file
    // Loading gives the stored count; it goes up only with the Init event.
    EXPECT_EQ(sessions->GetSessionNum(), 1);
    world->Raise<Events::Core::Init>();
    EXPECT_EQ(sessions->GetSessionNum(), 2);
    world->RunUntilSaved();
    GameSave save(GameSave::Type::READ, -1);
    save.Load(SessionManager::SAVE_FILE_NAME);
    EXPECT_EQ(SessionManager::SaveData::Read(save).sessionNum, 2);
}

// A negative count is logged and replaced by 0, so the first start makes it 1. The largest int is
// in range and is not logged, but it stays where it is at the next start instead of wrapping
// round.
TEST_F(SessionManagerTest, StoredCountsOutOfRangeNeitherGoNegativeNorOverflow) {
    const struct {
        int stored;
        int afterStart;
        bool logged;
    } CASES[] = {{-272716322, 1, true}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), false}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.stored);
        GameSave save(GameSave::Type::WRITE, SessionManager::SAVE_FILE_VERSION);
        SessionManager::SaveData{c.stored}.Write(save);
        save.Save(SessionManager::SAVE_FILE_NAME);
        // Set up before the launch because the message appears while the file is being loaded.
        engine::LogCapture log;
        Launch();
        world->Raise<Events::Core::Init>();
        EXPECT_EQ(sessions->GetSessionNum(), c.afterStart);
        EXPECT_EQ(log.Contains(engine::LogLevel::Error, "session.bin holds session count " + std::to_string(c.stored) +
                                                            ", out of range; counting from 0"),
                  c.logged);
        // The save is finished and the world taken down before the next case writes its own
        // session.bin, so the cases do not mix.
        world->RunUntilSaved();
        world.reset();
    }
}

TEST_F(SessionManagerTest, NinetySecondsInTheBackgroundStartANewSession) {
    Launch();
    world->Raise<Events::Core::Init>();
    // Exactly 90 seconds is enough. The 5 seconds after two longer absences start nothing, so each
    // pause is measured by itself and not added to the earlier ones.
    const std::pair<double, bool> cases[] = {{89.0, false}, {90.0, true}, {91.0, true}, {5.0, false}, {3600.0, true}};
    int expected = 1;
    for (const auto& [seconds, newSession] : cases) {
        Away(seconds);
        // The bool adds 0 or 1, which takes the count through 1, 2, 3, 3 and 4.
        expected += newSession;
        EXPECT_EQ(sessions->GetSessionNum(), expected) << seconds << " s away";
    }
    EXPECT_EQ(sessionStarts, expected) << "each session start is announced";
}

TEST_F(SessionManagerTest, TheGameClocksDoNotMeasureTheTimeAway) {
    Launch();
    world->Raise<Events::Core::Init>();
    Lifecycle().SetInBackground(true);
    // 6000 frames at 60 per second would pass the 90-second limit if frame time were counted.
    world->RunFrames(60 * 100);  // 100 s of frames, but the monotonic clock stood still
    Lifecycle().SetInBackground(false);
    EXPECT_EQ(sessions->GetSessionNum(), 1);
}

// The pause runs from the first notice to the moment when the app is both in the foreground and
// focused. Measured from the background notice it would be only 40 seconds and start no session;
// from the loss of focus it is 60 + 40 = 100.
TEST_F(SessionManagerTest, LostFocusCountsAsAPauseAndOverlappingNoticesCountOnce) {
    Launch();
    world->Raise<Events::Core::Init>();
    Lifecycle().SetFocused(false);          // the pause starts here
    clock.Advance(std::chrono::seconds(60));
    Lifecycle().SetInBackground(true);      // still the same pause
    clock.Advance(std::chrono::seconds(40));
    Lifecycle().SetInBackground(false);     // still unfocused: not back yet
    EXPECT_EQ(sessions->GetSessionNum(), 1);
    EXPECT_TRUE(sessions->IsPaused());
    Lifecycle().SetFocused(true);
    EXPECT_EQ(sessions->GetSessionNum(), 2) << "100 s since the focus was lost";
}

// A stored 98 becomes session 99, the last one reported with a number. A stored 99 becomes session
// 100, for which both the start and the level entry are left out.
TEST_F(SessionManagerTest, FromTheHundredthSessionOnlyTheHourIsReported) {
    for (const auto& [stored, ids] :
         std::vector<std::pair<int, std::vector<std::string>>>{
             {98, {"Session:Hour:07", "Session:Start:99", "Session:Level:99"}},
             {99, {"Session:Hour:07"}}}) {
        // Each case has its own folder and world, so neither the count nor the events of one reach
        // the other.
        savetest::DataFolder fresh;
        GameSave save(GameSave::Type::WRITE, SessionManager::SAVE_FILE_VERSION);
        SessionManager::SaveData{stored}.Write(save);
        fresh.Put(SessionManager::SAVE_FILE_NAME, save.GetData());
        AnalyticsWorld w(fresh);
        SessionManager* manager = w.managers->AddComponent<SessionManager>();
        int starts = 0;
        w.RunFrames(1);
        // The counter's address serves as the listener's key, as the fixture's listener belongs to
        // Launch, which is not used here.
        EventManager::instance->AddListener<Events::Core::SessionStart>(&starts, [&starts] { ++starts; });
        w.Raise<Events::Core::Init>();
        w.Raise<Events::Progression::Start>();
        EXPECT_EQ(manager->GetSessionNum(), stored + 1);
        EXPECT_EQ(starts, 1) << "the event is raised regardless";
        EXPECT_EQ(w.DesignIds(), ids) << stored;
    }
}

TEST_F(SessionManagerTest, ACloudRestoreReloadsTheSessionCount) {
    Launch();
    world->Raise<Events::Core::Init>();
    // The component's own save is completed first, so that it is not still waiting to be written
    // when the file is replaced.
    world->RunUntilSaved();
    GameSave save(GameSave::Type::WRITE, SessionManager::SAVE_FILE_VERSION);
    SessionManager::SaveData{41}.Write(save);
    folder.Put(SessionManager::SAVE_FILE_NAME, save.GetData());
    world->Raise<Events::DataStorage::CloudSaveLoaded>();
    // The restored count replaces the 1 from this launch as it stands: the reload is not a session
    // start and adds nothing.
    EXPECT_EQ(sessions->GetSessionNum(), 41);
}

}  // namespace
