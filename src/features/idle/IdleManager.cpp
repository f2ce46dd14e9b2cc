/*
 * Keeps the island's areas and units in memory and mirrors them to a save file. Start obtains the
 * configuration and queues Init, which copies the area list and calls Load; Load rebuilds the
 * areas from the file, appends configured ones it lacks and writes the result back. UnlockArea,
 * SetUnit and ResetUnitTimer write the whole file again whenever they change something. Elapsed
 * time is not stored: GetUnitTimer subtracts the saved period start from the clock. Lookups return
 * pointers into the vectors, so these must not be held across Load or SetUnit.
 */
#include "src/features/idle/IdleManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/core/Log.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxConfig.h"
#include "src/services/platform/SfxManager.h"

namespace blockfall {
namespace {

constexpr int64_t TICKS_PER_MICROSECOND = 10;
constexpr int64_t TICKS_AT_UNIX_EPOCH = 621355968000000000LL;  // 100 ns ticks from 0001-01-01 to 1970-01-01
// The top two bits of a stored date hold its kind, the lower 62 its ticks.
constexpr int64_t KIND_MASK = int64_t{3} << 62;
constexpr int64_t KIND_UTC = int64_t{1} << 62;

// Period starts and elapsed times both come from this one clock, so their difference is
// meaningful.
SystemClock::UtcTime Now() {
    return SystemClock::Current().UtcNow();
}

// "2024-03-03T12:00:00Z"
std::string UtcText(SystemClock::UtcTime time) {
    using namespace std::chrono;
    // Rounding down instead of toward zero keeps times before 1970 right: one second before the
    // epoch gives 1969-12-31 and 23:59:59, not the next day with a negative clock.
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<seconds> clock(floor<seconds>(time - day));
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

}  // namespace

int64_t IdleManager::ToStoredDate(SystemClock::UtcTime time) {
    const int64_t micros = time.time_since_epoch().count();
    // The limits apply before the multiplication, so it cannot overflow and the ticks stay between
    // 0 and 2^62 - 1, clear of the kind bits. One second after the epoch is 1000000 microseconds,
    // or 621355968010000000 ticks before the UTC bit is set.
    const int64_t ticks = std::clamp<int64_t>(micros, -TICKS_AT_UNIX_EPOCH / TICKS_PER_MICROSECOND,
                                              (~KIND_MASK - TICKS_AT_UNIX_EPOCH) / TICKS_PER_MICROSECOND) *
                              TICKS_PER_MICROSECOND +
                          TICKS_AT_UNIX_EPOCH;
    return ticks | KIND_UTC;
}

SystemClock::UtcTime IdleManager::FromStoredDate(int64_t stored) {
    // Local and unspecified kinds never occur in files this game wrote; their ticks are taken as UTC.
    const int64_t ticks = stored & ~KIND_MASK;
    // The division drops anything finer than a microsecond. A stored 0 becomes 0001-01-01.
    return SystemClock::UtcTime(SystemClock::Duration((ticks - TICKS_AT_UNIX_EPOCH) / TICKS_PER_MICROSECOND));
}

// ---- idle.bin ---------------------------------------------------------------------------------------

IdleManager::SaveData IdleManager::SaveData::Read(GameSave& save) {
    SaveData data;
    data.startVersion = save.ReadString("");
    const int areaCount = save.ReadInt(0);
    // A damaged count may promise millions of entries: every read past the data's end fails, and
    // the loop stops at the first that does rather than filling memory with fallbacks.
    for (int a = 0; a < areaCount && save.ReadCleanly(); ++a) {
        Area area;
        area.id = save.ReadString("");
        area.locked = save.ReadBool(false);
        const int unitCount = save.ReadInt(0);
        // An area cut short before its unit count is dropped, since some of its fields would be
        // fallbacks.
        if (!save.ReadCleanly()) break;
        for (int u = 0; u < unitCount && save.ReadCleanly(); ++u) {
            Unit unit;
            unit.id = save.ReadString("");
            unit.level = save.ReadInt(0);
            unit.timerStart = FromStoredDate(save.ReadLong(0));
            // A half-read unit is dropped but the whole ones before it stay: if the data ends
            // inside the second of three units, the area is still added with one unit, and then
            // the outer loop stops.
            if (!save.ReadCleanly()) break;
            area.units.push_back(std::move(unit));
        }
        data.areas.push_back(std::move(area));
    }
    return data;
}

// Read takes the fields by position, so both must keep the same order and types.
void IdleManager::SaveData::Write(GameSave& save) const {
    save.WriteString(startVersion);
    save.WriteInt(static_cast<int>(areas.size()));
    for (const Area& area : areas) {
        save.WriteString(area.id);
        save.WriteBool(area.locked);
        save.WriteInt(static_cast<int>(area.units.size()));
        for (const Unit& unit : area.units) {
            save.WriteString(unit.id);
            save.WriteInt(unit.level);
            save.WriteLong(ToStoredDate(unit.timerStart));
        }
    }
}

nlohmann::ordered_json IdleManager::SaveData::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Area& area : areas) {
        nlohmann::ordered_json units = nlohmann::ordered_json::array();
        for (const Unit& unit : area.units) {
            // The text form is cut to whole seconds; the ticks beside it keep the value that goes
            // into the file.
            units.push_back({{"id", unit.id},
                             {"level", unit.level},
                             {"timerStart", UtcText(unit.timerStart)},
                             {"timerStartTicks", ToStoredDate(unit.timerStart)}});
        }
        list.push_back({{"id", area.id}, {"locked", area.locked}, {"units", units}});
    }
    return {{"startVersion", startVersion}, {"areas", list}};
}

