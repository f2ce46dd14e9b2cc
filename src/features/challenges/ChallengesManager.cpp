/*
 * Owns the challenges, stores their lasting flags and carries the active one across scene reloads.
 * Awake publishes the manager, and Init later creates the challenges and loads their flags.
 * StartChallenge activates one and restarts the scene; the challenge itself then hears the win or
 * fail and marks its attempt as over, and OnEnd drops it before the next reload. Changes to the
 * stored flags are saved at once, while progress, `active` and `tryOver` live only in memory.
 */
#include "src/features/challenges/ChallengesManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/Singleton.h"
#include "src/features/challenges/ChallengesMenu.h"
#include "src/features/challenges/ChallengesNotificationController.h"
#include "src/persistence/GameSave.h"

namespace blockfall {
namespace {

constexpr size_t RECORD_BYTES = 2;    // two one-byte bools
constexpr size_t TRAILER_BYTES = 1;   // hasPlayedAnyChallenge

}  // namespace

// Must read the fields in the order Write puts them: count, two flags per challenge, then the
// closing flag.
ChallengesManager::SaveData ChallengesManager::SaveData::Read(GameSave& save) {
    SaveData data;
    // An unreadable file, or the older layout of version 0: as if there were none.
    data.present = save.CanRead() && save.GetVersion() != 0;
    if (!data.present) return data;
    // The count is only a claim. If it says 5 but 7 bytes follow, the loop reads records at 7, 5
    // and 3 bytes left, then stops with 3 records and one byte for the closing flag.
    data.count = save.ReadInt(0);
    // A damaged count could ask for billions of records: read only what the data holds, keeping the
    // last byte for the flag after them.
    for (int i = 0; i < data.count && save.RemainingBytes() >= RECORD_BYTES + TRAILER_BYTES; ++i) {
        Record record;
        record.finished = save.ReadBool(false);
        record.specialUnlockConditionComplete = save.ReadBool(false);
        data.records.push_back(record);
    }
    if (data.count > static_cast<int>(data.records.size()))
        save.ReportDamage("challenges.bin lists " + std::to_string(data.count) + " challenges but holds " +
                          std::to_string(data.records.size()));
    data.hasPlayedAnyChallenge = save.ReadBool(false);
    return data;
}

void ChallengesManager::SaveData::Write(GameSave& save) const {
    // Written from the list itself rather than from `count`, so the number always fits the records
    // that follow.
    save.WriteInt(static_cast<int>(records.size()));
    for (const Record& record : records) {
        save.WriteBool(record.finished);
        save.WriteBool(record.specialUnlockConditionComplete);
    }
    save.WriteBool(hasPlayedAnyChallenge);
}

nlohmann::ordered_json ChallengesManager::SaveData::ToJson() const {
    if (!present) return {{"layout", "version 0, read as no file"}};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Record& record : records)
        list.push_back({{"finished", record.finished},
                        {"specialUnlockConditionComplete", record.specialUnlockConditionComplete}});
    // `count` is the number the file gave, which can exceed the records listed when the file is
    // damaged.
    return {{"count", count}, {"challenges", list}, {"hasPlayedAnyChallenge", hasPlayedAnyChallenge}};
}

ChallengesManager::~ChallengesManager() {
    Singleton::ClearInstance(this);
    challenges.clear();  // before the buses' owner goes: each challenge drops its listeners
}

void ChallengesManager::Awake() {
    // Done in Awake because other components, such as Challenges, look the manager up in their
    // Start.
    Singleton::SetInstance(this);
    ChallengeSource::instance = this;
    ChallengeMenuSource::instance = this;
}

void ChallengesManager::Start() {
    // The queued step may run after this component is gone; the handle then gives null and Init is
    // skipped.
    engine::Handle<ChallengesManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (ChallengesManager* manager = self.Get()) manager->Init();
        }, LOADING_STEP);
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::End>(this, [this] { OnEnd(); });
        // Load only rewrites flags in the existing challenges, so `activeChallenge` stays valid
        // when a cloud save arrives during an attempt.
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
}

void ChallengesManager::Init() {
    // Created once, since `activeChallenge` points into this list. They must exist before Load,
    // which fills only existing challenges and may save them straight away.
    if (challenges.empty()) {
        for (int i = 0; i < CHALLENGE_COUNT; ++i)
            challenges.push_back(std::make_unique<ChallengeWinLevel>([this] { Save(); }));
    }
    Load();
    engine::Handle<ChallengesManager> self(this);
    if (MessageManager* queries = MessageManager::instance)
        queries->Listen(IS_CHALLENGE_LEVEL_QUERY, [self] { return self && self->IsAnyChallengeActive(); });
}

// Resets the stored flags only; a running attempt is left alone.
void ChallengesManager::ApplyDefaults() {
    hasPlayedAnyChallenge = false;
    for (const auto& challenge : challenges) {
        challenge->finished = false;
        challenge->specialUnlockConditionComplete = false;
    }
}

void ChallengesManager::Load() {
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        ApplyDefaults();
        Save();
        return;
    }
    const SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
    // An unreadable or version 0 file is replaced by the defaults here, just as a missing one is
    // created.
    if (!data.present) {
        ApplyDefaults();
        Save();
        return;
    }
    for (size_t i = 0; i < challenges.size(); ++i) {
        // A file with fewer records leaves the remaining challenges with a default record. Surplus
        // records are ignored and disappear with the next save.
        const SaveData::Record record = i < data.records.size() ? data.records[i] : SaveData::Record{};
        challenges[i]->finished = record.finished;
        challenges[i]->specialUnlockConditionComplete = record.specialUnlockConditionComplete;
    }
    hasPlayedAnyChallenge = data.hasPlayedAnyChallenge;
}

