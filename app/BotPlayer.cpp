#include "app/BotPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/Game.h"
#include "app/MenuNavigator.h"
#include "app/MetaPlayer.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/features/roadmap/RoadMap.h"
#include "src/core/MessageManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/features/challenges/ChallengesManager.h"
#include "src/features/challenges/ChallengesMenu.h"
#include "src/levels/EnvironmentController.h"
#include "src/progression/LevelManager.h"
#include "src/services/ads/AdManager.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/ui/UiManager.h"
#include "src/ui/settings/RateOffer.h"

namespace blockfall {
namespace {

constexpr float STEP_PER_FRAME = 0.012f;   // fraction of the orthographic size the hole moves per frame (a calm drag)
constexpr float ARRIVED_DISTANCE = 0.15f;  // world units: close enough to a target's spot
// The hole follows the finger a frame or two late: near the spot the player closes only part of
// the gap each frame, or it would overshoot and swing around the spot for good.
constexpr float APPROACH_GAIN = 0.35f;
constexpr size_t LOOKAHEAD_POINTS = 8;     // points of the way ahead the hole may run straight at
constexpr int ESCAPE_DIRECTIONS = 16;      // tried when backing away from a red block
constexpr float AWAKE_EXTRA_COST = 0.5f;   // world units: how much farther a moving block counts
// A block held up where it is (wedged between frozen neighbours) does not fall however long the
// hole waits under it: after a while the player tries the others, whose fall frees it.
constexpr int PATIENCE_FRAMES = 90;
constexpr int GIVEN_UP_FRAMES = 60 * 8;       // how long a spot waited at in vain counts farther
constexpr float GIVEN_UP_EXTRA_COST = 30.0f;  // world units
constexpr float GIVEN_UP_RADIUS = 1.0f;       // world units around the spot
constexpr int OFF_CENTRE_STEPS = 4;        // aim points tried beside a guarded block
constexpr float OFF_CENTRE_MAX = 0.8f;     // of the opening's radius: the block still falls in

float Ground(engine::Vec3 a, engine::Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

nlohmann::ordered_json BotPlayer::LevelResult::ToJson() const {
    nlohmann::ordered_json line;
    line["type"] = type;
    line["number"] = number;
    line["file"] = file;
    line["result"] = result;
    line["frames"] = frames;
    line["blocks"] = blocks;
    line["gems"] = gems;
    line["key"] = key;
    if (!reason.empty()) line["reason"] = reason;
    return line;
}

bool BotPlayer::WaitForPlayableLevel(int maxFrames) {
    auto ready = [] {
        const SceneTransitionManager* transitions = SceneTransitionManager::instance;
        const HoleController* hole = HoleController::instance;
        const EnvironmentController* environment = EnvironmentController::instance;
        return transitions && !transitions->IsTransitioning() && hole && hole->IsStartDelayOver() && environment &&
               !environment->IsBuilding() && GameManager::instance &&
               GameManager::instance->GetState() == GameManager::State::READY_TO_PLAY &&
               // The rating card, up once at a level start, keeps touches from the level.
               !(UiManager::instance && UiManager::instance->IsOnStack(UiManager::instance->Get<RateOffer>())) &&
               !(MessageManager::instance && MessageManager::instance->AskBoolIfAnswered(RoadMap::VISIBLE_QUERY, false)) &&
               // An interstitial between levels covers the game (and takes touches) until it closes.
               !(MessageManager::instance &&
                 MessageManager::instance->AskBoolIfAnswered(AdProviderInterface::FULL_SCREEN_AD_QUERY, false));
    };
    // A level that could not be built is skipped, which ends on the win screen: leave it as a player
    // would, and the level after it comes.
    auto ended = [] {
        const GameManager* manager = GameManager::instance;
        return manager &&
               (manager->GetState() == GameManager::State::WON || manager->GetState() == GameManager::State::FAILED);
    };
    for (int frames = 0; frames < maxFrames && !game.StopRequested(); ++frames) {
        if (ready()) return true;
        const SceneTransitionManager* transitions = SceneTransitionManager::instance;
        if (ended() && transitions && !transitions->IsTransitioning()) LeaveEndScreen();
        // A player in a hurry closes it as soon as it lets them.
        if (engine::Button* close = ShownRateOfferCloseButton()) Tap(*close);
        if (transitions && !transitions->IsTransitioning() && CloseRoadMap()) continue;
        game.RunFrame();
    }
    return ready();
}

bool BotPlayer::IsShown(const engine::Button& button) {
    // Fully faded in and taking clicks: what a player would tap.
    return button.IsActiveAndEnabled() && button.IsInteractable() &&
           engine::CanvasGroup::AlphaAt(button.GetSceneObject()) > SHOWN_ALPHA;
}

engine::Button* BotPlayer::FindShownButton(const std::vector<std::string>& names) {
    for (engine::Button* button : game.GetWorld().FindObjectsOfType<engine::Button>()) {
        const engine::SceneObject& object = button->GetSceneObject();
        if (std::find(names.begin(), names.end(), object.GetName()) == names.end()) continue;
        if (IsShown(*button)) return button;
    }
    return nullptr;
}

engine::Button* BotPlayer::ShownRateOfferCloseButton() {
    UiManager* ui = UiManager::instance;
    RateOffer* card = ui ? ui->Get<RateOffer>() : nullptr;
    if (!card || !ui->IsOnStack(card)) return nullptr;
    engine::SceneObject* close = card->GetSceneObject().Find("Box/CloseButton");
    engine::Button* button = close ? close->GetComponent<engine::Button>() : nullptr;
    return button && IsShown(*button) ? button : nullptr;
}

void BotPlayer::Tap(const engine::Button& button) {
    const engine::RectTransform* rect = button.GetComponent<engine::RectTransform>();
    if (!rect) return;
    const engine::Vec2 centre = rect->GetScreenRect().Center();
    game.GetScriptedInput().PointerDown(centre);
    game.RunFrame();
    game.GetScriptedInput().PointerUp(centre);
    game.RunFrame();
}

bool BotPlayer::LeaveEndScreen() {
    // With three keys the win screen's way on is its chest-room offer ("OpenButton").
    const std::vector<std::string> exits{"NextButton", "DeclineButton", "NoThanksButton", "OpenButton"};
    engine::Button* button = nullptr;
    visitedChestRoom = false;
    if (!game.RunUntil([&] { return (button = FindShownButton(exits)) != nullptr; }, END_SCREEN_FRAME_LIMIT))
        return false;
    if (!button->GetComponent<engine::RectTransform>()) return false;
    const engine::SceneObject* parent = button->GetSceneObject().GetParent();
    const bool chestRoom = button->GetSceneObject().GetName() == "OpenButton" && parent && parent->GetName() == "ChestRoomOffer";
    Tap(*button);
    if (chestRoom) {
        visitedChestRoom = true;
        for (const nlohmann::ordered_json& line : MetaPlayer(game).ChestRoom())
            if (onMetaAction) onMetaAction(line);
    }
    return true;
}

bool BotPlayer::CloseRoadMap() {
    RoadMap* map = RoadMap::instance;
    const LevelManager* levels = LevelManager::instance;
    if (!map || !map->IsShown() || !levels) return false;
    // An interstitial over the map takes the touches until it closes.
    if (MessageManager::instance &&
        MessageManager::instance->AskBoolIfAnswered(AdProviderInterface::FULL_SCREEN_AD_QUERY, false))
        return false;
    const int level = levels->GetCommonLevelNumber();
    const engine::Vec2 point = map->ButtonScreenPoint(level);
    if (point.x < 0.0f) return false;
    engine::ScriptedInput& input = game.GetScriptedInput();
    input.PointerDown(point);
    game.RunFrame();
    input.PointerUp(point);
    game.RunFrame();
    if (map->IsShown()) return false;
    if (onMetaAction)
        onMetaAction(nlohmann::ordered_json{{"type", "META"}, {"feature", "roadmap"}, {"action", "close"}, {"level", level}});
    return true;
}

void BotPlayer::Press(engine::Vec2 screen) {
    engine::ScriptedInput& input = game.GetScriptedInput();
    if (pressed) input.PointerUp(screen);
    input.PointerDown(screen);
    pressed = true;
}

BotPlayer::LevelResult BotPlayer::PlayLevel() {
    LevelResult result;
    const bool ready = WaitForPlayableLevel(60 * 30);
    const LevelManager* levels = LevelManager::instance;
    if (levels) {
        result.type = levels->IsBonusLevel() ? "BONUS" : (levels->isChallengeActivated ? "CHALLENGE" : "COMMON");
        result.number = levels->IsBonusLevel() ? levels->GetBonusLevelNumber() : levels->GetCommonLevelNumber();
        if (levels->isChallengeActivated && ChallengesManager::instance)
            result.number = ChallengesManager::instance->GetActiveChallengeNumber();
        result.file = levels->loadedRetargetedLevelNumber;
    }
    GameManager* gameManager = GameManager::instance;
    if (!ready || !gameManager) {
        result.result = "NOT_BUILT";
        result.reason = "the level did not become playable";
        return result;
    }
    result.blocks = gameManager->totalFirstCubeNum;
    result.gems = gameManager->totalGemNum;
    result.key = gameManager->hasKey;

    const engine::Camera* camera = engine::Camera::Main(game.GetWorld());
    const engine::Vec2 centre = camera ? camera->GetPixelSize() * 0.5f : engine::Vec2(270.0f, 480.0f);
    pressed = false;
    pressAgain = false;
    heading.reset();
    givenUp.clear();
    waitedFrames = 0;
    Press(centre);
    HoleController* hole = HoleController::instance;
    finger = hole ? hole->TouchToWorld(centre) : engine::Vec3(0.0f);

    int frames = 0;
    while (frames < LEVEL_FRAME_LIMIT) {
        const GameManager::State state = gameManager->GetState();
        if (state == GameManager::State::WON || state == GameManager::State::FAILED) break;
        if (stopWhen && stopWhen()) break;
        if (game.StopRequested()) break;
        if (state == GameManager::State::PLAYING) Steer();
        game.RunFrame();
        ++frames;
    }
    if (pressed) game.GetScriptedInput().PointerUp(centre);
    pressed = false;
    result.frames = frames;
    if (stopWhen) {
        const GameManager::State state = gameManager->GetState();
        result.result = state == GameManager::State::WON      ? "WON"
                        : state == GameManager::State::FAILED ? "FAILED"
                        : stopWhen()                          ? "STOPPED"
                                                              : "TIMEOUT";
        return result;
    }
    switch (gameManager->GetState()) {
        case GameManager::State::WON:
            result.result = "WON";
            break;
        case GameManager::State::FAILED:
            result.result = "FAILED";
            result.reason = "a lethal block fell in";
            break;
        default:
            result.result = "TIMEOUT";
            result.reason = std::to_string(gameManager->totalFirstCubeNum - gameManager->destroyedFirstCubeNum) +
                            " blocks and " + std::to_string(gameManager->totalGemNum - gameManager->collectedGemNum) +
                            " gems left unreachable";
            for (CubeController* cube : game.GetWorld().FindObjectsOfType<CubeController>()) {
                if (cube->GetCubeType() == CubeType::LETHAL || cube->IsDestroyed()) continue;
                const engine::Vec3 p = cube->GetTransform().GetPosition();
                char where[96];
                std::snprintf(where, sizeof where, " (%.1f, %.1f, %.1f%s%s)", p.x, p.y, p.z,
                              cube->IsAwoken() ? " awake" : "", cube->IsBeyondHoleReach() ? ", over the walls" : "");
                result.reason += where;
            }
            if (hole) {
                const engine::Vec3 at = hole->GetTransform().GetPosition();
                char last[128];
                if (heading)
                    std::snprintf(last, sizeof last, "; the hole at (%.1f, %.1f) was heading for (%.1f, %.1f)", at.x, at.z,
                                  heading->x, heading->z);
                else
                    std::snprintf(last, sizeof last, "; the hole at (%.1f, %.1f) had no safe way to any of them", at.x, at.z);
                result.reason += last;
            }
            break;
    }
    // After a verdict the player leaves the end screen by its own button; a level that timed out has
    // no end screen, and an end screen that offers no way on in time is reported.
    if (result.result != "TIMEOUT" && !LeaveEndScreen()) {
        result.reason +=
            result.reason.empty() ? "the end screen offered no way on" : "; the end screen offered no way on";
        if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
    } else if (result.result == "TIMEOUT" && SceneTransitionManager::instance) {
        SceneTransitionManager::instance->RestartGameScene();
    }
    // Wait for the restart so the next level begins fresh.
    game.RunUntil(
        [] { return SceneTransitionManager::instance && SceneTransitionManager::instance->IsTransitioning(); }, 60 * 5);
    return result;
}

BotPlayer::LevelResult BotPlayer::PlayChallenge() {
    LevelResult failed;
    failed.type = "CHALLENGE";
    failed.result = "NOT_BUILT";
    MenuNavigator menus(game);
    auto give = [&](std::string reason) {
        failed.reason = std::move(reason);
        return failed;
    };
    const ChallengesManager* challenges = ChallengesManager::instance;
    if (!challenges) return give("the game has no challenges");
    const std::string list = std::string(UiManager::CHALLENGES_MENU) + "/ScrollRect/ListParent/Challenges/";
    const std::string box = std::string(UiManager::CHALLENGES_MENU) + "/" + ChallengesMenu::BOX;
    const std::string videoBox = std::string(UiManager::CHALLENGES_MENU) + "/" + ChallengesMenu::VIDEO_BOX;
    // After a challenge ends the menu comes back by itself; otherwise the start menu's button opens it.
    if (!game.RunUntil([&] { return WaitForPlayableLevel(1) && menus.FindShown(UiManager::CHALLENGES_MENU); }, 60 * 5)) {
        std::string error;
        if (!menus.OpenFromStartMenu("challenges", error)) return give(error);
    }
    int index = 0;
    while (index < challenges->GetChallengeCount() && challenges->IsChallengeFinished(index)) ++index;
    if (index >= challenges->GetChallengeCount()) return give("every challenge is finished");
    failed.number = index + 1;
    if (challenges->IsLocked(index)) return give("the next challenge to play is locked");
    const ChallengesMenu* menu = ChallengesMenu::instance;
    const bool boxUp = menu && menu->IsChallengeBoxShown() && menu->GetShownIndex() == index;
    if (!boxUp) {
        if (!menus.TapWhenShown(list + "Challenge" + std::to_string(index + 1) + "/Button"))
            return give("the challenge's button did not come up");
        if (menus.FindShown(videoBox)) {
            // The unlock ad plays full screen and closes by itself; the challenge box follows. A
            // player whose ad is not ready yet waits a moment rather than hearing "try later".
            if (AdManager::AreAdsEnabled())
                game.RunUntil([] { return AdManager::instance && AdManager::instance->IsRewardedAdReady(); }, 60 * 30);
            if (!menus.TapWhenShown(videoBox + "/Box/Buttons/Start")) return give("the video box's button did not come up");
            if (!game.RunUntil([&] { return menus.FindShown(box) != nullptr; }, 60 * 60))
                return give("the unlock ad did not open the challenge");
        }
    }
    if (!menus.TapWhenShown(box + "/Box/Buttons/Start")) return give("the challenge box's start button did not come up");
    if (!game.RunUntil([] { return SceneTransitionManager::instance && SceneTransitionManager::instance->IsTransitioning(); },
                       60))
        return give("starting the challenge restarted nothing");
    return PlayLevel();
}

void BotPlayer::CollectField() {
    // The level's own list of its blocks, gems and key; the safety tests below then only look at
    // the lethal blocks.
    lethal.clear();
    targets.clear();
    if (EnvironmentController* environment = EnvironmentController::instance)
        environment->CollectLiveCubes(fieldCubes);
    else
        fieldCubes = game.GetWorld().FindObjectsOfType<CubeController>();
    for (CubeController* cube : fieldCubes) {
        if (cube->IsDestroyed()) continue;
        const engine::Vec3 p = cube->GetTransform().GetPosition();
        if (p.y < -0.5f) continue;  // already below the ground
        if (cube->GetCubeType() == CubeType::LETHAL)
            lethal.push_back(p);
        else
            targets.push_back({p.x, 0.0f, p.z, cube->IsAwoken() ? 1.0f : 0.0f});
    }
}

void BotPlayer::CollectGoals(bool careful, float reach) {
    goals.clear();
    for (const engine::Vec4& target : targets) {
        // A block already moving is left a moment to settle.
        HoleRoutePlanner::Goal goal{engine::Vec3(target.x, 0.0f, target.z), target.w * AWAKE_EXTRA_COST};
        for (const GivenUp& spot : givenUp)
            if (Ground(spot.spot, goal.spot) < GIVEN_UP_RADIUS) goal.extraCost += GIVEN_UP_EXTRA_COST;
        if (careful && !planner.IsFree(goal.spot)) {
            // Under the block's far side from its nearest red neighbour: the opening's edge is
            // enough to take the block, and the red one stays out.
            const engine::Vec3* nearest = nullptr;
            for (const engine::Vec3& red : lethal)
                if (!nearest || Ground(red, goal.spot) < Ground(*nearest, goal.spot)) nearest = &red;
            engine::Vec3 away = nearest ? goal.spot - *nearest : engine::Vec3(0.0f);
            away.y = 0.0f;
            if (glm::length(away) < 1e-4f) continue;
            away = glm::normalize(away);
            for (int step = 1; step <= OFF_CENTRE_STEPS; ++step) {
                const engine::Vec3 candidate = goal.spot + away * (reach * OFF_CENTRE_MAX * step / OFF_CENTRE_STEPS);
                if (planner.IsFree(candidate)) {
                    goal.spot = candidate;
                    break;
                }
            }
        }
        goals.push_back(goal);
    }
}

void BotPlayer::Steer() {
    HoleController* hole = HoleController::instance;
    const engine::Camera* camera = engine::Camera::Main(game.GetWorld());
    if (!hole || !camera) return;
    if (pressAgain) {
        pressAgain = false;
        Press(camera->GetPixelSize() * 0.5f);
        return;
    }
    ++frame;
    std::erase_if(givenUp, [this](const GivenUp& spot) { return spot.untilFrame <= frame; });
    engine::Vec3 holePosition = hole->GetTransform().GetPosition();
    holePosition.y = 0.0f;
    const float reach = hole->GetHoleRadius();
    CollectField();
    HoleRoutePlanner::Field field{hole->GetCentreLimitRadius(), hole->GetCentreLimitHalfWidth(),
                                  reach + LETHAL_MARGIN};
    planner.Build(field, lethal);
    CollectGoals(false, reach);
    bool found = planner.Search(holePosition, goals, route);
    if (!found) {
        // Every block left has a red one near it, or the way is walled: a careful player goes
        // closer, keeping only the opening itself clear of red.
        field.clearance = reach + CAREFUL_LETHAL_MARGIN;
        planner.Build(field, lethal);
        CollectGoals(true, reach);
        found = planner.Search(holePosition, goals, route);
    }
    heading.reset();
    if (found) heading = route.points.back();
    const float step = STEP_PER_FRAME * camera->orthographicSize;
    engine::Vec3 move(0.0f);
    if (found) {
        // Straight at the farthest point of the way a few steps ahead that the hole can run to
        // without leaving free ground.
        engine::Vec3 aim = route.points.back();
        const size_t ahead = std::min(route.points.size() - 1, LOOKAHEAD_POINTS);
        for (size_t i = ahead; i >= 1; --i)
            if (i == 1 || planner.IsClearRun(holePosition, route.points[i])) {
                aim = route.points[i];
                break;
            }
        engine::Vec3 wanted = aim - holePosition;
        wanted.y = 0.0f;
        const float distance = glm::length(wanted);
        if (distance < ARRIVED_DISTANCE) {
            if (++waitedFrames > PATIENCE_FRAMES) {
                givenUp.push_back({aim, frame + GIVEN_UP_FRAMES});
                waitedFrames = 0;
            }
            return;
        }
        waitedFrames = 0;
        move = wanted / distance * std::min(distance * APPROACH_GAIN, step);
    } else if (!planner.IsFree(holePosition) && !lethal.empty()) {
        // The hole stands too near a red block (one rolled up to it): back away, in the direction
        // (as the hole's drag is clamped to the playground) that leaves the nearest red one farthest.
        auto nearestRed = [&](engine::Vec3 p) {
            float nearest = std::numeric_limits<float>::max();
            for (const engine::Vec3& red : lethal) nearest = std::min(nearest, Ground(red, p));
            return nearest;
        };
        float best = nearestRed(holePosition);
        for (int i = 0; i < ESCAPE_DIRECTIONS; ++i) {
            const float angle = glm::two_pi<float>() * static_cast<float>(i) / ESCAPE_DIRECTIONS;
            const engine::Vec3 candidate =
                planner.Clamp(holePosition + engine::Vec3(std::cos(angle), 0.0f, std::sin(angle)) * step);
            if (const float clearance = nearestRed(candidate); clearance > best) {
                best = clearance;
                move = candidate - holePosition;
            }
        }
        if (glm::length(move) < 1e-4f) return;
    } else {
        return;  // nothing reachable safely: wait, blocks may still be settling
    }
    // The hole moves DRAG_FACTOR times the finger's ground movement.
    finger += move / HoleController::DRAG_FACTOR;
    engine::Vec3 screen = camera->WorldToScreenPoint(finger);
    const engine::Vec2 size = camera->GetPixelSize();
    if (screen.x < 0 || screen.y < 0 || screen.x > size.x || screen.y > size.y) {
        // Lift the finger now and put it down in the middle next frame: a new drag starts without a jump.
        const engine::Vec2 centre = size * 0.5f;
        game.GetScriptedInput().PointerUp({screen.x, screen.y});
        pressed = false;
        pressAgain = true;
        finger = hole->TouchToWorld(centre);
        return;
    }
    game.GetScriptedInput().PointerMove({screen.x, screen.y});
}

}  // namespace blockfall
