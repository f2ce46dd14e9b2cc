/*
 * Chooses the level for each scene start and keeps the player's progress through common and bonus
 * levels. Init takes the configuration, draws how many common levels lie between bonuses and loads
 * the saved numbers. Each PreInit event then settles on a challenge, bonus or common level, maps
 * its number onto a configured one and raises LoadLevel. The flags set at that point tell OnWin
 * which counter to advance, so a PreInit has to come before the win it belongs to. The console
 * overrides change the same numbers and flags.
 */
#include "src/progression/LevelManager.h"

#include "src/devtools/DebugConsole.h"

#include <algorithm>
#include <climits>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/Progression.h"

namespace blockfall {

// The fields carry no names in the file, so these reads must keep the order of Write. Whether the
// values make sense is left to Checked.
LevelManager::SaveData LevelManager::SaveData::Read(GameSave& save) {
    SaveData data;
    data.commonLevelNumber = save.ReadInt(1);
    data.currentLevelMaxProgressPercent = save.ReadInt(1);
    data.bonusLevelNumber = save.ReadInt(1);
    return data;
}

LevelManager::SaveData LevelManager::SaveData::Checked() const {
    // Level 0 or below has no file: it would play as an empty level, won at once, again and again.
    const SaveData fallback{};
    // Each field is judged on its own: a percent of 140 falls back to its default while a common
    // level of 12 beside it is kept.
    SaveData checked = *this;
    auto check = [](int& value, int low, int high, int replacement, const char* field) {
        if (value >= low && value <= high) return;
        engine::Log::Error(std::string("LevelManager: ") + SAVE_FILE_NAME + " holds " + field + " " +
                           std::to_string(value) + ", out of range; using " + std::to_string(replacement));
        value = replacement;
    };
    check(checked.commonLevelNumber, 1, INT_MAX, fallback.commonLevelNumber, "common level");
    check(checked.currentLevelMaxProgressPercent, 0, 100, fallback.currentLevelMaxProgressPercent,
          "best progress percent");
    check(checked.bonusLevelNumber, 1, INT_MAX, fallback.bonusLevelNumber, "bonus level");
    return checked;
}

void LevelManager::SaveData::Write(GameSave& save) const {
    save.WriteInt(commonLevelNumber);
    save.WriteInt(currentLevelMaxProgressPercent);
    save.WriteInt(bonusLevelNumber);
}

nlohmann::ordered_json LevelManager::SaveData::ToJson() const {
    return {{"commonLevelNumber", commonLevelNumber},
            {"currentLevelMaxProgressPercent", currentLevelMaxProgressPercent},
            {"bonusLevelNumber", bonusLevelNumber}};
}

LevelManager::~LevelManager() { Singleton::ClearInstance(this); }

void LevelManager::Awake() { Singleton::SetInstance(this); }

void LevelManager::RegisterCommands() {
    engine::Handle<LevelManager> self(this);
    // Wraps a member function so that it runs through the handle and is skipped once the manager
    // is gone. Being generic in its arguments, it serves commands with and without a number.
    auto with = [self](auto call) {
        return [self, call](auto... args) {
            if (LevelManager* manager = self.Get()) (manager->*call)(args...);
        };
    };
    // Numbers past the shipped levels map onto replays, but none a player could reach lies this far.
    const DebugConsole::IntRange levelNumbers{1, MAX_CONSOLE_LEVEL_NUMBER};
    DebugConsole::AddCommand("level", "Loads the desired level", DebugConsole::IntArgument(with(&LevelManager::LevelCommand)), levelNumbers, "progression");
    DebugConsole::AddCommand("bonus", "Loads the desired bonus level", DebugConsole::IntArgument(with(&LevelManager::BonusCommand)), levelNumbers, "progression");
    // The index is checked against the challenges known when the command runs.
    DebugConsole::AddCommand("challenge", "Loads the desired challenge level", DebugConsole::IntArgument(with(&LevelManager::ChallengeCommand)),
                             DebugConsole::IndexRange{0, [] { return ChallengeSource::Count(); }}, "progression");
    DebugConsole::AddCommand("win", "Wins the current level", DebugConsole::NoArgument(with(&LevelManager::WinCommand)), "progression");
    DebugConsole::AddCommand("fail", "Fails the current level", DebugConsole::NoArgument(with(&LevelManager::FailCommand)), "progression");
    DebugConsole::AddCommand("restart", "Restarts the current level", DebugConsole::NoArgument(with(&LevelManager::RestartCommand)), "progression");
}

void LevelManager::Start() {
    RegisterCommands();
    engine::Handle<LevelManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (LevelManager* manager = self.Get()) manager->Init();
        }, "LevelManager");
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::PreInit>(this, [this] { OnPreInit(); });
        events->AddListener<Events::Progression::Win>(this, [this] { OnWin(); });
        events->AddListener<Events::Progression::Fail>(
            this, [this](const Events::Progression::Fail& fail) { OnFail(fail); });
        // Rereads the saved numbers only; the count of common levels since the last bonus carries
        // on.
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
}

