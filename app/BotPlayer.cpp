#include "app/BotPlayer.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/Game.h"
#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/core/MessageManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/EnvironmentController.h"
#include "src/progression/LevelManager.h"
#include "src/services/ads/AdProviderInterface.h"

namespace blockfall {
namespace {

constexpr float STEP_PER_FRAME = 0.012f;  // fraction of the orthographic size the hole moves per frame (a calm drag)
constexpr float ARRIVED_DISTANCE = 0.15f;  // world units: close enough to a target's spot
constexpr int DIRECTIONS = 16;             // detours tried around a blocked straight line
constexpr int OFF_CENTRE_STEPS = 4;         // aim points tried beside a guarded block
constexpr float OFF_CENTRE_MAX = 0.8f;      // of the opening's radius: the block still falls in

float Ground(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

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
               // An interstitial between levels covers the game (and takes touches) until it closes.
               !(MessageManager::instance && MessageManager::instance->AskBoolIfAnswered(
                                                 AdProviderInterface::FULL_SCREEN_AD_QUERY, false));
    };
    // A level that could not be built is skipped, which ends on the win screen: leave it as a player
    // would, and the level after it comes.
    auto ended = [] {
        const GameManager* manager = GameManager::instance;
        return manager && (manager->GetState() == GameManager::State::WON ||
                           manager->GetState() == GameManager::State::FAILED);
    };
    for (int frames = 0; frames < maxFrames; ++frames) {
        if (ready()) return true;
        const SceneTransitionManager* transitions = SceneTransitionManager::instance;
        if (ended() && transitions && !transitions->IsTransitioning()) LeaveEndScreen();
        game.RunFrame();
    }
    return ready();
}

engine::Button* BotPlayer::FindShownButton(const std::vector<std::string>& names) {
    for (engine::Button* button : game.GetWorld().FindObjectsOfType<engine::Button>()) {
        const engine::SceneObject& object = button->GetSceneObject();
        if (std::find(names.begin(), names.end(), object.GetName()) == names.end()) continue;
        // Fully faded in and taking clicks: what a player would tap.
        if (button->IsActiveAndEnabled() && button->IsInteractable() &&
            engine::CanvasGroup::AlphaAt(object) > SHOWN_ALPHA)
            return button;
    }
    return nullptr;
}

bool BotPlayer::LeaveEndScreen() {
    const std::vector<std::string> exits{"NextButton", "DeclineButton", "NoThanksButton"};
    engine::Button* button = nullptr;
    if (!game.RunUntil([&] { return (button = FindShownButton(exits)) != nullptr; }, END_SCREEN_FRAME_LIMIT))
        return false;
    const engine::RectTransform* rect = button->GetComponent<engine::RectTransform>();
    if (!rect) return false;
    const engine::Vec2 centre = rect->GetScreenRect().Center();
    game.GetScriptedInput().PointerDown(centre);
    game.RunFrame();
    game.GetScriptedInput().PointerUp(centre);
    game.RunFrame();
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
    Press(centre);
    HoleController* hole = HoleController::instance;
    finger = hole ? hole->TouchToWorld(centre) : engine::Vec3(0.0f);

    int frames = 0;
    while (frames < LEVEL_FRAME_LIMIT) {
        const GameManager::State state = gameManager->GetState();
        if (state == GameManager::State::WON || state == GameManager::State::FAILED) break;
        if (state == GameManager::State::PLAYING) Steer();
        game.RunFrame();
        ++frames;
    }
    if (pressed) game.GetScriptedInput().PointerUp(centre);
    pressed = false;
    result.frames = frames;
    switch (gameManager->GetState()) {
        case GameManager::State::WON: result.result = "WON"; break;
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
                // Beyond the hole's reach: outside the ring, or past the side walls' band.
                const bool outside = hole && (std::hypot(p.x, p.z) > hole->GetPlaygroundRadius() + hole->GetHoleRadius() ||
                                              std::abs(p.x) > hole->GetHalfPlaygroundHorizontalSize() + hole->GetHoleRadius());
                std::snprintf(where, sizeof where, " (%.1f, %.1f, %.1f%s%s)", p.x, p.y, p.z, cube->IsAwoken() ? " awake" : "",
                              outside ? ", out of the hole's reach" : "");
                result.reason += where;
            }
            break;
    }
    // After a verdict the player leaves the end screen by its own button; a level that timed out has
    // no end screen, and an end screen that offers no way on in time is reported.
    if (result.result != "TIMEOUT" && !LeaveEndScreen()) {
        result.reason += result.reason.empty() ? "the end screen offered no way on" : "; the end screen offered no way on";
        if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
    } else if (result.result == "TIMEOUT" && SceneTransitionManager::instance) {
        SceneTransitionManager::instance->RestartGameScene();
    }
    // Wait for the restart so the next level begins fresh.
    game.RunUntil([] { return SceneTransitionManager::instance && SceneTransitionManager::instance->IsTransitioning(); },
                  60 * 5);
    return result;
}

