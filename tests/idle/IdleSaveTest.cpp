// idle.bin: the owned units and their prize timers as UTC dates, read back by the manager at
// start-up and after a cloud copy is adopted, merged with the configured areas, and decoded by
// the save tool.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "src/core/SystemClock.h"
#include "src/features/idle/IdleManager.h"
#include "tests/persistence/SaveTestSupport.h"

namespace {

using blockfall::GameSave;
using blockfall::IdleManager;
using namespace std::chrono;

// The value is 738947 whole days since 1 January of year 1, at 864000000000 ticks of 100 ns a day,
// plus 432000000000 ticks for the twelve hours.
constexpr int64_t TICKS_2024_03_03_NOON_UTC = 638450640000000000LL;  // as the platform's date type counts them
// Bit 62 lies above the highest bit the tick count uses, so OR-ing the two keeps both readable.
// The shift starts from int64_t because an int is too narrow to be shifted by 62.
constexpr int64_t UTC_KIND = int64_t{1} << 62;

blockfall::SaveBytes Written(const IdleManager::SaveData& data) {
    GameSave save(GameSave::Type::WRITE, IdleManager::SAVE_FILE_VERSION);
    data.Write(save);
    return save.GetData();
}

IdleManager::SaveData ReadBack(const blockfall::SaveBytes& bytes) {
    GameSave save(bytes, "idle.bin");
    return IdleManager::SaveData::Read(save);
}

// Members are built in the order they are declared and destroyed in reverse, so the folder and the
// clock exist before the world and outlive it. The manager pointer stays null until Start has run,
// which lets a test put a save file into the folder first.
struct IdleWorld {
    savetest::DataFolder folder;
    blockfall::ManualClock clock;
    savetest::SaveWorld world;
    IdleManager* manager = nullptr;

    // The areas are set between adding the component and the first frame, so they are in place
    // when that frame runs. A failed ASSERT leaves this helper but not the test, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Start(std::vector<std::string> areaIds) {
        manager = world.managers->AddComponent<IdleManager>();
        for (const std::string& id : areaIds) manager->config.areaConfigs.push_back({id});
        manager->configSet = true;
        world.RunFrames(1);
        ASSERT_TRUE(world.RunUntilSaved());
    }
};

TEST(IdleSaveTest, PrizeTimersAreStoredAsUtcTicksWithTheUtcMarker) {
    IdleManager::SaveData data;
    data.startVersion = "0.1.0";
    const auto noon = sys_days(year{2024} / March / 3) + hours(12);
    data.areas = {{"harbour", false, {{"hut", 2, time_point_cast<blockfall::SystemClock::Duration>(noon)}}}};
    const blockfall::SaveBytes bytes = Written(data);

    GameSave raw(bytes, "idle.bin");
    EXPECT_EQ(raw.GetVersion(), 0);
    // The reads follow the order of the file: version text, area count, then per area its id, lock
    // flag and unit count, then per unit its id, level and timer. The arguments differ from the
    // values expected, so a read that merely handed its argument back would fail.
    EXPECT_EQ(raw.ReadString(""), "0.1.0");
    EXPECT_EQ(raw.ReadInt(-1), 1);
    EXPECT_EQ(raw.ReadString(""), "harbour");
    EXPECT_FALSE(raw.ReadBool(true));
    EXPECT_EQ(raw.ReadInt(-1), 1);
    EXPECT_EQ(raw.ReadString(""), "hut");
    EXPECT_EQ(raw.ReadInt(-1), 2);
    EXPECT_EQ(raw.ReadLong(0), TICKS_2024_03_03_NOON_UTC | UTC_KIND);
    // Nothing may follow the last unit, so a field added to the end of the format shows up here.
    EXPECT_EQ(raw.RemainingBytes(), 0u);

    const IdleManager::SaveData back = ReadBack(bytes);
    ASSERT_EQ(back.areas.size(), 1u);
    EXPECT_EQ(back.areas[0].units[0].timerStart, noon);
    EXPECT_EQ(back.ToJson()["areas"][0]["units"][0]["timerStart"], "2024-03-03T12:00:00Z");
}

