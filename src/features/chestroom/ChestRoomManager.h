#pragma once
// Keys and the chest room's prizes: the key count (chestroom.bin), whether the level of this game
// scene run may carry a key (one draw per run from the configured chance table, rising with every
// common level played without collecting one), and the tokens of a visit, drawn by weight without
// replacement, one per spent key.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "src/features/chestroom/ChestRoomConfig.h"
#include "src/features/chestroom/ChestRoomSource.h"
#include "src/features/chestroom/KeyAvailability.h"

namespace blockfall {

class GameSave;
class SfxConfig;

class ChestRoomManager : public engine::Component, public ChestRoomSource, public KeyAvailability {
public:
    static constexpr const char* SAVE_FILE_NAME = "chestroom.bin";
    static constexpr int SAVE_FILE_VERSION = 0;
    static constexpr int MAX_KEYS = 3;
    static constexpr const char* LOADING_STEP = "ChestRoomManager";
    static constexpr const char* SOUND_GROUP = "chest-room";

    using RewardType = ChestRoomConfig::RewardType;
    using Reward = ChestRoomConfig::Reward;

    // One prize of a visit.
    struct RewardToken {
        virtual ~RewardToken() = default;
        std::string categoryName;
        virtual RewardType GetType() const = 0;
        virtual nlohmann::ordered_json ToJson() const = 0;  // {"kind": "GEM", "count": n} or {"kind": "SKIN", ...}
    };
    struct CommonReward final : RewardToken {
        int value = 0;  // gems
        RewardType GetType() const override { return RewardType::COMMON; }
        nlohmann::ordered_json ToJson() const override;
    };
    struct SpecialReward final : RewardToken {
        std::string skinType;
        std::string skinId;  // empty when no skin could be found (a configuration that cannot replace it)
        RewardType GetType() const override { return RewardType::SPECIAL; }
        nlohmann::ordered_json ToJson() const override;
    };

    // chestroom.bin after its version.
    struct SaveData {
        int keyCount = 0;
        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline ChestRoomManager* instance = nullptr;

    ~ChestRoomManager() override;

    // Replaces the configuration (before the loading step; the shipped one is read at creation).
    void SetConfig(const ChestRoomConfig& value);
    const ChestRoomConfig& GetConfig() const { return config; }

    // The loading step: the console command, the file, the key-chance index, the queries.
    void Init();
    void Load();
    void Save() const;

    // ChestRoomSource / KeyAvailability.
    int GetKeyCount() const override { return keyCount; }
    bool IsChestAvailable() const override { return keyCount > MAX_KEYS - 1; }
    bool IsKeyOffered() const override;

    // Builds the tokens of a visit (every show of the room).
    void StartSession();
    // The special tokens of the visit, in token order.
    std::vector<std::shared_ptr<const SpecialReward>> GetPossibleSpecialReward() const;
    // Draws a token not yet drawn in this visit and spends a key for it. Null, with no key spent,
    // when no token with a positive weight is left: a configuration error, reported once.
    std::shared_ptr<const RewardToken> GetReward();

    int GetChestSkinsPageIndex() const { return config.chestSkinsPageIndex; }
    int GetChestSkinsPageCount() const { return config.chestSkinsPageCount; }
    int GetSessionsAfterLastKey() const { return sessionsAfterLastKey; }
    const std::vector<std::shared_ptr<const RewardToken>>& GetRewardTokens() const { return rewardTokens; }

    // The console command "chestroom.setkeys n": no bounds, as a tester may want any count.
    void SetKeysCommand(int count);

protected:
    void Awake() override;
    void Start() override;

private:
    void OnAddKey();
    void OnConsumeKey();
    void OnRefillKey();
    void OnPreInit();
    void OnInit();
    void OnEnd();
    void AnnounceKeyCount() const;
    void PlaySound(const char* id) const;
    // A reward that can be won now: COMMON always, SPECIAL when some pack has a locked chest skin.
    bool IsAvailable(const Reward& reward) const;
    bool PackHasLockedChestSkin(const std::string& pack) const;
    std::vector<std::string> LockedChestSkins(const std::string& pack) const;
    Reward Replacement(const Reward& reward) const;

    ChestRoomConfig config;
    std::shared_ptr<SfxConfig> sfxConfig;
    std::vector<std::shared_ptr<const RewardToken>> rewardTokens;
    std::vector<float> rewardTokensProbabilities;
    std::vector<bool> rewardTokensChosen;
    int sessionsAfterLastKey = 0;
    int keyCount = 0;
    bool wasBonusLevel = false;
    bool wasChallengeLevel = false;
    bool keyAvailable = false;
    bool keyAdded = false;
    bool initialized = false;
    bool exhaustedReported = false;
};

}  // namespace blockfall
