#pragma once
// Reaches screens as a player does, by tapping their buttons through the scripted pointer: the
// start menu's button of a feature screen (--open, the built-in player) and the buttons of menus.
#include <string>

#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class Game;

class MenuNavigator {
public:
    static constexpr int SHOW_FRAME_LIMIT = 60 * 10;  // frames a button has to become tappable

    explicit MenuNavigator(Game& game) : game(game) {}

    // Waits for the start menu, then taps its button of `screen` ("challenges") and waits for that
    // screen to be up. False with `error` when the button is missing, locked or opened nothing.
    bool OpenFromStartMenu(const std::string& screen, std::string& error);
    // "chestroom": with three keys, opens the chest room as the win screen's offer does once the
    // level is up; false with `error` (naming the keys held) otherwise.
    bool OpenChestRoom(std::string& error);
    // Waits until the object at `path` under the game canvas can be tapped (shown, opaque, grown to
    // its size, interactable), then taps its middle. False when it did not become tappable in time.
    bool TapWhenShown(const std::string& path, int maxFrames = SHOW_FRAME_LIMIT);
    // The object at `path` under the game canvas, when it is active in the hierarchy.
    engine::SceneObject* FindShown(const std::string& path) const;
    static bool IsTappable(const engine::SceneObject& object);
    void Tap(const engine::SceneObject& object);

private:
    static constexpr const char* RATE_OFFER_OBJECT = "RateOffer";  // the rating card under the canvas
    bool RatingCardUp() const;
    // Taps the road map away when it is up.
    void CloseRoadMap();
    void TapAt(engine::Vec2 point);
    // Taps the rating card's close button once it has come up.
    void CloseRatingCard();

    Game& game;
};

}  // namespace blockfall
