/*
 * Keeps the free spin's timer, the segments won in the running period and the file that stores
 * both. Start queues Init, which calls Load to begin a fresh state or take over the stored one; a
 * cloud save that arrives later runs Load again. From then on OnNormalSpin moves the timer and
 * OnSelected records a win, each writing the file at once. Times stay local clock values in memory
 * and become ticks only in the file.
 */
#include "src/features/roulette/Roulette.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "src/core/EventManager.h"
#include "src/core/Events.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/devtools/DebugConsole.h"
#include "src/persistence/GameSave.h"
#include "src/services/notifications/NotificationManager.h"

namespace blockfall {
namespace {

constexpr const char* LOG_TAG = "Roulette";

}  // namespace

// ---- the save file --------------------------------------------------------------------------------

Roulette::SaveData Roulette::SaveData::Read(GameSave& save) {
    // The reads must keep the order in which Write puts the fields out, since the fields follow
    // each other without names.
    SaveData data;
    data.nextTime = save.ReadLong(0);
    data.waitCycleCount = save.ReadInt(0);
    const int count = save.ReadInt(0);
    // Each index takes four bytes: a damaged count is believed only as far as the data goes.
    int read = 0;
    // With a count of 1000 but 8 bytes left, two indices are read and the loop ends; a negative
    // count reads none.
    for (; read < count && save.RemainingBytes() >= sizeof(int32_t); ++read) {
        const int index = save.ReadInt(-1);
        // A repeated index is dropped but still counted in `read`, so duplicates alone are not
        // reported as damage.
        if (std::find(data.usedIndices.begin(), data.usedIndices.end(), index) == data.usedIndices.end())
            data.usedIndices.push_back(index);
    }
    // Skipped when a read has already failed, so that the first error stands alone.
    if ((count < 0 || read < count) && save.GetReadErrors().empty())
        save.ReportDamage("roulette.bin lists " + std::to_string(count) + " used segments but holds " +
                          std::to_string(read));
    return data;
}

void Roulette::SaveData::Write(GameSave& save) const {
    save.WriteLong(nextTime);
    save.WriteInt(waitCycleCount);
    save.WriteInt(static_cast<int>(usedIndices.size()));
    for (int index : usedIndices) save.WriteInt(index);
}

nlohmann::ordered_json Roulette::SaveData::ToJson() const {
    return {{"nextTime", SystemClock::FormatLocal(SystemClock::FromLocalTicks(nextTime))},
            {"nextTimeTicks", nextTime},
            {"waitCycleCount", waitCycleCount},
            {"usedIndices", usedIndices}};
}

// ---- life ------------------------------------------------------------------------------------------

Roulette::Roulette() : config(RouletteConfig::LoadShipped()) {}
Roulette::Roulette(RouletteConfig config) : config(std::move(config)) {}

Roulette::~Roulette() { Singleton::ClearInstance(this); }

void Roulette::Awake() {
    Singleton::SetInstance(this);
    RouletteSource::instance = this;
}

void Roulette::Start() {
    // The queued step and the console command may run after this component is gone, so they hold a
    // handle and test it instead of capturing `this`.
    engine::Handle<Roulette> self(this);
    // The first start plans a notification, so the notification manager must have loaded first.
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (Roulette* roulette = self.Get()) roulette->Init();
        }, LOADING_STEP, std::vector<std::string>{NotificationManager::LOADING_STEP_NAME});
    else
        Init();
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
}

void Roulette::Init() {
    for (const std::string& problem : config.Problems()) engine::Log::Error("Roulette configuration: " + problem, LOG_TAG);
    engine::Handle<Roulette> self(this);
    DebugConsole::AddCommand("reset", "Resets the timer", DebugConsole::NoArgument([self] {
        if (Roulette* roulette = self.Get()) roulette->OverrideSetReady();
    }), "roulette");
    // Must come before Load, which returns at once while this is unset.
    initialized = true;
    Load();
}

