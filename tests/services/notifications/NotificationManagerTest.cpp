// The notification manager in a small world on a hand-set clock: authorisation and its reports,
// planning and re-planning, custom notifications, deliveries at start-up and while running, taps,
// and notifications.bin in both versions.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine/files/KeyValueStore.h"
#include "src/persistence/Preferences.h"
#include "src/services/notifications/NotificationManager.h"
#include "src/services/notifications/NotificationManagerInternal.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

using namespace blockfall;
using namespace std::chrono;
using analyticstest::AnalyticsWorld;
using DateTime = NotificationManager::DateTime;
using Type = NotificationManager::Type;

namespace {

// The parse result is dereferenced unchecked, so pass well-formed date literals here.
DateTime At(const char* text) { return *SystemClock::ParseLocal(text); }

// Each test simulates several runs of the game in one process. The folder and the clock belong to
// the fixture and stay, while Launch replaces the world and the manager, so what a manager knows
// after a second Launch has to come from disk or from static state.
class NotificationManagerTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    ManualClock clock;
    std::unique_ptr<AnalyticsWorld> world;
    // Borrowed from the world's managers. It is null until Launch and again after Close, so Save,
    // Package and the other helpers need a launched game.
    NotificationManager* manager = nullptr;
    // Read through the CommonLevel listener at the moment of the call, so a test can change it
    // while the game runs.
    int level = 1;
    // Config reads it during Launch, so a change takes effect at the next start.
    int contentCount = 4;

    void SetUp() override {
        clock.SetLocalTime(At("2024-03-06T12:00"));  // a Wednesday
        // 12:00 local is 08:30 UTC here. With a zero offset, a mix-up of local and UTC times would
        // go unnoticed.
        clock.SetUtcOffset(minutes(210));             // a zone ahead of UTC
        // Keeping the store inside the test's folder lets a preference last from one Launch to the
        // next without touching the real one.
        Preferences::UseStoreFile(folder.Root() / "config" / engine::KeyValueStore::FILE_NAME);
        sdk::notifications::NotificationsSdkSettings settings;
        settings.desktop = false;
        NotificationManager::Internal::UseSettings(settings);
    }
    // The world goes first, while its settings and store file are still in place. The settings,
    // the responded id and the store path are static, so without the resets they would leak into
    // the next test.
    void TearDown() override {
        world.reset();
        NotificationManager::Internal::UseSettings(std::nullopt);
        NotificationManager::Internal::SetRespondedId(-1);
        Preferences::UseStoreFile({});
    }

    NotificationConfig Config() const {
        NotificationConfig config;
        // Level 1 is below the first threshold and gives cap row 0; level 12 has reached 5 and 10
        // and gives row 2.
        config.levelThresholds = {5, 10, 20};
        for (int i = 0; i < contentCount; ++i)
            config.standardContents.push_back({"Title " + std::to_string(i), "Text", NotificationConfig::Feel::JOYFUL});
        return config;
    }
    // The game is closed once its files are on disk.
    void Close() {
        if (world) {
            // A failed ASSERT returns from Close at this point, before the manager and the world
            // are reset.
            ASSERT_TRUE(world->RunUntilSaved());
        }
        // Cleared before the world that owns the manager is destroyed, so no dangling pointer is
        // left between runs.
        manager = nullptr;
        world.reset();
    }
    // A new run of the game.
    void Launch() {
        Close();
        world = std::make_unique<AnalyticsWorld>(folder);
        // Registered after the world exists and before the manager is added, so the level can
        // already be answered when the manager starts.
        MessageManager::instance->Listen("CommonLevel", [this] { return level; });
        world->managers->AddComponent<Preferences>();
        manager = world->managers->AddComponent<NotificationManager>(Config());
        // Tests look at the plan and the reports right after Launch, so the start-up work has to
        // be finished within this one frame.
        world->RunFrames(1);
    }
    // This is the live save, not a copy. Take out values that must survive a frame, an event or
    // Close.
    const NotificationManager::NotificationSave& Save() const { return manager->GetSave(); }
    sdk::notifications::LocalNotifications& Package() { return *NotificationManager::Internal::GetPackage(); }
    int Count(Type type) const {
        return static_cast<int>(std::count_if(Save().notifications.begin(), Save().notifications.end(),
                                              [type](const auto& n) { return n.type == type; }));
    }
    // The count covers earlier launches of the same test too: the first run's authorisation event
    // is still found after a second Launch. Expected numbers are therefore running totals.
    int Events(const std::string& prefix) const {
        const auto ids = world->DesignIds();
        return static_cast<int>(std::count_if(ids.begin(), ids.end(), [&](const std::string& id) { return id.starts_with(prefix); }));
    }
    // Storing the value is not enough for the manager to act on it; OnPreferenceChanged is what
    // cancels or plans.
    void SetPreference(bool on) {
        Preferences::instance->SetNotifications(on);
        manager->OnPreferenceChanged();
    }
};

}  // namespace

