#pragma once
// The skins menu: tabs for the packs, each pack's skins on pages of nine on a page-snap scroll view,
// skins previewed live as 3D models, the buy button with the page's price, the extra-gems ad, and the
// chest room's pages with the key count. Shown and hidden by "ShowSkinsMenu" and "HideSkinsMenu";
// the world's camera frames the hole above the panel meanwhile.
#include <functional>

#include "engine/core/Object.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class SkinsMenu : public UiElement {
public:
    static constexpr int SKINS_PER_PAGE = 9;

    static inline SkinsMenu* instance = nullptr;

    // Builders of the menu's parts, set by its layout: a tab button, a pack (a page scroller with its
    // "Content"), a page, and a page element.
    struct Templates {
        std::function<engine::SceneObject&(engine::SceneObject& parent)> tabButton;
        std::function<engine::SceneObject&(engine::SceneObject& parent)> pack;
        std::function<engine::SceneObject&(engine::SceneObject& parent, int pageIndex)> page;
        std::function<engine::SceneObject&(engine::SceneObject& page, int slot)> element;
    } templates;

    ~SkinsMenu() override;

    // Builds the tabs, the packs' pages and their elements from the catalogue (once).
    void Populate();
    bool IsPopulated() const { return populated; }

    void OnShow() override;
    void OnHide() override;
    bool HandleBackButton() override;
    void OnBackButtonPressed();
    void OnNextPageButtonPressed();
    void OnPreviousPageButtonPressed();

protected:
    void Awake() override;

private:
    bool populated = false;
};

}  // namespace blockfall