// Handles the start as well as a cloud save. An event that comes before Init is ignored, which
// loses nothing because Init reads the file itself. In test mode a timer still running is replaced
// by the short start wait.
void Roulette::Load() {
    if (!initialized) return;
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        waitCycleCount = 0;
        // Ready as soon as the clock moves past this instant, so a new player need not wait for
        // the first spin; only the reminder comes later.
        nextTime = Now();
        usedIndices.clear();
        ScheduleNotification(Now() + std::chrono::hours{FIRST_NOTIFICATION_DELAY_HOURS});
        // Creates the file, so that the next Load takes the stored state instead of starting over
        // and planning the first notification again.
        Save();
        return;
    }
    const SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
    nextTime = SystemClock::FromLocalTicks(data.nextTime);
    waitCycleCount = data.waitCycleCount;
    usedIndices.clear();
    // Indices outside the wheel are dropped, as they would otherwise raise GetUsedRewardsCount
    // without standing for a segment.
    for (int index : data.usedIndices)
        if (index >= 0 && index < RouletteConfig::SEGMENT_COUNT) usedIndices.push_back(index);
    // A period that has run out starts empty; the file keeps the old list until the next write.
    if (IsReady()) usedIndices.clear();
    else if (config.testMode) nextTime = Now() + std::chrono::seconds{TEST_MODE_START_WAIT_SECONDS};
}

void Roulette::Save() const {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    SaveData{SystemClock::ToLocalTicks(nextTime), waitCycleCount, usedIndices}.Write(save);
    save.Save(SAVE_FILE_NAME);
}

// ---- the period --------------------------------------------------------------------------------------

Roulette::LocalTime Roulette::Now() { return SystemClock::Current().LocalNow(); }

bool Roulette::IsReady() const { return nextTime < Now(); }

// One winnable segment is set aside for the free spin: with 8 winnable segments a setting of 10
// gives 7. The inner max keeps the upper bound at 0 when nothing can be won, because clamp needs
// its bounds in order.
int Roulette::MaxAdSpins() const {
    return std::clamp(config.maxAdSpins, 0, std::max(config.PositiveSegmentCount() - 1, 0));
}

void Roulette::OnNormalSpin() {
    // Rises together with the new timer so that PeriodSeed stays put: ready with count 3 gives 3,
    // and after the spin count 4 with the timer running gives 3 again. The list of won segments is
    // not touched here; Load and ResetRewards empty it.
    ++waitCycleCount;
    if (config.testMode) nextTime = Now() + std::chrono::seconds{TEST_MODE_SPIN_WAIT_SECONDS};
    else nextTime = Now() + std::chrono::hours{config.waitHours};
    ScheduleNotification(nextTime);
    Save();
}

// An index outside the wheel changes nothing and writes nothing; a segment won twice is listed
// once.
void Roulette::OnSelected(int index) {
    if (index < 0 || index >= RouletteConfig::SEGMENT_COUNT) return;
    if (std::find(usedIndices.begin(), usedIndices.end(), index) == usedIndices.end()) usedIndices.push_back(index);
    Save();
}

bool Roulette::IsRewardAvailable(int index) const {
    return std::find(usedIndices.begin(), usedIndices.end(), index) == usedIndices.end();
}

void Roulette::ResetRewards() {
    usedIndices.clear();
    Save();
}

// Changes memory only: a Load before the next Save brings back the stored timer and count.
void Roulette::OverrideSetReady() {
    ++waitCycleCount;
    nextTime = Now();
}

void Roulette::ScheduleNotification(LocalTime time) const {
    if (NotificationManager* notifications = NotificationManager::instance)
        notifications->Schedule(NOTIFICATION_ID, time, NOTIFICATION_TITLE, NOTIFICATION_TEXT,
                                NotificationManager::Feel::PRIZE);
    else
        engine::Log::Info("No notification manager: the free-spin notification for " + SystemClock::FormatLocal(time) +
                              " is not planned", LOG_TAG);
}

std::string Roulette::FormatWait(SystemClock::Duration wait) {
    // Part seconds are rounded down and a wait already over becomes 0. For example 90061 seconds
    // is 1 day, and 25 hours modulo 24 leaves 1, giving "1d 01:01:01".
    const long long total = std::max<long long>(std::chrono::floor<std::chrono::seconds>(wait).count(), 0);
    const long long days = total / 86400;
    char text[48];
    if (days > 0)
        std::snprintf(text, sizeof text, "%lldd %02lld:%02lld:%02lld", days, total / 3600 % 24, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

}  // namespace blockfall
