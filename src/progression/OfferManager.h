#pragma once
// Decides when the game asks for a rating and when the win screen offers to follow the maker's
// social account, and remembers across runs whether and when to ask again (offers.bin).
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"

namespace blockfall {

class GameSave;

class OfferManager : public engine::Component {
public:
    static constexpr const char* SAVE_FILE_NAME = "offers.bin";
    static constexpr int SAVE_FILE_VERSION = 2;
    static constexpr float RATE_OFFER_DELAY = 0.3f;        // real seconds between a level start and the rating card
    static constexpr const char* SHOW_RATE_OFFER_METHOD = "ShowRateOffer";  // the UI manager's operation
    static constexpr int FIRST_INSTAGRAM_OFFER_LEVEL = 6;
    static constexpr int LATE_FIRST_INSTAGRAM_OFFER_LEVEL = 15;  // shown first above this level: once only
    static constexpr int SECOND_INSTAGRAM_OFFER_LEVEL = 21;
    static constexpr int LAST_ONE_TIME_INSTAGRAM_OFFER_LEVEL = 20;  // a next try at or below this ends the offer
    static constexpr int INSTAGRAM_OFFER_LEVEL_STEP = 50;
    // Answers whether an interstitial ad is due now.
    using InterstitialQuery = std::function<bool()>;

    // offers.bin after its version, in file order; the reserved fields are written as false and 0.
    struct SaveData {
        bool shouldTryToShowRateOffer = true;
        int nextRateOfferTryLevel = 4;
        bool shouldTryToShowInstagramOffer = true;
        int nextInstagramOfferTryLevel = FIRST_INSTAGRAM_OFFER_LEVEL;

        // Reads the fields the save's version holds; older files get the social offer from level 6.
        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline OfferManager* instance = nullptr;

    ~OfferManager() override;

    // The loading step: loads offers.bin.
    void Init();
    void Load();
    void Save() const;

    // The rating is wanted, no interstitial is due and `level` has reached the next try.
    bool ShouldShowRateOffer(int level) const;
    // The player answered the rating card (rated, or closed it): it is not shown again.
    void OnRateOfferAccepted();
    void OnRateOfferDeclined();
    bool ShouldShowInstagramOffer() const;
    // The social offer was shown: moves its next try on, or ends it.
    void OnShowInstagramOffer();
    void OnInstagramOfferAccepted();
    // The win screen never offers a skin.
    bool ShouldShowSkinOffer() const { return false; }
    void OnShowSkinOffer() {}
    // Replaces how an interstitial's being due is asked (the ad manager by default).
    void SetInterstitialQuery(InterstitialQuery query) { interstitialDue = std::move(query); }

    bool shouldTryToShowRateOffer = false;
    int nextRateOfferTryLevel = 0;
    bool shouldTryToShowInstagramOffer = false;
    int nextInstagramOfferTryLevel = 0;

protected:
    void Awake() override;
    void Start() override;

private:
    void OnInit();
    engine::Routine ShowRateOfferRoutine();
    void SpendRateOffer();
    static int GetCommonLevelNumber();
    static int GetRateOfferLevel();

    InterstitialQuery interstitialDue;
};

}  // namespace blockfall
