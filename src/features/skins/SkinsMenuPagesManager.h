#pragma once
// Drives the skins menu: the pack shown, its page circles, the buttons of the page in view, and the
// buy: the gems are charged and the skin unlocked at once, then a highlight runs over the page's
// locked skins on real time and lands on the bought one, which is revealed with a burst.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace engine {
class ScrollRect;
class SceneObject;
}  // namespace engine

namespace blockfall {

class SkinsMenuTabButton;

class SkinsMenuPagesManager : public engine::Component {
public:
    static constexpr float HIGHLIGHT_PACE = 1.2f;       // m: stretches the highlight's steps
    static constexpr float HIGHLIGHT_SCALE = 1.3f;
    static constexpr float HIGHLIGHT_UP = 0.15f;        // seconds × m
    static constexpr float HIGHLIGHT_HOLD = 0.15f;      // seconds × m
    static constexpr float HIGHLIGHT_DOWN = 0.07f;      // seconds × m
    static constexpr float HIGHLIGHT_GAP = 0.02f;       // seconds × m
    static constexpr float BEFORE_REVEAL = 0.1f;        // seconds
    static constexpr float AFTER_REVEAL = 0.3f;         // seconds
    static constexpr int REVEAL_PARTICLES = 50;
    static constexpr int AD_GEMS = 100;
    static constexpr int AD_GEM_PARTICLES = 50;
    static constexpr float CIRCLE_ALPHA_CURRENT = 0.9f;
    static constexpr float CIRCLE_ALPHA_OTHER = 0.3f;
    static constexpr float BUTTON_DISABLED_ALPHA = 0.5f;
    static constexpr float APPEAR_STEP = 0.06f;         // seconds between the elements of a page appearing
    static constexpr const char* AD_ZONE = "skins-menu-extra-gems";

    static inline SkinsMenuPagesManager* instance = nullptr;

    std::string currentSkinType;

    ~SkinsMenuPagesManager() override;

    void OnOpen();
    void OnClose();
    void SetSkinType(const std::string& type);
    void OnTabClicked(int index);
    void SetPage(int index, bool animated = true);
    void SetNextPage();
    void SetPreviousPage();
    int GetPageIndex() const;
    int GetPageCount() const;
    void OnBuyButtonPressed();
    void OnAdButtonPressed();
    bool IsBuyInProgress() const { return buyInProgress; }
    // The skin bought whose reveal is still to come (it shows as locked until then).
    bool IsAwaitingReveal(const std::string& type, const std::string& id) const;
    int GetLockedSkinCount(int pageIndex) const;
    // The buttons and badges as they should be for the page in view.
    void UpdateButtons();
    void RefreshTabs(bool justOpened = false);
    engine::ScrollRect* CurrentScroller() const;
    engine::SceneObject* FindElement(const std::string& type, const std::string& id) const;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    void OnPageChange(bool force);
    void MakeCircles();
    void SetChestGroupShown(bool shown);
    engine::Routine Highlight(std::vector<std::string> picks, std::string type);
    void FinishBuy();
    engine::SceneObject* MenuPart(const char* path) const;

    bool buyInProgress = false;
    bool initialized = false;
    bool chestGroupShown = false;
    std::string revealType, revealId;
    std::vector<engine::Handle<engine::SceneObject>> circles;
    std::vector<engine::Handle<engine::ScrollRect>> subscribed;
};

}  // namespace blockfall
