#pragma once
// Builder of the roulette screen under the game canvas: the title, the wheel of eight coloured
// segments with their prizes, its rim of lights, hub and pointer, the clock, and the spin buttons.
namespace engine {
class SceneObject;
}

namespace blockfall {

class RouletteMenu;

// "RouletteMenu", its wheel under "Roulette" (segments under "Parts").
RouletteMenu& BuildRouletteMenu(engine::SceneObject& canvas);

}  // namespace blockfall