// The exact list of design events shows that nothing besides the authorisation answer is reported
// on a first start.
TEST_F(NotificationManagerTest, TheFirstLaunchAsksOnceReportsTheAnswerAndPlans) {
    Launch();
    EXPECT_TRUE(manager->IsAuthorized());
    EXPECT_EQ(world->DesignIds(), std::vector<std::string>{"Notification:Authorization:Authorized"});
    ASSERT_GT(Count(Type::STANDARD), 5);
    EXPECT_EQ(Package().GetPending().size(), Save().notifications.size()) << "everything planned went to the platform";
    // A set drops duplicates, so equal sizes further down prove that no two pending notifications
    // share an id.
    std::set<int> ids;
    for (const auto& n : Package().GetPending()) {
        ids.insert(n.id);
        EXPECT_EQ(n.channel, "default");
        EXPECT_EQ(n.largeIcon, "icon_large");
    }
    EXPECT_EQ(ids.size(), Package().GetPending().size());
    EXPECT_EQ(Package().GetChannels().at(0).name, "Default Channel");

    Launch();  // nothing reported again, the plan remade
    // Still one in total: the second run found in the save that the answer had been reported.
    EXPECT_EQ(Events("Notification:Authorization"), 1);
    EXPECT_EQ(Package().GetPending().size(), Save().notifications.size());
}

// The refusal has to be set before Launch, because the permission is asked for during start-up.
// This replaces the settings made in SetUp.
TEST_F(NotificationManagerTest, ADeclinedPermissionPlansNothing) {
    sdk::notifications::NotificationsSdkSettings settings;
    settings.desktop = false;
    settings.grantAuthorization = false;
    NotificationManager::Internal::UseSettings(settings);
    Launch();
    EXPECT_FALSE(manager->IsAuthorized());
    EXPECT_EQ(world->DesignIds(), std::vector<std::string>{"Notification:Authorization:Declined"});
    EXPECT_TRUE(Package().GetPending().empty());
}

TEST_F(NotificationManagerTest, SwitchingThePreferenceCancelsEverythingOrPlansAtOnce) {
    Launch();
    SetPreference(false);
    EXPECT_TRUE(Save().notifications.empty());
    EXPECT_TRUE(Package().GetPending().empty());
    // With the preference off, both calls must leave no trace: no saved entry and no request for a
    // re-plan.
    manager->Schedule("idle", At("2024-03-06T15:00"), "Ready", "Go", NotificationConfig::Feel::PRIZE);
    manager->Cancel("idle");
    EXPECT_TRUE(Save().notifications.empty()) << "nothing while off";
    EXPECT_FALSE(manager->IsCustomUpdatedJustNow());
    Launch();  // stays off across runs
    // The second run reads the preference from the store file, so an empty platform list shows
    // that start-up respects it before planning.
    EXPECT_TRUE(Package().GetPending().empty());

    SetPreference(true);
    EXPECT_GT(Count(Type::STANDARD), 5);
    EXPECT_EQ(Package().GetPending().size(), Save().notifications.size());
    EXPECT_EQ(Events("Notification:Authorization:AuthorizedLater"), 1);
    EXPECT_EQ(Events("Notification:Authorization:DeclinedLater"), 1);
    // The total is taken over the common prefix because "Authorized" is also the beginning of
    // "AuthorizedLater"; counting by the shorter name would match both.
    EXPECT_EQ(Events("Notification:Authorization"), 3) << "Authorized, DeclinedLater, AuthorizedLater";
}

