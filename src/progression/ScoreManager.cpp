/*
 * Keeps the running score and the highscore, driven by progression events. A level start records
 * the score and sets the multiplier, added points are scaled by it, and a win, fail or revive
 * writes both values to the save file. Two remembered scores allow steps back: one undoes a fail
 * on revive, the other undoes an abandoned try. During a challenge, points, wins, fails, revives
 * and scene ends leave the score alone.
 */
#include "src/progression/ScoreManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/Object.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"

namespace blockfall {
namespace {

// Multiples of `step` in [first, last].
int MultiplesIn(int first, int last, int step) {
    // An empty range must stop here: for 11 to 5 with step 2 the formula would give 2 - 5 = -3.
    // For 11 to 30 it gives 15 - 5 = 10.
    if (last < first) return 0;
    return last / step - (first - 1) / step;
}

}  // namespace

ScoreManager::SaveData ScoreManager::SaveData::Read(GameSave& save) {
    SaveData data;
    data.score = save.ReadInt(0);
    data.highscore = save.ReadInt(0);
    return data;
}

void ScoreManager::SaveData::Write(GameSave& save) const {
    save.WriteInt(score);
    save.WriteInt(highscore);
}

nlohmann::ordered_json ScoreManager::SaveData::ToJson() const { return {{"score", score}, {"highscore", highscore}}; }

// Grows by 1 per level up to 10, then ever more slowly. Level 35 gives 10 for the first ten
// levels, 10 even numbers from 11 to 30 and one multiple of 3 from 31 to 35, in total 21.
int ScoreManager::ComputeScoreMultiplier(int level) {
    if (level <= 0) return 0;
    return std::min(level, 10) + MultiplesIn(11, std::min(level, 30), 2) + MultiplesIn(31, std::min(level, 60), 3) +
           MultiplesIn(61, std::min(level, 100), 4) + MultiplesIn(101, std::min(level, 200), 5) +
           MultiplesIn(201, level, 10);
}

ScoreManager::~ScoreManager() { Singleton::ClearInstance(this); }

void ScoreManager::Awake() { Singleton::SetInstance(this); }

void ScoreManager::Start() {
    engine::Handle<ScoreManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (ScoreManager* manager = self.Get()) manager->Init();
        }, "ScoreManager");
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        using namespace Events::Progression;
        events->AddListener<AddScore>(this, [this](const AddScore& e) { OnAddScore(e.count); });
        events->AddListener<Events::Progression::Start>(this, [this] { OnStart(); });
        events->AddListener<Win>(this, [this] { OnWin(); });
        events->AddListener<Fail>(this, [this] { OnFail(); });
        events->AddListener<Revive>(this, [this] { OnRevive(); });
        events->AddListener<Events::Core::End>(this, [this] { OnGameSceneEnd(); });
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
}

void ScoreManager::Init() { Load(); }

void ScoreManager::Load() {
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        score = 0;
        highscore = 0;
        scoreAtTryStart = 0;
        Save();
        return;
    }
    const SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
    score = data.score;
    highscore = data.highscore;
    // Without a level start since loading, an abandoned try falls back to the loaded score.
    scoreAtTryStart = score;
}

void ScoreManager::Save() const {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    SaveData{score, highscore}.Write(save);
    save.Save(SAVE_FILE_NAME);
}

void ScoreManager::OnStart() {
    scoreBeforeFail = 0;
    scoreAtTryStart = score;
    if (LevelManager::instance)
        scoreMultiplier = ComputeScoreMultiplier(LevelManager::instance->GetCommonLevelNumber());
}

// Widening to 64 bits before multiplying keeps the product exact until the clamp. The new score is
// not saved here.
void ScoreManager::OnAddScore(int count) {
    if (ChallengeSource::IsChallengeActive()) return;
    // The score saturates instead of wrapping round.
    score = static_cast<int>(
        std::clamp<int64_t>(int64_t{score} + int64_t{count} * scoreMultiplier, INT_MIN, INT_MAX));
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::ScoreChanged(score));
}

void ScoreManager::OnWin() {
    if (ChallengeSource::IsChallengeActive()) return;
    highscore = std::max(highscore, score);
    Save();
}

void ScoreManager::OnFail() {
    if (ChallengeSource::IsChallengeActive()) return;
    highscore = std::max(highscore, score);
    // Must be taken before the score is cleared. A fail at 120 saves 0, and a revive then puts 120
    // back; this copy lives in memory only.
    scoreBeforeFail = score;
    score = 0;
    Save();
}

void ScoreManager::OnRevive() {
    if (ChallengeSource::IsChallengeActive()) return;
    score = scoreBeforeFail;
    scoreBeforeFail = 0;
    Save();
}

void ScoreManager::OnGameSceneEnd() {
    // A new level is starting while this one is still being played (the in-level restart): the
    // abandoned try keeps none of its points, also those a revive wrote to score.bin.
    if (ChallengeSource::IsChallengeActive()) return;
    const bool abandoned = MessageManager::instance && MessageManager::instance->AskBoolIfAnswered("IsPlaying", false);
    if (!abandoned || score == scoreAtTryStart) return;
    // A try begun at 100 that reached 130 returns to 100. The save is needed because a fail or
    // revive during the try may have written another score.
    score = scoreAtTryStart;
    Save();
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::ScoreChanged(score));
}

}  // namespace blockfall
