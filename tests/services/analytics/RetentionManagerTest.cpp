// Consecutive days of play on local calendar dates, and retention.bin.
#include <gtest/gtest.h>

#include "src/core/SystemClock.h"
#include "src/services/analytics/RetentionManager.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;
using namespace std::chrono;

namespace {

// Moves a manual clock from date to date and checks how the retention component counts consecutive
// days of play. Launch sets the first day and creates the component, so it has to come before
// RunOn, which changes the date and runs enough frames for the periodic check to notice. The count
// depends on local calendar dates, not on hours elapsed. Further tests cover the saved file, its
// reload after a cloud restore and the tick format of the stored times.
class RetentionManagerTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    ManualClock clock;
    savetest::SaveWorld world;
    // Owned by the world's managers and null until Launch.
    RetentionManager* retention = nullptr;

    // The first launch, on `day`.
    void Launch(year_month_day day) {
        clock.SetLocalTime(day, hours{20});
        retention = world.managers->AddComponent<RetentionManager>();
        world.RunFrames(1);
    }
    // The game runs again on `day`: the periodic check sees the new date.
    int RunOn(year_month_day day, hours hour = hours{9}) {
        clock.SetLocalTime(day, hour);
        // The check interval in seconds times 60 frames per second, and one frame more so that the
        // check has surely come due.
        world.RunFrames(static_cast<int>(RetentionManager::CHECK_INTERVAL * 60) + 1);
        return retention->GetConsecutiveDayCount();
    }
};

TEST_F(RetentionManagerTest, ConsecutiveDaysCountUpAndASkippedDayStartsOver) {
    Launch(year{2024} / March / 3);
    EXPECT_EQ(retention->GetConsecutiveDayCount(), 1);
    EXPECT_EQ(RunOn(year{2024} / March / 3, hours{23}), 1) << "the same day";
    // Only 13 hours after the launch at 20:00, but the next date, so it counts.
    EXPECT_EQ(RunOn(year{2024} / March / 4), 2);
    EXPECT_EQ(RunOn(year{2024} / March / 5, hours{0}), 3);
    EXPECT_EQ(RunOn(year{2024} / March / 5, hours{22}), 3);
    EXPECT_EQ(RunOn(year{2024} / March / 7), 1) << "6 March was skipped";
    // The clock has not moved since the last run, so the new streak starts at exactly this time.
    EXPECT_EQ(retention->GetConsecutiveStartTime(), clock.LocalNow());
    EXPECT_EQ(RunOn(year{2024} / March / 8), 2);
    // The first launch stays on record when a streak breaks; only the streak's own start is
    // replaced.
    EXPECT_EQ(SystemClock::LocalDate(retention->GetFirstTime()), year{2024} / March / 3);
}

// 2024 is a leap year, so 29 February is a day of its own between the 28th and 1 March.
TEST_F(RetentionManagerTest, DatesNotDaysOfTheMonthAreCompared) {
    Launch(year{2024} / February / 28);
    EXPECT_EQ(RunOn(year{2024} / February / 29), 2);
    EXPECT_EQ(RunOn(year{2024} / March / 1), 3) << "a month end does not break the streak";
    EXPECT_EQ(RunOn(year{2024} / April / 1), 1) << "a month away ends it, though the day of the month matches";
    // From 1 to 30 April is a gap as well, so the count stays at 1 because it starts over, not
    // because nothing happened.
    EXPECT_EQ(RunOn(year{2024} / April / 30), 1);
    EXPECT_EQ(RunOn(year{2024} / May / 1), 2);
    EXPECT_EQ(RunOn(year{2024} / December / 31), 1);
    EXPECT_EQ(RunOn(year{2025} / January / 1), 2) << "and so does a year end";
}

TEST_F(RetentionManagerTest, TheStreakSurvivesARestartAndACloudRestoreReloadsIt) {
    Launch(year{2024} / March / 3);
    RunOn(year{2024} / March / 4);
    world.RunUntilSaved();
    {
        GameSave save(GameSave::Type::READ, -1);
        save.Load(RetentionManager::SAVE_FILE_NAME);
        const RetentionManager::SaveData data = RetentionManager::SaveData::Read(save);
        EXPECT_EQ(data.consecutiveDayCount, 2);
        // Without a break the streak still starts at the first launch.
        EXPECT_EQ(RetentionManager::FromTicks(data.firstTime), RetentionManager::FromTicks(data.consecutiveStartTime));
        // 20:00 is the hour set by Launch; the later run at 9:00 left the stored start alone.
        EXPECT_EQ(data.ToJson()["firstTimeLocal"], "2024-03-03T20:00:00");
    }
    GameSave restored(GameSave::Type::WRITE, RetentionManager::SAVE_FILE_VERSION);
    const int64_t march1 = RetentionManager::ToTicks(local_days(year{2024} / March / 1) + hours{8});
    // A streak of 4 that began on 1 March reaches to 4 March, which is the day the clock shows at
    // this point.
    RetentionManager::SaveData{march1, march1, 4}.Write(restored);
    folder.Put(RetentionManager::SAVE_FILE_NAME, restored.GetData());
    // Makes the component read the replaced file; until then it holds the count of 2 from before.
    world.Raise<Events::DataStorage::CloudSaveLoaded>();
    EXPECT_EQ(retention->GetConsecutiveDayCount(), 4);
    EXPECT_EQ(RunOn(year{2024} / March / 5), 5) << "1 to 4 March counted, 5 March is the next day";
}

TEST(RetentionTicksTest, TicksCountHundredsOfNanosecondsOfLocalTimeSinceYearOne) {
    EXPECT_EQ(RetentionManager::ToTicks(local_days(year{1} / January / 1)), 0);
    // 738,949 days of 864,000,000,000 ticks each.
    EXPECT_EQ(RetentionManager::ToTicks(local_days(year{2024} / March / 5)), 638451936000000000);
    // 9 microseconds are 90 ticks, so the way there and back loses nothing.
    const SystemClock::LocalTime time = local_days(year{2024} / March / 5) + hours{13} + minutes{7} + microseconds{9};
    EXPECT_EQ(RetentionManager::FromTicks(RetentionManager::ToTicks(time)), time);
    // Damaged files still give dates the streak can work with.
    EXPECT_EQ(RetentionManager::FromTicks(-5), local_days(year{1} / January / 1));
    // The largest value would lie tens of thousands of years ahead and is held at the last day of
    // year 9999.
    EXPECT_EQ(SystemClock::LocalDate(RetentionManager::FromTicks(INT64_MAX)), year{9999} / December / 31);
}

}  // namespace
