/*
 * Keeps the player's key count, decides for each level whether a key may appear, and hands out the
 * prizes of a chest room visit. Key changes arrive as events and are written to the save file at
 * once. The level events run in the order PreInit, Init, End: the first draws the chance, the
 * second notes the kind of level, the third moves the chance index. For a visit, StartSession must
 * build the tokens before GetReward draws from them.
 */
#include "src/features/chestroom/ChestRoomManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/devtools/DebugConsole.h"
#include "src/features/skins/SkinsManager.h"
#include "src/persistence/GameSave.h"
#include "src/progression/ChallengeSource.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxConfig.h"
#include "src/services/platform/SfxManager.h"

namespace blockfall {
namespace {

constexpr const char* LOG_TAG = "ChestRoomManager";

}  // namespace

// ---- tokens and the save file ------------------------------------------------------------------------

nlohmann::ordered_json ChestRoomManager::CommonReward::ToJson() const { return {{"kind", "GEM"}, {"count", value}}; }

nlohmann::ordered_json ChestRoomManager::SpecialReward::ToJson() const {
    return {{"kind", "SKIN"}, {"type", skinType}, {"id", skinId}};
}

// Read and Write must keep the same fields in the same order, since the values are stored without
// names.
ChestRoomManager::SaveData ChestRoomManager::SaveData::Read(GameSave& save) {
    SaveData data;
    data.keyCount = save.ReadInt(0);
    return data;
}

void ChestRoomManager::SaveData::Write(GameSave& save) const { save.WriteInt(keyCount); }

nlohmann::ordered_json ChestRoomManager::SaveData::ToJson() const { return {{"keyCount", keyCount}}; }

// ---- life ---------------------------------------------------------------------------------------------------

ChestRoomManager::~ChestRoomManager() { Singleton::ClearInstance(this); }

// The shipped configuration is read here rather than in Start, so a caller can still replace it
// through SetConfig before Init uses it.
void ChestRoomManager::Awake() {
    Singleton::SetInstance(this);
    ChestRoomSource::instance = this;
    KeyAvailability::instance = this;
    SetConfig(ChestRoomConfig::LoadShipped());
}

void ChestRoomManager::SetConfig(const ChestRoomConfig& value) { config = value; }

void ChestRoomManager::Start() {
    // The module's sounds ("key-pickup" here, "key-collect" of the HUD's key group, the chests' own).
    sfxConfig = SfxConfig::LoadAsset(SfxConfig::CHEST_ROOM_ASSET);
    if (sfxConfig && AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->AddConfig(sfxConfig);
    // The loading queue may run the step later, so it holds a handle instead of `this` and does
    // nothing if the manager is gone by then.
    engine::Handle<ChestRoomManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (ChestRoomManager* manager = self.Get()) manager->Init();
        }, LOADING_STEP);
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::ChestRoom::AddKey>(this, [this] { OnAddKey(); });
        events->AddListener<Events::ChestRoom::ConsumeKey>(this, [this] { OnConsumeKey(); });
        events->AddListener<Events::ChestRoom::RefillKey>(this, [this] { OnRefillKey(); });
        events->AddListener<Events::Progression::Win>(this, std::function<void()>([this] { Save(); }));
        events->AddListener<Events::Progression::Fail>(this, std::function<void()>([this] { Save(); }));
        events->AddListener<Events::Core::PreInit>(this, [this] { OnPreInit(); });
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        events->AddListener<Events::Core::End>(this, [this] { OnEnd(); });
        // Reads the key count again once a cloud save has replaced the local files. If this comes
        // before Init, Load returns early and Init reads the file itself.
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
}

void ChestRoomManager::Init() {
    // Problems are only logged; the configuration stays in use, so the code below has to cope with
    // too few drawable rewards or an index outside the table.
    for (const std::string& problem : config.Problems())
        engine::Log::Error("Chest room configuration: " + problem, LOG_TAG);
    engine::Handle<ChestRoomManager> self(this);
    DebugConsole::AddCommand("setkeys", "Sets the current number of keys", DebugConsole::IntArgument([self](int count) {
        if (ChestRoomManager* manager = self.Get()) manager->SetKeysCommand(count);
    }), "chestroom");
    // Must be set before Load, because both Load and Save do nothing until it is true.
    initialized = true;
    Load();
    // The index is not part of the save file, so each start of the application begins again from
    // the configured value.
    sessionsAfterLastKey = config.startProbabilityIndex;
    if (MessageManager* queries = MessageManager::instance) {
        // The answers hold a handle as well and give 0 once the manager is destroyed.
        queries->Listen("ChestRoomSkinsPageIndex", [self] { return self ? self->GetChestSkinsPageIndex() : 0; });
        queries->Listen("ChestRoomSkinsPageCount", [self] { return self ? self->GetChestSkinsPageCount() : 0; });
        queries->Listen("KeyCount", [self] { return self ? self->GetKeyCount() : 0; });
    }
}