// The second Schedule has the same id, so it replaces the first. Its time, 03:00, lies in the
// night and is moved to a random moment from 10:00 up to but not including 11:00.
TEST_F(NotificationManagerTest, ACustomNotificationIsReplacedByIdAndMovedOutOfTheNight) {
    Launch();
    manager->Schedule("idle", At("2024-03-06T15:00"), "Your island's earnings are ready to collect!", "Don't miss them!",
                      NotificationConfig::Feel::PRIZE);
    manager->Schedule("idle", At("2024-03-07T03:00"), "Your island's earnings are ready to collect!", "Don't miss them!",
                      NotificationConfig::Feel::PRIZE);
    ASSERT_EQ(Count(Type::CUSTOM), 1);
    // The custom notification is expected ahead of the standard ones. The reference points into
    // the live list, so it is used up before the Cancel calls below.
    const auto& idle = Save().notifications.front();
    EXPECT_EQ(idle.type, Type::CUSTOM);
    EXPECT_EQ(idle.contextId, "idle");
    EXPECT_GE(idle.dateTime, At("2024-03-07T10:00"));
    EXPECT_LT(idle.dateTime, At("2024-03-07T11:00"));
    // The saved id is the platform's id, which links the two lists.
    const auto pending = std::find_if(Package().GetPending().begin(), Package().GetPending().end(),
                                      [&](const auto& n) { return n.id == idle.id; });
    ASSERT_NE(pending, Package().GetPending().end());
    // The emoji is drawn at random, so the comparison stops at the space before it.
    EXPECT_TRUE(pending->title.starts_with("Your island's earnings are ready to collect! ")) << "emoji appended";
    EXPECT_EQ(Package().GetPending().size(), Save().notifications.size()) << "the first one was withdrawn";
    EXPECT_TRUE(manager->IsCustomUpdatedJustNow());

    // Cancelling another id that is not pending keeps the re-plan the Schedule asked for.
    manager->Cancel("roulette");
    EXPECT_TRUE(manager->IsCustomUpdatedJustNow());
    // Init carries out the requested re-plan and clears the flag. The Cancel below does find a
    // pending notification, so it raises the flag again.
    world->Raise<Events::Core::Init>();
    EXPECT_FALSE(manager->IsCustomUpdatedJustNow());
    manager->Cancel("idle");
    EXPECT_EQ(Count(Type::CUSTOM), 0);
    EXPECT_TRUE(manager->IsCustomUpdatedJustNow());
}

