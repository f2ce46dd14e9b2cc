#pragma once
// Which island units the player owns and when each building's prize period started (idle.bin).
// Areas keep the order they were first stored in; areas the configuration no longer names stay
// in the file, and configured areas the file lacks are added locked and empty.
//
// Prize timers are wall-clock times in UTC: time spent with the game closed counts, and a change
// of time zone changes nothing.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "src/core/SystemClock.h"
#include "src/features/idle/IdleConfig.h"

namespace blockfall {

class GameSave;
class SfxConfig;

class IdleManager : public engine::Component {
public:
    static constexpr const char* SAVE_FILE_NAME = "idle.bin";
    static constexpr int SAVE_FILE_VERSION = 0;
    static constexpr int PRIZE_PERIOD_SECONDS = 14400;  // a building pays once per four hours
    static constexpr const char* SFX_GROUP = "idle";

    using AreaConfig = IdleAreaConfig;

    // One owned unit.
    struct Unit {
        std::string id;
        int level = 1;                      // 1 once built; raised by one each time the same unit is set again
        SystemClock::UtcTime timerStart{};  // start of the current prize period
    };

    struct Area {
        std::string id;
        bool locked = true;
        std::vector<Unit> units;  // in purchase order
    };

    // idle.bin after its version, in file order.
    struct SaveData {
        std::string startVersion;
        std::vector<Area> areas;

        // Stops at the end of the data, whatever the counts promise.
        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    // A UTC time as the stored 64-bit date: 100 ns ticks since 0001-01-01 with the kind bits set to UTC.
    static int64_t ToStoredDate(SystemClock::UtcTime time);
    static SystemClock::UtcTime FromStoredDate(int64_t stored);
    // Whether a prize period of `timerSeconds` has run out: the badge and the indicator agree on it.
    static bool IsPrizeReady(int64_t timerSeconds) { return timerSeconds >= PRIZE_PERIOD_SECONDS; }

    static inline IdleManager* instance = nullptr;

    IdleConfig config;       // read from the shipped asset when the manager starts, unless set before
    bool configSet = false;  // true: `config` was given (scene data, tests) and is not read from the asset
    std::string startVersion;

    ~IdleManager() override;

    // The loading step: copies the area list from the configuration, then loads idle.bin.
    void Init();
    void Load();
    void Save() const;

    // The configured areas, unlocked ones first, then locked ones, each group in configuration order.
    std::vector<const Area*> GetAreas() const;
    const std::vector<AreaConfig>& GetAreaConfigs() const { return areaConfigs; }
    // Every stored area, configured or not, in file order.
    const std::vector<Area>& GetStoredAreas() const { return areas; }
    const Area* GetArea(const std::string& areaId) const;
    void UnlockArea(const std::string& areaId);
    bool HasUnit(const std::string& areaId, const std::string& unitId) const;
    const Unit* GetUnit(const std::string& areaId, const std::string& unitId) const;
    std::vector<Unit> GetUnits(const std::string& areaId) const;
    // Adds the unit (its first prize ready at once) or raises its level; writes.
    void SetUnit(const std::string& areaId, const std::string& unitId);
    // Whole seconds since the unit's prize period started; 0 for a missing area or unit.
    int GetUnitTimer(const std::string& areaId, const std::string& unitId) const;
    void ResetUnitTimer(const std::string& areaId, const std::string& unitId);

protected:
    void Awake() override;
    void Start() override;

private:
    Area* FindArea(const std::string& areaId);
    Unit* FindUnit(const std::string& areaId, const std::string& unitId);

    std::vector<AreaConfig> areaConfigs;
    std::vector<Area> areas;  // in file order, then the configured areas added since
};

}  // namespace blockfall