// ---- the manager ------------------------------------------------------------------------------------

IdleManager::~IdleManager() {
    Singleton::ClearInstance(this);
}

void IdleManager::Awake() {
    Singleton::SetInstance(this);
}

void IdleManager::Start() {
    // This must come before Init is queued or called, because Init copies the area list out of the
    // configuration.
    if (!configSet) config = IdleConfig::LoadShipped();
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx())
            if (std::shared_ptr<SfxConfig> sounds = SfxConfig::LoadAsset(SfxConfig::IDLE_ASSET)) sfx->AddConfig(sounds);
    // The queued step may run after this component is gone, so it holds a handle and checks it
    // instead of capturing the raw pointer.
    engine::Handle<IdleManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue(
            [self] {
                if (IdleManager* manager = self.Get()) manager->Init();
            },
            "IdleManager");
    else
        Init();
    // A cloud copy adopted at start-up or later replaces what this run loaded.
    if (EventManager::instance)
        EventManager::instance->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
}

void IdleManager::Init() {
    areaConfigs = config.areaConfigs;
    if (areaConfigs.empty()) engine::Log::Error("The island's configuration lists no areas", "IdleManager");
    Load();
}

void IdleManager::Load() {
    areas.clear();
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        startVersion = BLOCKFALL_VERSION;
    } else {
        SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
        startVersion = data.startVersion;
        for (Area& area : data.areas) {
            // The search covers only the areas already kept from this file, so the first entry of
            // an id wins.
            if (FindArea(area.id)) {
                engine::Log::Warning("idle.bin lists the area \"" + area.id + "\" twice; the first is kept",
                                     "IdleManager");
                continue;
            }
            areas.push_back(std::move(area));
        }
    }
    // Running after the file's areas keeps their order and puts newly configured ones last. On a
    // first run this loop creates the whole list, all locked.
    for (const AreaConfig& configured : areaConfigs)
        if (!FindArea(configured.id)) areas.push_back(Area{configured.id, true, {}});
    // Written even when the file existed, so added areas and dropped duplicates reach the disk at
    // once.
    Save();
}