TEST_F(NotificationManagerTest, NotificationsThatFiredAreReportedOnceAndRotateTheContents) {
    Launch();
    std::vector<DateTime> times;
    for (const auto& n : Save().notifications) times.push_back(n.dateTime);
    // The saved list is not in time order, so the times are sorted before the third earliest is
    // picked.
    std::sort(times.begin(), times.end());
    ASSERT_GE(times.size(), 4u);
    const int startIndex = Save().contentIndex;
    Close();
    // One second past the third time makes exactly three due; the fourth is still ahead.
    clock.SetLocalTime(times[2] + seconds(1));  // three have fired while the game was closed
    Launch();
    EXPECT_EQ(Events("Notification:Context:Received:STANDARD_"), 3);
    EXPECT_EQ(Events("Notification:Content:Received:STANDARD_"), 3);
    // The content index moves on by one for each fired notification and wraps. From index 2, three
    // firings give (2 + 3) % 4 = 1.
    EXPECT_EQ(Save().contentIndex, (startIndex + 3) % contentCount);
    Launch();
    EXPECT_EQ(Events("Notification:Context:Received:"), 3) << "not again at the next start";

    // One that fires while the game runs counts the same way.
    const DateTime next = std::min_element(Save().notifications.begin(), Save().notifications.end(),
                                           [](const auto& a, const auto& b) { return a.dateTime < b.dateTime; })
                              ->dateTime;
    // Index and count are copied before the clock moves, since the frame below changes the save.
    const int index = Save().contentIndex;
    const size_t count = Save().notifications.size();
    // The clock stands exactly on the fire time, which already counts as fired.
    clock.SetLocalTime(next);
    world->RunFrames(1);
    EXPECT_EQ(Events("Notification:Context:Received:STANDARD_"), 4);
    EXPECT_EQ(Events("Notification:Content:Received:STANDARD_"), 4);
    EXPECT_EQ(Save().contentIndex, (index + 1) % contentCount);
    // Firing while the game runs removes that one entry and makes no new plan.
    EXPECT_EQ(Save().notifications.size(), count - 1);
    EXPECT_TRUE(Package().GetDisplayed().empty()) << "the tray is cleared";
    Launch();
    EXPECT_EQ(Events("Notification:Context:Received:"), 4);
}

TEST_F(NotificationManagerTest, OpeningTheAppFromANotificationReportsItResponded) {
    Launch();
    manager->Schedule("roulette", At("2024-03-06T14:00"), "Your free spin is ready!", "Don't miss your chance!",
                      NotificationConfig::Feel::PRIZE);
    // Read before Close, which clears the manager. The platform id is what the tap reports back.
    const int id = Save().notifications.front().id;
    Close();
    clock.SetLocalTime(At("2024-03-06T14:05"));
    // Set between the two runs, as if the tap had started the game. At 14:05 the 14:00
    // notification has also fired, so it is reported both as received and as responded.
    NotificationManager::Internal::SetRespondedId(id);
    Launch();
    EXPECT_EQ(Events("Notification:Context:Responded:CUSTOM_roulette"), 1);
    EXPECT_EQ(Events("Notification:Content:Responded:CUSTOM_roulette"), 1);
    EXPECT_EQ(Events("Notification:Context:Received:CUSTOM_roulette"), 1);
}

TEST_F(NotificationManagerTest, CrossingALevelThresholdReplansWithTheHigherCaps) {
    Launch();
    EXPECT_EQ(manager->GetLastLimitIndex(), 0);
    const int before = Count(Type::STANDARD);
    world->Raise<Events::Core::Init>();
    EXPECT_EQ(Count(Type::STANDARD), before) << "same caps: no re-plan";
    level = 12;
    // Init reads the level again. Level 12 moves the cap row from 0 to 2, and the larger caps make
    // room for more standard notifications.
    world->Raise<Events::Core::Init>();
    EXPECT_EQ(manager->GetLastLimitIndex(), 2);
    EXPECT_GT(Count(Type::STANDARD), before);
    EXPECT_EQ(Package().GetPending().size(), Save().notifications.size());
}