TEST(IdleSaveTest, ADamagedFileWithHugeCountsStopsAtTheEndOfItsData) {
    GameSave save(GameSave::Type::WRITE, 0);
    save.WriteString("0.1.0");
    // One area and one unit really follow, so a reader that went by the counts would go on for
    // 2147483646 more of each.
    save.WriteInt(INT_MAX);  // areas promised
    save.WriteString("harbour");
    save.WriteBool(false);
    save.WriteInt(INT_MAX);  // units promised
    save.WriteString("hut");
    save.WriteInt(1);
    save.WriteLong(TICKS_2024_03_03_NOON_UTC | UTC_KIND);

    const IdleManager::SaveData data = ReadBack(save.GetData());
    ASSERT_EQ(data.areas.size(), 1u) << "no area is made up past the data";
    ASSERT_EQ(data.areas[0].units.size(), 1u) << "no unit is made up past the data";
    EXPECT_EQ(data.areas[0].units[0].id, "hut");
}

TEST(IdleSaveTest, StoredAreasAreKeptAndConfiguredOnesMissingAreAddedLocked) {
    IdleWorld idle;
    IdleManager::SaveData stored;
    stored.startVersion = "0.0.9";
    // Three cases meet here: old-beach is stored but not configured, hill is both, and harbour is
    // configured but not stored.
    stored.areas = {{"old-beach", false, {{"shell", 1, {}}}}, {"hill", false, {}}};
    idle.folder.Put(IdleManager::SAVE_FILE_NAME, Written(stored));
    ASSERT_NO_FATAL_FAILURE(idle.Start({"harbour", "hill"}));

    const IdleManager& manager = *idle.manager;
    EXPECT_EQ(manager.startVersion, "0.0.9") << "the first version the island ran is kept";
    ASSERT_EQ(manager.GetStoredAreas().size(), 3u);
    EXPECT_EQ(manager.GetStoredAreas()[0].id, "old-beach") << "an area the configuration dropped stays";
    EXPECT_EQ(manager.GetStoredAreas()[2].id, "harbour");
    EXPECT_TRUE(manager.GetStoredAreas()[2].locked);
    // Being unlocked puts hill first, although the configuration names harbour first.
    const auto areas = manager.GetAreas();
    ASSERT_EQ(areas.size(), 2u) << "only configured areas, unlocked first";
    EXPECT_EQ(areas[0]->id, "hill");
    EXPECT_EQ(areas[1]->id, "harbour");
    const IdleManager::SaveData onDisk = ReadBack(*idle.folder.Get(IdleManager::SAVE_FILE_NAME));
    ASSERT_EQ(onDisk.areas.size(), 3u) << "the merged list is written back";
    EXPECT_EQ(onDisk.areas[0].units[0].id, "shell");
}

TEST(IdleSaveTest, ANewBuildingsPrizeIsReadyAtOnceAndItsTimerRunsOnTheWallClock) {
    IdleWorld idle;
    ASSERT_NO_FATAL_FAILURE(idle.Start({"harbour"}));
    IdleManager& manager = *idle.manager;
    EXPECT_EQ(manager.startVersion, BLOCKFALL_VERSION);
    EXPECT_EQ(manager.GetUnitTimer("harbour", "hut"), 0) << "a missing unit";

    manager.SetUnit("harbour", "hut");
    EXPECT_EQ(manager.GetUnitTimer("harbour", "hut"), IdleManager::PRIZE_PERIOD_SECONDS);
    EXPECT_TRUE(IdleManager::IsPrizeReady(manager.GetUnitTimer("harbour", "hut")));
    manager.ResetUnitTimer("harbour", "hut");
    // Four hours are 14400 seconds, so this stops one second short.
    idle.clock.Advance(seconds(14399));
    EXPECT_FALSE(IdleManager::IsPrizeReady(manager.GetUnitTimer("harbour", "hut")));
    idle.clock.Advance(seconds(1));
    EXPECT_TRUE(IdleManager::IsPrizeReady(manager.GetUnitTimer("harbour", "hut"))) << "ready at exactly 4 hours";
    // A change of time zone moves the local clock only: the UTC timer runs on unchanged.
    idle.clock.SetUtcOffset(minutes(-300));
    idle.clock.SetLocalTime(idle.clock.LocalNow() - minutes(300));
    // Exactly 14400 seconds have passed in UTC; a timer run on local time would be 18000 seconds
    // off here.
    EXPECT_EQ(manager.GetUnitTimer("harbour", "hut"), IdleManager::PRIZE_PERIOD_SECONDS);

    manager.SetUnit("harbour", "hut");
    EXPECT_EQ(manager.GetUnit("harbour", "hut")->level, 2) << "setting an owned unit again raises its level";
}