// ---- the key count --------------------------------------------------------------------------------------

void ChestRoomManager::Load() {
    if (!initialized) return;
    // On the first run there is no file yet; one with zero keys is created so that later loads
    // find it.
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        keyCount = 0;
        Save();
        return;
    }
    keyCount = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read).keyCount;
}

void ChestRoomManager::Save() const {
    // Without this guard, a Win or Fail before the loading step would overwrite the stored count
    // with the initial 0.
    if (!initialized) return;
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    SaveData{keyCount}.Write(save);
    save.Save(SAVE_FILE_NAME);
}

void ChestRoomManager::AnnounceKeyCount() const {
    if (EventManager::instance) EventManager::instance->Call(Events::ChestRoom::KeyCountChanged(keyCount));
}

void ChestRoomManager::PlaySound(const char* id) const {
    if (!AudioManager::instance) return;
    if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play(SOUND_GROUP, id);
}

void ChestRoomManager::OnAddKey() {
    // A key swallowed with three held is lost, but it still counts as collected for the chance.
    keyAdded = true;
    // keyAdded is already set at this point, so OnEnd resets the chance even when the count stays
    // at three.
    if (keyCount >= MAX_KEYS) return;
    ++keyCount;
    Save();
    PlaySound("key-pickup");
}

void ChestRoomManager::OnConsumeKey() {
    // A request with no keys is ignored, without a save or an announcement, so this handler cannot
    // take the count below zero.
    if (keyCount <= 0) return;
    --keyCount;
    Save();
    AnnounceKeyCount();
}

// Sets the count to exactly MAX_KEYS, whatever was held before.
void ChestRoomManager::OnRefillKey() {
    keyCount = MAX_KEYS;
    Save();
    AnnounceKeyCount();
}

void ChestRoomManager::SetKeysCommand(int count) {
    keyCount = count;
    Save();
    AnnounceKeyCount();
}

// ---- whether a level offers a key ---------------------------------------------------------------------

void ChestRoomManager::OnPreInit() {
    // Each counted level without a key moves one step along the table. With {0.25, 0.5, 0.75} and
    // index 1 the chance is 50%; at index 3 the table has ended and the key is certain. A negative
    // index is treated the same way.
    const int index = sessionsAfterLastKey;
    if (index >= 0 && index < static_cast<int>(config.keyProbabilities.size()))
        keyAvailable = KRandom::Shared().NextFloat() <= config.keyProbabilities[static_cast<size_t>(index)];
    else
        keyAvailable = true;
}

void ChestRoomManager::OnInit() {
    // OnEnd uses these stored answers instead of asking again, so the level is judged by what it
    // was when it began.
    wasBonusLevel = MessageManager::instance && MessageManager::instance->AskBoolIfAnswered("IsBonusLevel", false);
    wasChallengeLevel = ChallengeSource::IsChallengeActive();
    keyAdded = false;
}

void ChestRoomManager::OnEnd() {
    // A collected key resets the index on any kind of level. Without one, only common levels
    // count: after a bonus or challenge level the index stays where it was.
    if (keyAdded)
        sessionsAfterLastKey = 0;
    else if (!wasBonusLevel && !wasChallengeLevel)
        ++sessionsAfterLastKey;
    keyAdded = false;
}

bool ChestRoomManager::IsKeyOffered() const {
    // Asked by the level construction during the Init frame, after the progression decided the level.
    const bool bonus = MessageManager::instance && MessageManager::instance->AskBoolIfAnswered("IsBonusLevel", false);
    // All four must hold: room for one more key, no bonus level, no challenge, and a successful
    // draw in OnPreInit. The draw is made once per run, so asking repeatedly gives no extra
    // chances.
    return keyCount <= MAX_KEYS - 1 && !bonus && !ChallengeSource::IsChallengeActive() && keyAvailable;
}

// ---- the tokens of a visit --------------------------------------------------------------------------------

std::vector<std::string> ChestRoomManager::LockedChestSkins(const std::string& pack) const {
    std::vector<std::string> locked;
    const SkinsManager* skins = SkinsManager::instance;
    if (!skins) return locked;
    // The page range excludes its end: index 2 with count 1 covers page 2 alone, and count 0
    // covers none, which makes every special reward unavailable.
    for (int page = config.chestSkinsPageIndex; page < config.chestSkinsPageIndex + config.chestSkinsPageCount; ++page)
        for (std::string& id : skins->GetLockedSkins(pack, page)) locked.push_back(std::move(id));
    return locked;
}

bool ChestRoomManager::PackHasLockedChestSkin(const std::string& pack) const { return !LockedChestSkins(pack).empty(); }