// Rebuilds what is derived from the configuration. The replay order depends on which levels are
// unique, so it is dropped here and built again when next needed.
void LevelManager::SetConfig(ProgressionConfig value) {
    config = std::move(value);
    shuffled = false;
    shuffledLevelNumbers.clear();
    const std::set<int> unique(config.uniqueLevels.begin(), config.uniqueLevels.end());
    levels.assign(static_cast<size_t>(std::max(config.commonLevelCount, 0)), Level{});
    // Level numbers start at 1 while the list starts at 0, so entry 0 is level 1.
    for (size_t i = 0; i < levels.size(); ++i) levels[i].isUnique = unique.contains(static_cast<int>(i) + 1);
}

void LevelManager::Init() {
    if (Progression::instance)
        SetConfig(Progression::instance->GetConfig());
    else {
        engine::Log::Error("LevelManager: no Progression holds the configuration; using the defaults");
        SetConfig(ProgressionConfig{});
    }
    // Has to follow SetConfig, since the draw uses the configured limits.
    DrawLevelsPerBonus();
    commonLevelsPlayedInSequence = 0;
    // No level has this number, so the first OnPreInit cannot take the cached result for its own.
    loadedLevelNumber = -1;
    loadedRetargetedLevelNumber = -1;
    hasFailedLastLevel = false;
    chestRoomLastCloseInitCount = CHEST_ROOM_NEVER_CLOSED;
    initCount = 0;
    Load();
    if (MessageManager* queries = MessageManager::instance) {
        engine::Handle<LevelManager> self(this);
        // The answers go through the handle as well: once the manager is gone they are 0 and
        // false.
        queries->Listen("CommonLevel", [self] { return self ? self->commonLevelNumber : 0; });
        queries->Listen("IsBonusLevel", [self] { return self && self->bonusActivated; });
    }
}

void LevelManager::DrawLevelsPerBonus() {
    currentLevelPerBonusCount = KRandom::Range(config.minLevelsPerBonus, config.maxLevelsPerBonus + 1);
}

void LevelManager::Load() {
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        commonLevelNumber = 1;
        bonusLevelNumber = 1;
        Save();
        return;
    }
    const SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read).Checked();
    commonLevelNumber = data.commonLevelNumber;
    currentLevelMaxProgressPercent = data.currentLevelMaxProgressPercent;
    bonusLevelNumber = data.bonusLevelNumber;
}

void LevelManager::Save() const {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    SaveData{commonLevelNumber, currentLevelMaxProgressPercent, bonusLevelNumber}.Write(save);
    save.Save(SAVE_FILE_NAME);
}

// Stops at INT_MAX instead of overflowing into a negative level number.
int LevelManager::NextLevelNumber(int level) {
    return level < INT_MAX ? level + 1 : INT_MAX;
}

// Counts the flagged entries rather than the configured list, so a number listed twice or outside
// the level range does not distort the result.
int LevelManager::GetRepeatableCommonLevelCount() const {
    return config.commonLevelCount - static_cast<int>(std::count_if(levels.begin(), levels.end(),
                                                                    [](const Level& level) { return level.isUnique; }));
}

