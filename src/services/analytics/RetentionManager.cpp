/*
 * Keeps a streak of local calendar days in memory and in retention.bin. The loading step calls
 * Init, which loads the file and starts a routine that compares today's date with the streak again
 * and again; a changed streak is saved at once. The last counted day is not stored but derived
 * from the start time and the count, so the two must change together. A cloud save that arrives
 * later runs Load again and replaces the values in memory.
 */
#include "src/services/analytics/RetentionManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Object.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"

namespace blockfall {
namespace {

// "2024-03-05T09:41:07" for the save dump.
std::string LocalText(int64_t ticks) {
    const SystemClock::LocalTime time = RetentionManager::FromTicks(ticks);
    // Floor goes to the start of the day, so the time of day left over is never negative.
    const std::chrono::local_days day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time - day).count();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

int64_t RetentionManager::ToTicks(SystemClock::LocalTime time) { return SystemClock::ToLocalTicks(time); }

SystemClock::LocalTime RetentionManager::FromTicks(int64_t ticks) { return SystemClock::FromLocalTicks(ticks); }

RetentionManager::SaveData RetentionManager::SaveData::Read(GameSave& save) {
    SaveData data;
    // The fields are read by position, so this order must stay the same as in Write.
    data.firstTime = save.ReadLong(0);
    data.consecutiveStartTime = save.ReadLong(0);
    data.consecutiveDayCount = save.ReadInt(1);
    return data;
}

void RetentionManager::SaveData::Write(GameSave& save) const {
    save.WriteLong(firstTime);
    save.WriteLong(consecutiveStartTime);
    save.WriteInt(consecutiveDayCount);
}

nlohmann::ordered_json RetentionManager::SaveData::ToJson() const {
    return {{"firstTime", firstTime},
            {"firstTimeLocal", LocalText(firstTime)},
            {"consecutiveStartTime", consecutiveStartTime},
            {"consecutiveStartTimeLocal", LocalText(consecutiveStartTime)},
            {"consecutiveDayCount", consecutiveDayCount}};
}

RetentionManager::~RetentionManager() { Singleton::ClearInstance(this); }

void RetentionManager::Awake() { Singleton::SetInstance(this); }

void RetentionManager::Start() {
    engine::Handle<RetentionManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (RetentionManager* manager = self.Get()) manager->Init();
        }, "RetentionManager");
    else
        Init();
    // Load alone is enough here: a routine already running uses the new values at its next check.
    if (EventManager::instance)
        EventManager::instance->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
}

void RetentionManager::Init() {
    Load();
    // A repeated Init reloads the file but must not start a second routine beside the first.
    if (!checking) {
        checking = true;
        StartRoutine(CheckRoutine());
    }
}

void RetentionManager::Load() {
    // On the first run the streak begins now with a count of 1, and it is saved so that the next
    // launch finds it.
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        firstTime = consecutiveStartTime = SystemClock::Current().LocalNow();
        consecutiveDayCount = 1;
        Save();
        return;
    }
    const SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
    firstTime = FromTicks(data.firstTime);
    consecutiveStartTime = FromTicks(data.consecutiveStartTime);
    // A count below 1 would put the last counted day before the day the streak began.
    consecutiveDayCount = std::max(data.consecutiveDayCount, 1);
}

void RetentionManager::Save() const {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    SaveData{ToTicks(firstTime), ToTicks(consecutiveStartTime), consecutiveDayCount}.Write(save);
    save.Save(SAVE_FILE_NAME);
}

void RetentionManager::CheckConsecutiveDays() {
    using std::chrono::days;
    const SystemClock::LocalTime now = SystemClock::Current().LocalNow();
    const std::chrono::local_days today = std::chrono::floor<days>(now);
    // The start day is itself day 1, hence the minus 1. A streak begun on 3 March with count 3 was
    // last counted on 5 March: a check on the 5th changes nothing, one on the 6th makes the count
    // 4, and one on the 7th starts again at 1.
    const std::chrono::local_days lastCounted =
        std::chrono::floor<days>(consecutiveStartTime) + days(consecutiveDayCount - 1);
    const std::chrono::local_days nextDay = lastCounted + days(1);
    // A date before the last counted day, as after the clock is set back, also restarts the
    // streak.
    if (today != lastCounted && today != nextDay) {
        consecutiveDayCount = 1;
        consecutiveStartTime = now;
        Save();
    } else if (today == nextDay) {
        // The start time stays as it is; the higher count alone moves the last counted day to
        // today, so further checks today do nothing.
        ++consecutiveDayCount;
        Save();
    }
}

engine::Routine RetentionManager::CheckRoutine() {
    while (true) {
        // Checked before the first wait, so today counts as soon as the routine starts.
        CheckConsecutiveDays();
        co_await engine::WaitSeconds{CHECK_INTERVAL};
    }
}

}  // namespace blockfall