void IdleManager::Save() const {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    SaveData{startVersion, areas}.Write(save);
    save.Save(SAVE_FILE_NAME);
}

IdleManager::Area* IdleManager::FindArea(const std::string& areaId) {
    auto it = std::find_if(areas.begin(), areas.end(), [&](const Area& area) { return area.id == areaId; });
    return it == areas.end() ? nullptr : &*it;
}

const IdleManager::Area* IdleManager::GetArea(const std::string& areaId) const {
    // FindArea changes nothing, so the cast only lets the const lookup share its code.
    return const_cast<IdleManager*>(this)->FindArea(areaId);
}

IdleManager::Unit* IdleManager::FindUnit(const std::string& areaId, const std::string& unitId) {
    Area* area = FindArea(areaId);
    if (!area) return nullptr;
    auto it = std::find_if(area->units.begin(), area->units.end(), [&](const Unit& unit) { return unit.id == unitId; });
    return it == area->units.end() ? nullptr : &*it;
}

std::vector<const IdleManager::Area*> IdleManager::GetAreas() const {
    std::vector<const Area*> out;
    // Two passes over the configuration, open areas first: with A locked, B open and C locked the
    // result is B, A, C. Stored areas that are not configured are left out.
    for (bool locked : {false, true})
        for (const AreaConfig& configured : areaConfigs)
            if (const Area* area = GetArea(configured.id); area && area->locked == locked) out.push_back(area);
    return out;
}

void IdleManager::UnlockArea(const std::string& areaId) {
    Area* area = FindArea(areaId);
    // An unknown or already open area causes no write.
    if (!area || !area->locked) return;
    area->locked = false;
    Save();
}

bool IdleManager::HasUnit(const std::string& areaId, const std::string& unitId) const {
    return GetUnit(areaId, unitId) != nullptr;
}

const IdleManager::Unit* IdleManager::GetUnit(const std::string& areaId, const std::string& unitId) const {
    return const_cast<IdleManager*>(this)->FindUnit(areaId, unitId);
}

std::vector<IdleManager::Unit> IdleManager::GetUnits(const std::string& areaId) const {
    const Area* area = GetArea(areaId);
    return area ? area->units : std::vector<Unit>{};
}

void IdleManager::SetUnit(const std::string& areaId, const std::string& unitId) {
    Area* area = FindArea(areaId);
    if (!area) {
        engine::Log::Error("No island area \"" + areaId + "\" to build \"" + unitId + "\" in", "IdleManager");
        return;
    }
    if (Unit* unit = FindUnit(areaId, unitId)) {
        // Raising the level leaves the running prize period alone. The level stays at INT_MAX
        // because adding one there would overflow.
        unit->level = unit->level == INT_MAX ? INT_MAX : unit->level + 1;
    } else {
        // The first prize of a new building is ready at once.
        area->units.push_back(Unit{unitId, 1, Now() - std::chrono::seconds(PRIZE_PERIOD_SECONDS)});
    }
    Save();
}

int IdleManager::GetUnitTimer(const std::string& areaId, const std::string& unitId) const {
    const Unit* unit = GetUnit(areaId, unitId);
    if (!unit) return 0;
    // Rounding down means 14399.9 seconds count as 14399, not yet a full period. If the clock was
    // set back behind the start, the result is negative and the prize is not ready.
    const int64_t seconds = std::chrono::floor<std::chrono::seconds>(Now() - unit->timerStart).count();
    // A very old start, such as year 1, is more seconds ago than an int can hold.
    return static_cast<int>(std::clamp<int64_t>(seconds, INT_MIN, INT_MAX));
}

void IdleManager::ResetUnitTimer(const std::string& areaId, const std::string& unitId) {
    Unit* unit = FindUnit(areaId, unitId);
    if (!unit) return;
    // Time beyond the period is not carried over: a reset after 20000 seconds starts again from 0,
    // and the extra 5600 are lost.
    unit->timerStart = Now();
    Save();
}

}  // namespace blockfall
