#pragma once
// The chest room: nine chests in a 3 x 3 grid, the three keys of the current set, up to two skins
// on offer in the "BEST REWARD" top bar. Each key opens one chest with a prize drawn at the tap;
// after each set of three a rewarded ad ("chest-room-extra-keys") refills the keys, at most twice,
// with "NoThanksButton" coming up 3 s after the offer; leaving wears the skins won and starts the
// next level. The back key does nothing here.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Routine.h"
#include "src/features/chestroom/ChestRoomManager.h"
#include "src/ui/framework/UiElement.h"

namespace blockfall {

class ChestRoomChestController;

class ChestRoomMenu : public UiElement {
public:
    static constexpr int CHEST_COUNT = 9;
    static constexpr int KEYS_PER_SET = 3;
    static constexpr int MAX_REFILLS = 2;
    static constexpr float KEY_APPEAR_DELAY = 0.1f;    // seconds before the first key icon, and between them
    static constexpr float NO_THANKS_DELAY = 3.0f;     // seconds after the refill offer
    static constexpr const char* REFILL_AD_ZONE = "chest-room-extra-keys";
    static constexpr const char* ONE_REWARD_TITLE = "BEST<size=29>\nREWARD</size>";
    static constexpr const char* TWO_REWARDS_TITLE = "BEST<size=25>\nREWARDS</size>";
    static constexpr int GEM_PARTICLE_DIVISOR = 3;

    static inline ChestRoomMenu* instance = nullptr;

    ~ChestRoomMenu() override;

    void OnShow() override;
    bool HandleBackButton() override { return true; }

    // A tap on chest n (0..8).
    void OnChestClicked(int n);
    void OnKeyRefillButtonPressed();
    void OnNoThanksButtonPressed();
    void OnNextButtonPressed();

    bool IsShowing() const { return showing; }
    int GetKeyUsed() const { return keyUsed; }
    int GetKeyRefilled() const { return keyRefilled; }
    const std::vector<int>& GetClickedBlockIndexes() const { return clickedBlockIndexes; }
    // The prize drawn for chest n, or null while it is closed.
    std::shared_ptr<const ChestRoomManager::RewardToken> GetPrize(int n) const;
    // Whether chest n has revealed its prize.
    bool IsRevealed(int n) const;
    const std::map<std::string, std::string>& GetLastUnlockedSkins() const { return lastUnlockedSkins; }

protected:
    void Awake() override;

private:
    engine::Routine OpenRoutine(int n, float revealAfter);
    engine::Routine KeysAppearRoutine();
    engine::Routine NoThanksRoutine();
    void Reveal(int n);
    void AfterSet();
    void ResetKeyIcons();
    void ShowSpecialRewards();
    void Leave();
    void SetButtonShown(const char* name, bool shown);
    // Puts a skin under `holder`, tilted as the pack's menus show it, fitted to `size` canvas units.
    void PlaceSkin(engine::SceneObject& holder, const std::string& type, const std::string& id, float size);
    ChestRoomChestController* Chest(int n) const;
    engine::SceneObject* Part(const std::string& path) const;

    std::vector<int> clickedBlockIndexes;
    std::vector<std::shared_ptr<const ChestRoomManager::RewardToken>> prizes;
    std::vector<bool> revealed;
    std::map<std::string, std::string> lastUnlockedSkins;
    int keyUsed = 0;
    int keyRefilled = 0;
    int pendingReveals = 0;
    bool showing = false;
    bool leaving = false;
    engine::RoutineHandle noThanks;
    bool noThanksPending = false;
};

}  // namespace blockfall
