#pragma once
// Decides which level is played next and remembers how far the player has come (progress.bin).
// Common levels count from 1 without end; past the last shipped one they map onto a fixed shuffled
// replay order, each pass through it a new playthrough. Every few won common levels a bonus level
// is scheduled; an active challenge plays its own level instead.
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "src/core/Events.h"
#include "src/progression/LevelType.h"
#include "src/progression/ProgressionConfig.h"

namespace blockfall {

class GameSave;

class LevelManager : public engine::Component {
public:
    using LevelType = blockfall::LevelType;

    static constexpr const char* SAVE_FILE_NAME = "progress.bin";
    static constexpr int SAVE_FILE_VERSION = 0;
    static constexpr int REPLAY_ORDER_SEED = 1997;  // reshuffled with 1996, 1995, … while the last level comes first
    static constexpr int MAX_REPLAY_RESHUFFLES = 1000;
    static constexpr int MAX_CONSOLE_LEVEL_NUMBER = 100000;  // the highest the console's "level" and "bonus" load
    static constexpr int CHEST_ROOM_NEVER_CLOSED = -1000;

    // progress.bin after its version, in file order.
    struct SaveData {
        int commonLevelNumber = 1;
        int currentLevelMaxProgressPercent = 1;
        int bonusLevelNumber = 1;

        static SaveData Read(GameSave& save);
        // The same values with each one out of its range (a damaged file) logged and replaced by its read fallback.
        SaveData Checked() const;
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    struct Level {
        bool isUnique = false;
    };

    static inline LevelManager* instance = nullptr;

    ~LevelManager() override;

    // The loading step: builds the level table, draws the bonus spacing, loads progress.bin and
    // answers the "CommonLevel" and "IsBonusLevel" queries.
    void Init();
    void Load();
    void Save() const;

    int GetPlaythroughIndex() const;
    int GetCommonLevelNumber() const { return commonLevelNumber; }
    int GetLevelNumber() const { return commonLevelNumber; }
    int GetBonusLevelNumber() const { return bonusLevelNumber; }
    bool IsBonusLevel() const { return bonusActivated; }
    int GetCurrentLevelMaxProgressPercent() const { return currentLevelMaxProgressPercent; }
    int GetCommonLevelCount() const { return config.commonLevelCount; }
    int GetBonusLevelCount() const { return config.bonusLevelCount; }
    int GetRepeatableCommonLevelCount() const;
    // The number after `level`; the largest int is followed by itself, so no count wraps round.
    static int NextLevelNumber(int level);
    // The number of the file that plays level `number` of `type`.
    int GetRetargetedLevelNumber(LevelType type, int number);
    // The replay order of the repeatable common levels (built on first use).
    const std::vector<int>& GetShuffledLevelNumbers();
    const ProgressionConfig& GetConfig() const { return config; }
    // Replaces the configuration (tests, tools); the replay order is rebuilt on next use.
    void SetConfig(ProgressionConfig value);

    // Called by the chest room when it closes: the next level start is never a bonus level.
    void OnChestRoomJustClosed() { chestRoomLastCloseInitCount = initCount; }
    // Jumps to a level once the game scene has loaded; saved with the next win or fail.
    void OverrideLevel(LevelType type, int level);

    // Developer console commands of the "progression" group.
    void LevelCommand(int level);      // "level": loads the desired level
    void BonusCommand(int level);      // "bonus": loads the desired bonus level
    void ChallengeCommand(int index);  // "challenge": loads the desired challenge level
    void WinCommand();                 // "win": wins the current level
    void FailCommand();                // "fail": fails the current level
    void RestartCommand();             // "restart": restarts the current level

    int commonLevelNumber = 1;
    int bonusLevelNumber = 1;
    int currentLevelMaxProgressPercent = 0;
    int currentLevelPerBonusCount = 0;
    int commonLevelsPlayedInSequence = 0;
    bool bonusActivated = false;
    bool wasBonusLevel = false;
    bool isChallengeActivated = false;
    bool hasFailedLastLevel = false;
    std::vector<Level> levels;
    int loadedLevelType = -1;
    int loadedLevelNumber = -1;
    int loadedRetargetedLevelNumber = -1;
    int initCount = 0;
    int chestRoomLastCloseInitCount = CHEST_ROOM_NEVER_CLOSED;

protected:
    void Awake() override;
    void Start() override;

private:
    void RegisterCommands();
    void OnPreInit();
    void OnWin();
    void OnFail(const Events::Progression::Fail& fail);
    void DrawLevelsPerBonus();
    void InitShuffledLevelNumbers();

    ProgressionConfig config;
    std::vector<int> shuffledLevelNumbers;
    bool shuffled = false;
};

}  // namespace blockfall
