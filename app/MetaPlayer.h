#pragma once
// The built-in player's meta-game (--bot --meta): after a won level, when the gems cover the first
// skins page still for sale, it goes on to the next level's start menu, opens the skins menu, buys a
// skin with the buy button, wears it with a tap and closes the menu, all through the real pointer.
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class SceneObject;
}

namespace blockfall {

class Game;

class MetaPlayer {
public:
    static constexpr int STEP_FRAME_LIMIT = 60 * 20;  // frames each step may take

    explicit MetaPlayer(Game& game) : game(game) {}

    // Call with the win screen up. The purchase's line
    // {"type":"META","feature":"skins","action":"buy","skin":ID,"gems":PRICE}, or nothing when no
    // page is affordable (the win screen is then left as it was).
    std::optional<nlohmann::ordered_json> AfterWin();
    // Call once the chest room is opening (the win screen's offer tapped): opens chests in order
    // until the keys are spent, watches no ad for more and leaves (the next level starts); one line
    // per chest, {"type":"META","feature":"chestroom","action":"open","chest":N,"prize":{"kind":"GEM",
    // "count":N}} or {..."prize":{"kind":"SKIN","type":T,"id":ID}}.
    std::vector<nlohmann::ordered_json> ChestRoom();
    // Call after AfterWin (the win screen or the next start menu up). When the free spin is ready
    // and the roulette's button is open, goes on to the start menu, opens the roulette, spins for
    // free and closes it: {"type":"META","feature":"roulette","action":"spin","prize":{"kind":"GEM","count":50}}
    // (or {"kind":"SKIN","id":ID}); nothing otherwise.
    std::optional<nlohmann::ordered_json> SpinRoulette();

private:
    bool Tap(const engine::SceneObject* object);
    bool TapWhenShown(const char* path);
    engine::SceneObject* CanvasObject(const char* path) const;

    Game& game;
};

}  // namespace blockfall