// True for a SPECIAL reward if any pack at all has a locked chest skin; StartSession must still
// check the particular pack it assigns.
bool ChestRoomManager::IsAvailable(const Reward& reward) const {
    if (reward.type == RewardType::COMMON) return true;
    const SkinsManager* skins = SkinsManager::instance;
    if (!skins) return false;
    for (int i = 0; i < skins->GetSkinPackCount(); ++i)
        if (PackHasLockedChestSkin(skins->GetSkinPackId(i))) return true;
    return false;
}

// The first alternative takes over the weight of the reward it replaces: a skin of weight 0.6 with
// the alternative "gems" 150 becomes a COMMON reward of 150 gems, still at 0.6. Without
// alternatives, the first available configured reward is used with its own weight, and if there is
// none the reward comes back unchanged, so callers must check the type again.
ChestRoomManager::Reward ChestRoomManager::Replacement(const Reward& reward) const {
    if (!reward.specialAlternatives.empty()) {
        const ChestRoomConfig::AlternativeReward& first = reward.specialAlternatives.front();
        return Reward{first.type, first.name, reward.coefficient, first.commonValue, {}};
    }
    for (const Reward& other : config.rewards)
        if (IsAvailable(other)) return other;
    return reward;
}

void ChestRoomManager::StartSession() {
    // Tokens, weights and chosen flags are parallel lists with one entry per configured reward;
    // GetReward uses one index for all of them, so they must be rebuilt together.
    rewardTokens.clear();
    rewardTokensProbabilities.clear();
    rewardTokensChosen.assign(config.rewards.size(), false);
    exhaustedReported = false;
    const SkinsManager* skins = SkinsManager::instance;
    const int packCount = skins ? skins->GetSkinPackCount() : 0;
    int specialsMet = 0;
    for (const Reward& configured : config.rewards) {
        Reward reward = IsAvailable(configured) ? configured : Replacement(configured);
        // Successive special rewards go to successive packs, and the last pack takes the rest:
        // with two packs, the first special gets pack 0, the second and third get pack 1.
        const std::string skinType = packCount > 0 ? skins->GetSkinPackId(std::min(specialsMet, packCount - 1)) : "";
        if (reward.type == RewardType::SPECIAL) {
            // Counted before the check below, so a pack with nothing left to win still uses up its
            // turn.
            ++specialsMet;
            if (!PackHasLockedChestSkin(skinType)) reward = Replacement(reward);
        }
        // Checked afresh because Replacement may have turned the reward into a COMMON one.
        if (reward.type == RewardType::SPECIAL) {
            auto token = std::make_shared<SpecialReward>();
            token->categoryName = reward.name;
            token->skinType = skinType;
            const std::vector<std::string> locked = LockedChestSkins(skinType);
            // The skin is chosen now, not when the chest opens, so the menu can show the possible
            // prizes at the start of the visit.
            if (!locked.empty()) token->skinId = KRandom::Random(locked);
            rewardTokens.push_back(std::move(token));
        } else {
            auto token = std::make_shared<CommonReward>();
            token->categoryName = reward.name;
            token->value = reward.commonValue;
            rewardTokens.push_back(std::move(token));
        }
        rewardTokensProbabilities.push_back(reward.coefficient);
    }
}

std::vector<std::shared_ptr<const ChestRoomManager::SpecialReward>> ChestRoomManager::GetPossibleSpecialReward() const {
    std::vector<std::shared_ptr<const SpecialReward>> specials;
    for (const auto& token : rewardTokens)
        if (auto special = std::dynamic_pointer_cast<const SpecialReward>(token)) specials.push_back(special);
    return specials;
}

std::shared_ptr<const ChestRoomManager::RewardToken> ChestRoomManager::GetReward() {
    // Drawn before the key is spent: a draw with nothing left costs the player nothing.
    const int index = KRandom::Index(rewardTokensProbabilities, rewardTokensChosen);
    if (index < 0 || index >= static_cast<int>(rewardTokens.size())) {
        // The flag limits the log to one message per visit, however often the player taps the
        // remaining chests.
        if (!exhaustedReported)
            engine::Log::Error("Chest room configuration: no reward with a positive coefficient is left to draw (" +
                                   std::to_string(rewardTokens.size()) + " rewards for " +
                                   std::to_string(ChestRoomConfig::CHEST_COUNT) + " chests)",
                               LOG_TAG);
        exhaustedReported = true;
        return nullptr;
    }
    // The key is spent through the event, which ends in OnConsumeKey of this same class, where the
    // count is lowered, saved and announced.
    if (EventManager::instance) EventManager::instance->Call<Events::ChestRoom::ConsumeKey>();
    return rewardTokens[static_cast<size_t>(index)];
}

}  // namespace blockfall