TEST_F(NotificationManagerTest, TheFileKeepsLocalTimesAsUtcTicksWithTheLocalKind) {
    Launch();
    const DateTime first = Save().notifications.front().dateTime;
    ASSERT_TRUE(world->RunUntilSaved());
    GameSave file(*folder.Get(NotificationManager::SAVE_FILE_NAME), "notifications.bin");
    EXPECT_EQ(file.GetVersion(), 1);
    const NotificationManager::SaveData data = NotificationManager::SaveData::Read(file);
    EXPECT_TRUE(file.GetReadErrors().empty());
    // No bytes left over means the reader consumes exactly what the writer produced.
    EXPECT_EQ(file.RemainingBytes(), 0u);
    // Bits 62 and 63 hold the kind and the lower 62 the ticks. The local kind, 2, sets the sign
    // bit, so the value is made unsigned first; shifted as signed it would give -2.
    const auto binary = static_cast<uint64_t>(data.notifications.front().dateTime);
    EXPECT_EQ(binary >> 62, 2u) << "local kind";
    // A tick is 100 nanoseconds, so one second is 10,000,000 ticks, counted from 1 January of year
    // 1 in UTC.
    const int64_t utcTicks = duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(
                                 clock.ToUtc(first) - sys_days(year{1} / January / 1))
                                 .count();
    EXPECT_EQ(static_cast<int64_t>(binary & 0x3FFFFFFFFFFFFFFFull), utcTicks);
    EXPECT_EQ(NotificationManager::FromBinary(static_cast<int64_t>(binary)), first);
    // The other kinds read too: UTC ticks become local time, unspecified ones are local already.
    EXPECT_EQ(NotificationManager::FromBinary(static_cast<int64_t>((binary & 0x3FFFFFFFFFFFFFFFull) | NotificationManager::KIND_UTC)),
              first);
    // Kind 0 takes the ticks as local time without conversion. These ticks are UTC, so the result
    // is 210 minutes early: 12:00 local would read as 08:30.
    EXPECT_EQ(NotificationManager::FromBinary(static_cast<int64_t>(binary & 0x3FFFFFFFFFFFFFFFull)), first - minutes(210));
}

// Version 0 has a single flag at its head where version 1 has three. The reader must fill in the
// two report flags as true, or an old player would be reported as new.
TEST_F(NotificationManagerTest, AVersion0FileReadsWithTheReportFlagsSet) {
    GameSave write(GameSave::Type::WRITE, 0);
    write.WriteBool(true);  // authorized
    // One notification follows: type, platform id, time, context id and content id.
    write.WriteInt(1);
    write.WriteInt(1);
    write.WriteInt(77);
    write.WriteLong(NotificationManager::ToBinary(At("2024-03-07T15:00")));
    write.WriteString("idle");
    write.WriteString("idle");
    // One session start, then the content index and the shuffle seed.
    write.WriteInt(1);
    write.WriteLong(NotificationManager::ToBinary(At("2024-03-05T19:30")));
    write.WriteInt(2);
    write.WriteInt(4242);
    GameSave read(write.GetData(), "notifications.bin");
    const NotificationManager::SaveData data = NotificationManager::SaveData::Read(read);
    EXPECT_TRUE(read.GetReadErrors().empty());
    EXPECT_TRUE(data.authorizationRequested);
    EXPECT_TRUE(data.authorizationFirstTimeAnalyticsSent);
    EXPECT_TRUE(data.authorized);
    ASSERT_EQ(data.notifications.size(), 1u);
    EXPECT_EQ(data.notifications[0].id, 77);
    EXPECT_EQ(NotificationManager::FromBinary(data.notifications[0].dateTime), At("2024-03-07T15:00"));
    ASSERT_EQ(data.sessionStarts.size(), 1u);
    EXPECT_EQ(data.contentIndex, 2);
    EXPECT_EQ(data.contentSeed, 4242);

    // The file must be in place before Launch, which loads it. The custom time is a day ahead of
    // the clock, so it is still pending.
    folder.Put(NotificationManager::SAVE_FILE_NAME, write.GetData());
    Launch();  // an old player: no first-time report, the custom one kept
    EXPECT_EQ(Events("Notification:Authorization"), 0);
    EXPECT_EQ(Save().notifications.front().contextId, "idle");
}

