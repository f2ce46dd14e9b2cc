#pragma once
// Counts the consecutive calendar days on which the game has run (retention.bin). The streak goes on
// when the game runs on the day after the last counted one and starts again at 1 when a day is
// skipped. Days are local calendar dates, so month ends and month-long gaps count correctly.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "src/core/SystemClock.h"

namespace blockfall {

class GameSave;

class RetentionManager : public engine::Component {
public:
    static constexpr int SAVE_FILE_VERSION = 0;
    static constexpr const char* SAVE_FILE_NAME = "retention.bin";
    static constexpr float CHECK_INTERVAL = 5.0f;  // seconds of game time between checks

    // retention.bin after its version: times as 100 ns ticks since 0001-01-01 00:00 local wall-clock time.
    struct SaveData {
        int64_t firstTime = 0;
        int64_t consecutiveStartTime = 0;
        int consecutiveDayCount = 1;

        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline RetentionManager* instance = nullptr;

    ~RetentionManager() override;

    // The loading step: loads retention.bin and starts the daily check.
    void Init();
    void Load();
    void Save() const;
    // Compares today with the streak; the routine runs it every CHECK_INTERVAL.
    void CheckConsecutiveDays();

    int GetConsecutiveDayCount() const { return consecutiveDayCount; }
    SystemClock::LocalTime GetFirstTime() const { return firstTime; }
    SystemClock::LocalTime GetConsecutiveStartTime() const { return consecutiveStartTime; }

    static int64_t ToTicks(SystemClock::LocalTime time);
    static SystemClock::LocalTime FromTicks(int64_t ticks);

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine CheckRoutine();

    SystemClock::LocalTime firstTime;
    SystemClock::LocalTime consecutiveStartTime;
    int consecutiveDayCount = 1;
    bool checking = false;
};

}  // namespace blockfall
