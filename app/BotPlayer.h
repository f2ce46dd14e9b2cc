#pragma once
// The built-in player: plays levels through the real input path (a scripted pointer), steering the
// hole along the shortest way that keeps lethal blocks out of its reach to the block, gem or key
// cheapest to reach.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HoleRoutePlanner.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"

namespace engine {
class Button;
}

namespace blockfall {

class CubeController;
class Game;

class BotPlayer {
public:
    static constexpr int LEVEL_FRAME_LIMIT = 60 * 180;      // frames (three minutes) before a level counts as stuck
    static constexpr float LETHAL_MARGIN = 0.9;             // world units kept between the opening and lethal blocks
    static constexpr float CAREFUL_LETHAL_MARGIN = 0.25;    // the margin once every block left is near a red one
    static constexpr int END_SCREEN_FRAME_LIMIT = 60 * 20;  // frames an end screen has to offer its way on
    static constexpr float SHOWN_ALPHA = 0.99f;             // a button this opaque has finished fading in

    struct LevelResult {
        std::string type;  // "COMMON", "BONUS", "CHALLENGE"
        int number = 0;
        int file = 0;
        std::string result;  // "WON", "FAILED", "TIMEOUT", "NOT_BUILT", "STOPPED"
        int frames = 0;
        int blocks = 0;
        int gems = 0;
        bool key = false;
        std::string reason;  // why a level was not won
        nlohmann::ordered_json ToJson() const;
    };

    explicit BotPlayer(Game& game) : game(game) {}

    // When set, the player stops as soon as it answers true ("STOPPED"), leaving the level as it
    // stands; a verdict before it leaves the end screen up, untouched, for whoever watches.
    std::function<bool()> stopWhen;
    // When set, hears one JSON record per meta-game action the player takes (--bot --meta), such
    // as closing the road map: {"type":"META","feature":"roadmap","action":"close","level":N}.
    std::function<void(const nlohmann::ordered_json&)> onMetaAction;
    // Whether the last level's win screen led through the chest room (its offer is then the only way on).
    bool VisitedChestRoom() const { return visitedChestRoom; }

    // Plays the level that is current (waiting for its start-up first) and reports how it went; the
    // next level is started by a soft restart, as the end screens do.
    LevelResult PlayLevel();
    // Opens the challenges menu from the start menu (unless it is up already), starts the first
    // challenge not yet finished (watching its unlock ad where one is needed), plays it and
    // reports the attempt.
    LevelResult PlayChallenge();
    // The meta-game after a won level (--meta): at the next level's start, opens the island when a
    // building is affordable or a prize is ready, builds the cheapest affordable building, collects
    // the ready prizes and goes back. One JSON line per action.
    std::vector<nlohmann::ordered_json> VisitIsland();

private:
    bool WaitForPlayableLevel(int maxFrames);
    // Taps the current level's button on the road map when the map is up; false when it is not.
    bool CloseRoadMap();
    // Taps the end screen's way on (next, decline, no thanks) once it is shown; false if none came.
    bool LeaveEndScreen();
    engine::Button* FindShownButton(const std::vector<std::string>& names);
    // The rating card's close button once it has faded in; null while the card is not up.
    engine::Button* ShownRateOfferCloseButton();
    static bool IsShown(const engine::Button& button);
    void Tap(const engine::Button& button);
    void Steer();
    void CollectField();
    // Where the hole can go for each block left: its own spot, and when `careful`, for a block with
    // a red one too near, a spot beside it away from the red one.
    // Fills `goals`.
    void CollectGoals(bool careful, float reach);
    void Press(engine::Vec2 screen);
    void TapAt(engine::Vec2 screen);

    Game& game;
    bool pressed = false;
    bool visitedChestRoom = false;
    bool pressAgain = false;
    engine::Vec3 finger{0.0f};  // the ground point under the scripted pointer
    HoleRoutePlanner planner;             // this frame's grid of free ground
    std::optional<engine::Vec3> heading;  // the spot the hole was last heading for; none when it had no way
    struct GivenUp {
        engine::Vec3 spot;  // where the hole waited in vain
        int untilFrame = 0;
    };
    std::vector<GivenUp> givenUp;  // spots counted farther for a while
    int waitedFrames = 0;          // at the spot the hole is heading for
    int frame = 0;                 // of steering
    std::vector<engine::Vec3> lethal;   // this frame's lethal blocks on the ground
    std::vector<engine::Vec4> targets;  // this frame's other blocks: ground point, and w = 1 when awake
    // Kept between frames so that steady play allocates nothing.
    std::vector<CubeController*> fieldCubes;
    std::vector<HoleRoutePlanner::Goal> goals;
    HoleRoutePlanner::Route route;
};

}  // namespace blockfall
