#pragma once
// The skin catalogue and the player's skins: the packs (one per skin type, "hole" dresses the
// hole), which skins are owned, which one of each type is worn, and one unlock challenge per skin
// through which every unlock passes. Buying follows the menu's pages of nine: a page's price, and
// a random locked skin of the page. The state is skins.bin; a pack's file in the older layout is
// read once and deleted.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "src/features/skins/SkinChallenge.h"
#include "src/features/skins/SkinsConfig.h"
#include "src/features/skins/SkinsNotificationSource.h"
#include "src/features/skins/UnlockableSkin.h"

namespace blockfall {

class GameSave;

class SkinsManager : public engine::Component, public SkinsNotificationSource {
public:
    static constexpr const char* SAVE_FILE_NAME = "skins.bin";
    static constexpr int SAVE_FILE_VERSION = 100;
    static constexpr int SAVE_FILE_VERSION_MODULAR_START = 100;  // the first version of the per-pack layout
    static constexpr int SKINS_PER_PAGE = 9;
    static constexpr int NOT_FOR_SALE = -1;  // the price of a page of a pack without prices
    static constexpr int BUY_PICKS = 8;      // highlights of the buy animation; the last is the bought skin
    static constexpr const char* LOADING_STEP = "SkinsManager";

    using SkinAnimation = SkinsConfig::SkinAnimation;

    struct SkinPack {
        std::string id;
        std::vector<UnlockableSkin> skins;
        std::vector<int> prices;
        std::array<float, 3> menuRotation{0.0f, 0.0f, 0.0f};
        SkinAnimation menuElementAnimation = SkinAnimation::ROTATE;
        std::string legacySaveFile;
    };

    // skins.bin after its version; a file below version 100 is one pack's legacy file (no pack id).
    struct SaveData {
        struct Skin {
            std::string id;
            bool locked = false;
            bool selectedOnce = false;
            int progress = 0;
        };
        struct Pack {
            std::string id;  // empty in a legacy file
            std::string currentSkin;
            std::vector<Skin> skins;
        };
        int version = SAVE_FILE_VERSION;
        std::vector<Pack> packs;

        // Reads either layout by the file's version; counts larger than the data stop at its end.
        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    // What a buy did: the price charged and the highlighted skins, the last being the one bought.
    struct Purchase {
        int price = 0;
        std::vector<std::string> picks;
    };

    static inline SkinsManager* instance = nullptr;

    ~SkinsManager() override;

    // Replaces the catalogue (before the loading step runs; the shipped one is read at creation).
    void SetConfig(const SkinsConfig& value);
    const SkinsConfig& GetConfig() const { return config; }

    // The loading step: the skin states, the challenges, the console commands, then the files.
    void Init();
    void Load();
    void Save() const;

    const UnlockableSkin* GetCurrentSkin(const std::string& type);
    void SetCurrentSkin(const std::string& type, const std::string& id);
    int GetSkinCount(const std::string& type) const;
    const UnlockableSkin* GetSkin(const std::string& type, int index) const;
    const UnlockableSkin* FindSkin(const std::string& type, const std::string& id) const;
    int FindSkinIndex(const std::string& type, const std::string& id) const;  // −1 when absent
    SkinChallenge* FindChallenge(const std::string& skinType, const std::string& skinId);
    // Called by a finished challenge.
    void UnlockSkin(const std::string& type, const std::string& id);

    // Owned skins never worn, on the menu's full pages, of one pack or (empty) of all.
    int GetNewUnplayedSkinCount(const std::string& packId = {}) const;
    int GetSkinPackCount() const { return static_cast<int>(skinPacks.size()); }
    std::string GetSkinPackId(int index) const;
    const SkinPack* FindPack(const std::string& id) const;
    std::array<float, 3> GetSkinPackMenuRotation(const std::string& id) const;
    SkinAnimation GetSkinPackMenuElementAnimation(const std::string& id) const;
    // Gems for one skin of page p: prices[min(p, last)]; NOT_FOR_SALE without prices.
    int GetSkinPrice(const std::string& pack, int pageIndex) const;
    // Full pages of nine of a pack (the menu shows no partial page).
    int GetPageCount(const std::string& pack) const;

    // The chest room's pages (queries "ChestRoomSkinsPageIndex" and "…PageCount"; none without it).
    bool IsChestRoomPage(int pageIndex) const;
    // Locked skins of a page, in page order.
    std::vector<std::string> GetLockedSkins(const std::string& pack, int pageIndex) const;
    // A page for sale with a locked skin whose price the balance covers.
    bool IsPageBuyable(const std::string& pack, int pageIndex) const;
    // Some page for sale of the pack (empty: of any pack) is buyable.
    bool IsAnySkinBuyable(const std::string& packId = {}) const;
    // The badge: new skins, plus one when something can be bought.
    int GetNotificationCount(const std::string& packId = {}) const;
    int GetCount() const override { return GetNotificationCount(); }

    // Charges the page's price and unlocks a random locked skin of the page in the same step, so
    // that the gems are never spent without the skin; nullopt (nothing charged) when not buyable.
    std::optional<Purchase> Buy(const std::string& pack, int pageIndex);
    // The highlight order over a page's locked skins: `count` picks (one when there is one skin),
    // each uniform and, with more than one skin, never the pick before it.
    static std::vector<std::string> DrawPicks(const std::vector<std::string>& locked, int count = BUY_PICKS);

    // Console commands of the "skins" group (they change the flags directly and write the file).
    void UnlockAllCommand();
    void UnlockPackCommand(const std::string& pack);
    void UnlockCommand(const std::string& pack, const std::string& id);
    void LockAllCommand();
    void LockPackCommand(const std::string& pack);
    void LockCommand(const std::string& pack, const std::string& id);

    std::vector<SkinPack> skinPacks;

protected:
    void Awake() override;
    void Start() override;

private:
    void BuildSkinStates();
    void BuildChallenges();
    void RegisterCommands();
    void ReadLegacyFile(SkinPack& pack);
    // Applies one pack's stored records (worn skin, then each skin and its challenge).
    void Apply(SkinPack& pack, const SaveData::Pack& stored);
    // Sets the flags of one skin as the commands do; locking clears its challenge's `finished`.
    void SetOwned(SkinPack& pack, UnlockableSkin& skin, bool owned);
    void SetPackOwned(const std::string& pack, bool owned, bool spareDefault);
    SkinPack* MutablePack(const std::string& id);
    void PopulateMenu();
    int GemBalance() const;
    const engine::Template* TemplateForLook(const std::string& look);

    SkinsConfig config;
    std::map<std::string, int> currentSkin;  // skin type → index of the worn skin; −1: none
    std::vector<std::unique_ptr<SampleSkinChallenge>> challenges;
    std::map<std::string, const engine::Template*> lookTemplates;
    bool initialized = false;
};

}  // namespace blockfall
