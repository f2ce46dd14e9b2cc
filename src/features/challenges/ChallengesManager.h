#pragma once
// The fifteen challenge levels: which are finished, which have had their unlock ad watched, and
// which one is being played. Starting a challenge restarts the game scene into its level; the
// attempt lives across soft restarts until it is won, failed or abandoned (challenges.bin).
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "src/features/challenges/Challenge.h"
#include "src/features/challenges/ChallengeData.h"
#include "src/features/challenges/ChallengeMenuSource.h"
#include "src/progression/ChallengeSource.h"

namespace blockfall {

class GameSave;

class ChallengesManager : public engine::Component, public ChallengeSource, public ChallengeMenuSource {
public:
    static constexpr int CHALLENGE_COUNT = 15;
    static constexpr const char* SAVE_FILE_NAME = "challenges.bin";
    static constexpr int SAVE_FILE_VERSION = 1;
    static constexpr int VIDEO_LOCK_PERIOD = 3;  // every third challenge needs its unlock ad
    static constexpr const char* LOADING_STEP = "ChallengesManager";
    static constexpr const char* IS_CHALLENGE_LEVEL_QUERY = "IsChallengeLevel";

    // challenges.bin after its version, in file order.
    struct SaveData {
        struct Record {
            bool finished = false;
            bool specialUnlockConditionComplete = false;
        };
        int count = 0;                // as stored; the records are those the data held
        std::vector<Record> records;
        bool hasPlayedAnyChallenge = false;
        bool present = true;  // false for an unreadable file or the older layout of version 0

        // Reads as many records as the count says and the data holds (a damaged count stops at
        // the data's end).
        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline ChallengesManager* instance = nullptr;

    ~ChallengesManager() override;

    // The loading step: builds the challenges, loads challenges.bin, answers "IsChallengeLevel".
    void Init();
    void Load();
    void Save() const;

    // Starts challenge `index` (0-based) and restarts the game scene into its level.
    void StartChallenge(int index) override;
    Challenge* GetChallenge(int index) const;
    int GetChallengeCount() const override { return CHALLENGE_COUNT; }
    bool IsInitialized() const { return !challenges.empty(); }
    bool IsAnyChallengeActive() const { return activeChallenge != nullptr; }
    Challenge* GetActiveChallenge() const { return activeChallenge; }
    int GetActiveChallengeNumber() const { return GetActiveChallengeIndex() + 1; }
    int GetActiveChallengeIndex() const override;
    int GetChallengeIndex(const Challenge* challenge) const;
    void SetTryOver() override;
    bool HasAnyChallengeBeenPlayed() const { return hasPlayedAnyChallenge; }
    bool WasCurrentChallengeFinishedForFirstTime() const override;

    // Open when every earlier challenge is finished.
    bool IsLocked(int index) const;
    // Every third challenge stays closed until its unlock ad was watched.
    bool IsVideoLocked(int index) const;
    // Some challenge is open but waits for its unlock ad.
    bool IsAnyChallengeVideoLocked() const;
    // The unlock ad of challenge `index` was watched: permanent, and saved.
    void CompleteVideoUnlock(int index);

    void SetChallengesData(std::vector<std::shared_ptr<const ChallengeData>> data);
    std::string GetChallengeDescription(int index) const;

    // The rest of the menu source: the badge, finished challenges, opening a challenge's box.
    bool ShouldShowNotification() const override;
    bool IsChallengeFinished(int index) const override;
    void ShowChallenge(int index) override;

    std::vector<std::unique_ptr<ChallengeWinLevel>> challenges;
    Challenge* activeChallenge = nullptr;
    bool hasPlayedAnyChallenge = false;
    bool wasChallengeFinishedBeforeStart = false;
    std::vector<std::shared_ptr<const ChallengeData>> challengesData;

protected:
    void Awake() override;
    void Start() override;

private:
    void OnEnd();
    void ApplyDefaults();
};

}  // namespace blockfall