void BotPlayer::CollectField() {
    // One walk over the level per frame; the safety tests below then only look at the lethal blocks.
    lethal.clear();
    targets.clear();
    for (CubeController* cube : game.GetWorld().FindObjectsOfType<CubeController>()) {
        if (cube->IsDestroyed()) continue;
        const engine::Vec3 p = cube->GetTransform().GetPosition();
        if (p.y < -0.5f) continue;  // already below the ground
        if (cube->GetCubeType() == CubeType::LETHAL)
            lethal.push_back(p);
        else
            targets.push_back({p.x, 0.0f, p.z, cube->IsAwoken() ? 1.0f : 0.0f});
    }
}

bool BotPlayer::IsSafe(engine::Vec3 position, float reach) const {
    for (const engine::Vec3& p : lethal)
        if (Ground(p, position) < reach + lethalMargin) return false;
    return true;
}

std::optional<engine::Vec3> BotPlayer::ChooseTarget(engine::Vec3 hole, float reach, bool offCentre) const {
    std::optional<engine::Vec3> best;
    float bestScore = std::numeric_limits<float>::max();
    for (const engine::Vec4& target : targets) {
        engine::Vec3 p(target);
        // Nearest first; a block already moving is left a moment to settle.
        const float score = Ground(p, hole) + target.w * 0.5f;
        if (score >= bestScore) continue;
        if (!IsSafe(p, reach)) {
            if (!offCentre) continue;
            // Under the block's far side from its nearest red neighbour: the opening's edge is
            // enough to take the block, and the red one stays out.
            const engine::Vec3* nearest = nullptr;
            for (const engine::Vec3& red : lethal)
                if (!nearest || Ground(red, p) < Ground(*nearest, p)) nearest = &red;
            engine::Vec3 away = nearest ? p - *nearest : engine::Vec3(0.0f);
            away.y = 0.0f;
            if (glm::length(away) < 1e-4f) continue;
            away = glm::normalize(away);
            bool found = false;
            for (int step = 1; step <= OFF_CENTRE_STEPS && !found; ++step) {
                const engine::Vec3 candidate = p + away * (reach * OFF_CENTRE_MAX * step / OFF_CENTRE_STEPS);
                if (IsSafe(candidate, reach)) {
                    p = candidate;
                    found = true;
                }
            }
            if (!found) continue;
        }
        bestScore = score;
        best = p;
    }
    return best;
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
    const engine::Vec3 holePosition = hole->GetTransform().GetPosition();
    const float reach = hole->GetHoleRadius();
    CollectField();
    lethalMargin = LETHAL_MARGIN;
    std::optional<engine::Vec3> target = ChooseTarget(holePosition, reach);
    if (!target) {
        // Every block left has a red one near it: a careful player goes closer, keeping only the
        // opening itself clear of red.
        lethalMargin = CAREFUL_LETHAL_MARGIN;
        target = ChooseTarget(holePosition, reach, true);
    }
    if (!target) return;  // nothing reachable safely: wait, blocks may still be settling
    engine::Vec3 wanted = *target - holePosition;
    wanted.y = 0.0f;
    const float distance = glm::length(wanted);
    if (distance < ARRIVED_DISTANCE) return;
    const float step = std::min(distance, STEP_PER_FRAME * camera->orthographicSize);
    engine::Vec3 move = wanted / distance * step;
    // Around lethal blocks: the first safe direction nearest the straight line.
    if (!IsSafe(holePosition + move, reach)) {
        bool found = false;
        for (int i = 1; i <= DIRECTIONS / 2 && !found; ++i)
            for (int side : {1, -1}) {
                const float angle = side * glm::pi<float>() * static_cast<float>(i) / (DIRECTIONS / 2);
                const engine::Vec3 turned(move.x * std::cos(angle) - move.z * std::sin(angle), 0.0f,
                                          move.x * std::sin(angle) + move.z * std::cos(angle));
                if (IsSafe(holePosition + turned, reach)) {
                    move = turned;
                    found = true;
                    break;
                }
            }
        if (!found) return;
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