// The order is not part of the save file. It has to come out the same in every run for a saved
// level number to lead to the same replay, which is why the seeds are constants.
void LevelManager::InitShuffledLevelNumbers() {
    shuffledLevelNumbers.clear();
    for (size_t i = 0; i < levels.size(); ++i)
        if (!levels[i].isUnique) shuffledLevelNumbers.push_back(static_cast<int>(i) + 1);
    KRandom::Shuffle(shuffledLevelNumbers, REPLAY_ORDER_SEED);
    // The last level should not come straight back as a replay. With a single repeatable level no
    // shuffle can move it, so the rule does not apply.
    const int last = config.commonLevelCount;
    // Each pass shuffles the current order again with a seed one lower. The cap ends the loop even
    // if the last level is still in front.
    int seed = REPLAY_ORDER_SEED - 1;
    for (int reshuffles = 0; shuffledLevelNumbers.size() > 1 && shuffledLevelNumbers.front() == last && last > 2 &&
                             reshuffles < MAX_REPLAY_RESHUFFLES;
         ++reshuffles)
        KRandom::Shuffle(shuffledLevelNumbers, seed--);
    shuffled = true;
}

const std::vector<int>& LevelManager::GetShuffledLevelNumbers() {
    if (!shuffled) InitShuffledLevelNumbers();
    return shuffledLevelNumbers;
}

// Turns an ever-growing level number into one that exists. Numbers within the configured count
// pass through; higher ones wrap round the bonus levels in order, or round the shuffled replay
// order for common levels. Challenge numbers are left alone.
int LevelManager::GetRetargetedLevelNumber(LevelType type, int number) {
    switch (type) {
        case LevelType::CHALLENGE: return number;
        case LevelType::BONUS: {
            const int count = config.bonusLevelCount;
            if (number <= count) return number;
            if (count <= 0) {
                engine::Log::Error("LevelManager: bonus level " + std::to_string(number) +
                                   " asked for, but no bonus levels ship");
                return number;
            }
            // Shifting by one keeps the result between 1 and count: with 10 bonus levels, 20 gives
            // 10 and 21 gives 1.
            return (number - 1) % count + 1;
        }
        case LevelType::COMMON: {
            if (number <= config.commonLevelCount) return number;
            const std::vector<int>& order = GetShuffledLevelNumbers();
            if (order.empty()) {
                engine::Log::Error("LevelManager: no repeatable common level to replay; playing the last one");
                return config.commonLevelCount;
            }
            const int length = static_cast<int>(order.size());
            // With 100 levels and none unique, numbers 101 and 201 both give index 0.
            return order[static_cast<size_t>((number - 1) % length)];
        }
    }
    return number;
}

// 0 while the configured levels last, then one more for each pass through the repeatable ones.
// With 100 levels of which 96 repeat, 101 to 196 give 1 and 197 gives 2.
int LevelManager::GetPlaythroughIndex() const {
    const int count = config.commonLevelCount;
    if (commonLevelNumber <= count) return 0;
    const int repeatable = GetRepeatableCommonLevelCount();
    // Guards the division below when every level is unique.
    if (repeatable <= 0) return 1;
    return (commonLevelNumber - count - 1) / repeatable + 1;
}

void LevelManager::OnPreInit() {
    ++initCount;
    const bool bonusDue = commonLevelsPlayedInSequence >= currentLevelPerBonusCount;
    // True for the start directly after the one recorded for the chest room: if that was start 7,
    // start 8 gets no new bonus.
    const bool rightAfterChestRoom = initCount == chestRoomLastCloseInitCount + 1;
    // A bonus held back by a fail or by the chest room stays due, because the count is not reset
    // until the bonus is activated.
    if (config.bonusLevelCount > 0 && !hasFailedLastLevel && bonusDue && !rightAfterChestRoom) {
        // The flag outlasts this start. A failed bonus level is therefore played again, although
        // the condition above is then false, until a win or a console command clears it.
        bonusActivated = true;
        commonLevelsPlayedInSequence = 0;
    }
    const int challengeIndex = ChallengeSource::instance ? ChallengeSource::instance->GetActiveChallengeIndex() : -1;
    isChallengeActivated = challengeIndex >= 0;
    // Keeps this start's answer after OnWin has cleared bonusActivated.
    wasBonusLevel = bonusActivated;

    LevelType type = LevelType::COMMON;
    int number = commonLevelNumber;
    // A challenge goes before an activated bonus, whose flag stays set for a later start.
    if (isChallengeActivated) {
        type = LevelType::CHALLENGE;
        // Challenge indexes start at 0 and level numbers at 1, so index 0 loads level 1.
        number = challengeIndex + 1;
    } else if (bonusActivated) {
        type = LevelType::BONUS;
        number = bonusLevelNumber;
    }
    // The mapping is worked out again only when the type or number changes, so a restart of the
    // same level reuses it.
    if (static_cast<int>(type) != loadedLevelType || number != loadedLevelNumber) {
        loadedLevelType = static_cast<int>(type);
        loadedLevelNumber = number;
        loadedRetargetedLevelNumber = GetRetargetedLevelNumber(type, number);
    }
    if (EventManager::instance)
        EventManager::instance->Call(Events::Progression::LoadLevel(type, loadedRetargetedLevelNumber));
}