TEST_F(NotificationManagerTest, DamagedCountsStopAtTheDataEnd) {
    GameSave write(GameSave::Type::WRITE, 1);
    write.WriteBool(true);
    write.WriteBool(true);
    write.WriteBool(true);
    // The count claims 2,147,483,647 entries with data for one. The reader must stop when the data
    // ends and keep the complete entry; going by the count would loop or allocate enormously.
    write.WriteInt(INT_MAX);  // notifications, with one behind it
    write.WriteInt(0);
    write.WriteInt(5);
    write.WriteLong(NotificationManager::ToBinary(At("2024-03-07T15:00")));
    write.WriteString("Reminder_0d6h");
    write.WriteString("1");
    GameSave read(write.GetData(), "notifications.bin");
    const NotificationManager::SaveData data = NotificationManager::SaveData::Read(read);
    EXPECT_EQ(data.notifications.size(), 1u);
    EXPECT_TRUE(data.sessionStarts.empty());

    // The same damage in the second list: three flags, no notifications, then a huge count with
    // one session start behind it.
    GameSave starts(GameSave::Type::WRITE, 1);
    for (int i = 0; i < 3; ++i) starts.WriteBool(true);
    starts.WriteInt(0);
    starts.WriteInt(INT_MAX);  // session starts
    starts.WriteLong(NotificationManager::ToBinary(At("2024-03-05T19:30")));
    GameSave readStarts(starts.GetData(), "notifications.bin");
    EXPECT_EQ(NotificationManager::SaveData::Read(readStarts).sessionStarts.size(), 1u);
}

TEST_F(NotificationManagerTest, SessionStartsKeepOnlyWhatTheRulesRead) {
    Launch();
    // Five starts more than the limit, so the oldest must be dropped and the newest stay at the
    // back.
    for (int i = 0; i < NotificationConfig::USER_HOTSPOT_SESSION_STARTS + 5; ++i) {
        clock.Advance(hours(7));
        world->Raise<Events::Core::SessionStart>();
    }
    ASSERT_EQ(manager->GetSessionStarts().size(), static_cast<size_t>(NotificationConfig::USER_HOTSPOT_SESSION_STARTS));
    EXPECT_EQ(manager->GetSessionStarts().back(), clock.LocalNow());
    Launch();
    EXPECT_EQ(manager->GetSessionStarts().size(), static_cast<size_t>(NotificationConfig::USER_HOTSPOT_SESSION_STARTS));
}

TEST_F(NotificationManagerTest, PlatformIdsAreUniqueAmongThePendingNotifications) {
    Launch();
    // Seeding, drawing and seeding again makes the next draw predictable. The id is occupied on
    // the platform first, so Schedule meets a collision and has to draw another. This relies on
    // Schedule taking its id from the same Range call as its first draw.
    KRandom::Seed(5);
    const int next = KRandom::Range(0, INT_MAX);
    sdk::notifications::Notification taken;
    taken.id = next;
    taken.channel = "default";
    // The platform takes UTC, unlike the manager. Five hours ahead keeps the notification pending,
    // and so its id taken.
    taken.fireTime = floor<seconds>(clock.UtcNow()) + hours(5);
    ASSERT_TRUE(Package().Schedule(taken));
    KRandom::Seed(5);
    const int id = NotificationManager::Internal::Schedule(At("2024-03-06T18:00"), "T", "X", {});
    EXPECT_GE(id, 0);
    EXPECT_NE(id, next);
}

// A saved notification that has fired is still reported, but with zero contents the rotation must
// be skipped: taking the index modulo 0 is undefined behaviour.
TEST_F(NotificationManagerTest, NoConfiguredContentPlansNothingAndRotatesNothing) {
    contentCount = 0;
    GameSave write(GameSave::Type::WRITE, 1);
    for (int i = 0; i < 3; ++i) write.WriteBool(true);
    write.WriteInt(1);
    write.WriteInt(0);
    write.WriteInt(9);
    write.WriteLong(NotificationManager::ToBinary(At("2024-03-06T11:00")));  // fired an hour ago
    write.WriteString("Reminder_0d6h");
    write.WriteString("3");
    // No session starts, then content index 3, which must come through unchanged.
    write.WriteInt(0);
    write.WriteInt(3);
    write.WriteInt(77);
    folder.Put(NotificationManager::SAVE_FILE_NAME, write.GetData());
    Launch();
    EXPECT_EQ(Events("Notification:Context:Received:STANDARD_Reminder_0d6h"), 1);
    EXPECT_EQ(Save().contentIndex, 3);
    EXPECT_TRUE(Save().notifications.empty());
    EXPECT_TRUE(Package().GetPending().empty());
}