TEST(IdleSaveTest, ACloudCopyAdoptedReplacesWhatWasLoaded) {
    IdleWorld idle;
    ASSERT_NO_FATAL_FAILURE(idle.Start({"harbour"}));
    EXPECT_FALSE(idle.manager->HasUnit("harbour", "hut"));
    IdleManager::SaveData cloud;
    cloud.startVersion = "0.1.0";
    cloud.areas = {{"harbour", false, {{"hut", 1, {}}}}};
    // A write of the manager's own still waiting at this point could land on top of the cloud copy
    // put next, so it is let out first.
    ASSERT_TRUE(idle.world.RunUntilSaved());
    idle.folder.Put(IdleManager::SAVE_FILE_NAME, Written(cloud));
    // No frame runs between this call and the check, so the reload has to happen inside the event.
    blockfall::EventManager::instance->Call<blockfall::Events::DataStorage::CloudSaveLoaded>();
    EXPECT_TRUE(idle.manager->HasUnit("harbour", "hut"));
}

}  // namespace

namespace {

TEST(IdleCommandLineTest, OpenIdleAndNowAreCheckedOptions) {
    std::string error;
    const auto line = blockfall::CommandLine::Parse({"--open", "idle", "--now", "2026-12-26T20:00:00"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->open, "idle");
    // In turn: a name that --open does not accept, a month 13, a blank in place of the T with no
    // seconds, and an option without its value.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--open", "attic"}, {"--now", "2026-13-01T00:00:00"}, {"--now", "2026-12-26 20:00"}, {"--now"}}) {
        EXPECT_FALSE(blockfall::CommandLine::Parse(bad, error)) << bad[0];
        EXPECT_NE(error.find(bad[0]), std::string::npos) << error;
    }
}

}  // namespace

namespace {

TEST(IdleSaveTest, TheSaveToolDecodesIdleBin) {
    savetest::DataFolder folder;
    IdleManager::SaveData data;
    data.startVersion = "0.1.0";
    const auto noon = sys_days(year{2024} / March / 3) + hours(12);
    data.areas = {{"harbour", true, {{"hut", 1, time_point_cast<blockfall::SystemClock::Duration>(noon)}}}};
    folder.Put(IdleManager::SAVE_FILE_NAME, Written(data));
    // The folder path stands in single quotes so that the shell takes it as one word, and stderr
    // is dropped so that the pipe carries just the tool's standard output.
    const std::string command = std::string(BLOCKFALL_BUILD_DIR) + "/blockfall-saves dump --data-dir '" +
                                folder.Root().string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    // The dump prints one JSON object per line and idle.bin is the single file put in the folder,
    // so the first line is enough. With no line break, find gives npos and substr keeps the whole
    // output.
    const auto line = nlohmann::ordered_json::parse(output.substr(0, output.find('\n')));
    EXPECT_EQ(line["file"], "idle.bin");
    EXPECT_EQ(line["fields"]["areas"][0]["units"][0]["timerStart"], "2024-03-03T12:00:00Z");
    EXPECT_EQ(line["fields"]["areas"][0]["locked"], true);
}

}  // namespace
