#pragma once
namespace engine {
class SceneObject;
}

namespace blockfall {

class ChestRoomMenu;

// "ChestRoomMenu": the "TopBar" with its "SpecialRewards" slots, "KeysText" and "Keys", nine chests
// under "Chests" ("Chest0".."Chest8") and the "KeyRefillButton", "NoThanksButton" and "NextButton".
ChestRoomMenu& BuildChestRoomMenu(engine::SceneObject& canvas);

}  // namespace blockfall
