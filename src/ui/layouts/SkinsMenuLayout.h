#pragma once
// Builder of the skins menu under the game canvas: the top bar with the back button, the preview
// area over the hole, and the panel with the pack tabs, the pages of skins, the page circles, the buy
// and ad buttons, the chest room's keys and the page arrows. Answers the menu's component.
namespace engine {
class SceneObject;
}

namespace blockfall {

class SkinsMenu;

// "SkinsMenu", with the templates its Populate builds tabs, packs, pages and elements from.
SkinsMenu& BuildSkinsMenu(engine::SceneObject& canvas);

}  // namespace blockfall
