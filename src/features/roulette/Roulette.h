#pragma once
// The roulette's timer and period: a free spin whenever NextTime has passed (local wall-clock
// time, compared as it stands), then up to maxAdSpins extra spins bought by ads while the timer
// runs, each on a segment not yet won in the period. WaitCycleCount numbers the periods and seeds
// the wheel's skins and rest angle. The state is roulette.bin.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "src/core/SystemClock.h"
#include "src/features/roulette/RouletteConfig.h"
#include "src/features/roulette/RouletteSource.h"

namespace blockfall {

class GameSave;

class Roulette : public engine::Component, public RouletteSource {
public:
    static constexpr const char* SAVE_FILE_NAME = "roulette.bin";
    static constexpr int SAVE_FILE_VERSION = 0;
    static constexpr const char* NOTIFICATION_ID = "roulette";
    static constexpr const char* NOTIFICATION_TITLE = "Your free spin is ready!";
    static constexpr const char* NOTIFICATION_TEXT = "Don't miss your chance!";
    static constexpr const char* LOADING_STEP = "Roulette";
    static constexpr int FIRST_NOTIFICATION_DELAY_HOURS = 1;  // after the very first start
    static constexpr int TEST_MODE_SPIN_WAIT_SECONDS = 30;    // the timer after a free spin in test mode
    static constexpr int TEST_MODE_START_WAIT_SECONDS = 20;   // the timer at start in test mode

    using LocalTime = SystemClock::LocalTime;
    using PrizeType = RouletteConfig::PrizeType;
    using PrizeData = RouletteConfig::PrizeData;

    // roulette.bin after its version: NextTime as 100 ns ticks of local time, the period count and
    // the segments won in the period. A used count larger than the data stops at its end.
    struct SaveData {
        int64_t nextTime = 0;
        int waitCycleCount = 0;
        std::vector<int> usedIndices;

        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline Roulette* instance = nullptr;

    Roulette();
    // Uses this configuration instead of the shipped one (tests).
    explicit Roulette(RouletteConfig config);
    ~Roulette() override;

    // The loading step: the console command, the file, and a period that has run out.
    void Init();
    void Load();
    void Save() const;

    // NextTime lies strictly before now.
    bool IsReady() const override;
    // The free spin starts a new period: the count rises, the timer starts, the notification is planned.
    void OnNormalSpin();
    // Segment `index` was won in this period.
    void OnSelected(int index);
    bool IsRewardAvailable(int index) const;
    const std::vector<int>& GetUsedRewards() const { return usedIndices; }
    int GetUsedRewardsCount() const { return static_cast<int>(usedIndices.size()); }
    void ResetRewards();
    // The console's "roulette.reset": ready now, as a new period (not written).
    void OverrideSetReady();

    const RouletteConfig& Config() const { return config; }
    LocalTime NextTime() const { return nextTime; }
    int WaitCycleCount() const { return waitCycleCount; }
    // The period whose skins and rest angle the wheel shows: the coming one while the free spin is
    // ready, else the running one.
    int PeriodSeed() const { return IsReady() ? waitCycleCount : waitCycleCount - 1; }
    // What a period allows beyond its free spin: maxAdSpins, but never more than the segments left
    // to win (an over-long setting is reported once when the roulette loads).
    int MaxAdSpins() const;

    // "05:59:58"; "1d 01:00:00" once the wait is a day or more; "00:00:00" for no wait.
    static std::string FormatWait(SystemClock::Duration wait);

protected:
    void Awake() override;
    void Start() override;

private:
    void ScheduleNotification(LocalTime time) const;
    static LocalTime Now();

    RouletteConfig config;
    LocalTime nextTime{};
    int waitCycleCount = 0;
    std::vector<int> usedIndices;
    bool initialized = false;
};

}  // namespace blockfall