// Rewrites the whole file from the live challenges, so it must not run before they are created.
void ChallengesManager::Save() const {
    SaveData data;
    for (const auto& challenge : challenges)
        data.records.push_back({challenge->finished, challenge->specialUnlockConditionComplete});
    data.count = static_cast<int>(data.records.size());
    data.hasPlayedAnyChallenge = hasPlayedAnyChallenge;
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    data.Write(save);
    save.Save(SAVE_FILE_NAME);
}

void ChallengesManager::StartChallenge(int index) {
    Challenge* chosen = GetChallenge(index);
    if (!chosen) {
        engine::Log::Error("There is no challenge " + std::to_string(index), "ChallengesManager");
        return;
    }
    // Clears all of them first, so that only the chosen challenge reacts to the level's win or
    // fail.
    for (const auto& challenge : challenges) {
        challenge->active = false;
        challenge->tryOver = true;
    }
    chosen->tryOver = false;
    chosen->active = true;
    // Progress 0 is below the target of 1, so this does not end the attempt just opened.
    chosen->SetProgress(0);
    activeChallenge = chosen;
    if (!hasPlayedAnyChallenge) {
        hasPlayedAnyChallenge = true;
        Save();
    }
    // Taken before the level is played, because a win sets `finished` and the difference would be
    // lost.
    wasChallengeFinishedBeforeStart = chosen->finished;
    // The attempt is not over, so the challenge survives the restart and its level is played.
    if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
}

Challenge* ChallengesManager::GetChallenge(int index) const {
    if (index < 0 || index >= static_cast<int>(challenges.size())) return nullptr;
    return challenges[static_cast<size_t>(index)].get();
}

int ChallengesManager::GetChallengeIndex(const Challenge* challenge) const {
    for (size_t i = 0; i < challenges.size(); ++i)
        if (challenges[i].get() == challenge) return static_cast<int>(i);
    return -1;
}

int ChallengesManager::GetActiveChallengeIndex() const { return activeChallenge ? GetChallengeIndex(activeChallenge) : -1; }

// Only marks the attempt. `activeChallenge` stays set until OnEnd, so screens can still ask about
// the challenge after a win.
void ChallengesManager::SetTryOver() {
    if (activeChallenge) activeChallenge->tryOver = true;
}

// False for a replay, where the challenge was already finished at the start, and false while the
// first win is still to come.
bool ChallengesManager::WasCurrentChallengeFinishedForFirstTime() const {
    return activeChallenge && activeChallenge->finished && !wasChallengeFinishedBeforeStart;
}

void ChallengesManager::OnEnd() {
    // Before every reload of the game scene: an attempt that is over ends here, and the level
    // after the reload is a common one again.
    if (!activeChallenge || !activeChallenge->tryOver) return;
    // Reached only for an attempt that is over; a running one returns above, which is how a
    // challenge just started survives its own restart.
    activeChallenge = nullptr;
    for (const auto& challenge : challenges) {
        challenge->active = false;
        challenge->tryOver = true;
    }
}

// Challenges open in order: index 3 needs 0, 1 and 2 finished, and index 0 is never locked.
bool ChallengesManager::IsLocked(int index) const {
    for (int i = 0; i < index && i < static_cast<int>(challenges.size()); ++i)
        if (!challenges[static_cast<size_t>(i)]->finished) return true;
    return false;
}

bool ChallengesManager::IsVideoLocked(int index) const {
    const Challenge* challenge = GetChallenge(index);
    // The period counts from 1: with a period of 5, for example, indices 4, 9 and 14 would need
    // the ad. The order lock is not considered here.
    return challenge && (index + 1) % VIDEO_LOCK_PERIOD == 0 && !challenge->specialUnlockConditionComplete;
}

// True only when a challenge already reached in order still waits for its ad.
bool ChallengesManager::IsAnyChallengeVideoLocked() const {
    for (int i = 0; i < static_cast<int>(challenges.size()); ++i)
        if (!IsLocked(i) && IsVideoLocked(i)) return true;
    return false;
}

void ChallengesManager::CompleteVideoUnlock(int index) {
    Challenge* challenge = GetChallenge(index);
    // An unknown index or a repeated unlock ends here without writing the file again.
    if (!challenge || challenge->specialUnlockConditionComplete) return;
    challenge->specialUnlockConditionComplete = true;
    Save();
}

void ChallengesManager::SetChallengesData(std::vector<std::shared_ptr<const ChallengeData>> data) {
    // A wrong size is logged, but the list is still taken; GetChallengeDescription covers missing
    // or null entries with the default text.
    if (data.size() != static_cast<size_t>(CHALLENGE_COUNT)) engine::Log::Error("Challenge data must have 15 elements");
    challengesData = std::move(data);
}

std::string ChallengesManager::GetChallengeDescription(int index) const {
    if (index < 0 || index >= static_cast<int>(challengesData.size()) || !challengesData[static_cast<size_t>(index)])
        return DefaultChallengeData().GetDescription();
    return challengesData[static_cast<size_t>(index)]->GetDescription();
}

bool ChallengesManager::ShouldShowNotification() const { return ChallengesNotificationController::ShouldShow(); }

bool ChallengesManager::IsChallengeFinished(int index) const {
    const Challenge* challenge = GetChallenge(index);
    return challenge && challenge->finished;
}

void ChallengesManager::ShowChallenge(int index) {
    if (ChallengesMenu::instance) ChallengesMenu::instance->ShowChallenge(index);
}

}  // namespace blockfall