// Tests the flags in the same order as OnPreInit, so the win is credited to the kind of level that
// was loaded. A challenge win moves neither level number.
void LevelManager::OnWin() {
    if (isChallengeActivated) {
        isChallengeActivated = false;
    } else if (bonusActivated) {
        bonusActivated = false;
        bonusLevelNumber = NextLevelNumber(bonusLevelNumber);
        commonLevelsPlayedInSequence = 0;
        // Each finished bonus draws a new distance to the next one.
        DrawLevelsPerBonus();
    } else {
        // The best percent belongs to the level just won, so the next one starts from 0.
        currentLevelMaxProgressPercent = 0;
        commonLevelNumber = NextLevelNumber(commonLevelNumber);
        // Not a level number, but it needs the same stop at INT_MAX.
        commonLevelsPlayedInSequence = NextLevelNumber(commonLevelsPlayedInSequence);
    }
    Save();
    hasFailedLastLevel = false;
}

void LevelManager::OnFail(const Events::Progression::Fail& fail) {
    if (!bonusActivated)
        currentLevelMaxProgressPercent = std::max(currentLevelMaxProgressPercent, fail.progressPercent);
    Save();
    // Keeps OnPreInit from activating a due bonus at the next start, so a failed common level
    // comes back first. The next win clears it.
    hasFailedLastLevel = true;
}

// Numbers and flags are set before the scene restarts, because the OnPreInit of the new scene
// reads them. Nothing is saved here; a new number reaches the file with the next Save.
void LevelManager::OverrideLevel(LevelType type, int level) {
    SceneTransitionManager* transitions = SceneTransitionManager::instance;
    // The request is dropped, not queued, while a scene is still loading.
    if (!transitions || transitions->GetSceneLoadProgress() < 1.0f) return;
    switch (type) {
        case LevelType::COMMON:
            commonLevelNumber = level;
            bonusActivated = false;
            transitions->RestartGameScene();
            break;
        case LevelType::BONUS:
            bonusLevelNumber = level;
            bonusActivated = true;
            transitions->RestartGameScene();
            break;
        // Here level is a list index starting at 0, passed on unchanged.
        case LevelType::CHALLENGE:
            bonusActivated = false;
            if (ChallengeSource::instance)
                ChallengeSource::instance->StartChallenge(level);
            else
                engine::Log::Warning("LevelManager: no challenges to start challenge " + std::to_string(level));
            break;
    }
}

void LevelManager::LevelCommand(int level) {
    // Level numbers start at 1; Checked would replace anything lower at the next load.
    if (level < 1) {
        engine::Log::Error("level: the level number must be 1 or more, not " + std::to_string(level));
        return;
    }
    OverrideLevel(LevelType::COMMON, level);
}

void LevelManager::BonusCommand(int level) {
    if (level < 1) {
        engine::Log::Error("bonus: the bonus level number must be 1 or more, not " + std::to_string(level));
        return;
    }
    OverrideLevel(LevelType::BONUS, level);
}

void LevelManager::ChallengeCommand(int index) {
    // Only the lower bound is tested here. The upper one comes from the range given when the
    // command is registered.
    if (index < 0) {
        engine::Log::Error("challenge: the challenge index must be 0 or more, not " + std::to_string(index));
        return;
    }
    OverrideLevel(LevelType::CHALLENGE, index);
}

// Raises SkipLevel rather than Win, so no progress is credited here; that is left to OnWin when a
// Win event arrives.
void LevelManager::WinCommand() {
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::SkipLevel{});
}

// Goes through the event, so OnFail saves and holds back a due bonus just as after a played level.
void LevelManager::FailCommand() {
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::Fail(0, true));
}

void LevelManager::RestartCommand() {
    if (EventManager::instance) EventManager::instance->Call<Events::Progression::Restart>();
}

}  // namespace blockfall
