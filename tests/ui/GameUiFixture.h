#pragma once
// The assembled game run headless with the game canvas built as the game builds it: the HUD, the
// menus, the end screens and the overlays in their drawing order. Started up to the first level,
// with helpers to tap screen objects through the real pointer path and to restart the level.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/Scenes.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "src/core/SceneTransitionManager.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/EnvironmentController.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/ui/CommonUi.h"
#include "src/ui/UiManager.h"
#include "tests/app/HeadlessGameTest.h"

namespace menustest {

using namespace blockfall;

class GameUiFixture : public testsupport::HeadlessGameTest {
protected:
    // The common screens' configuration for the next StartGame (the shipped one when unset).
    std::optional<CommonUiConfig> uiConfig;
    // Runs once the game is made, before its first frame (the application's switches are set by then).
    std::function<void()> beforeFirstFrame;
    // The rating card comes up at a level start from level 4 on; unless a test wants it, the player
    // has already answered it before the first level.
    bool rateOfferDue = false;

    // Starts the game up to its first level; `options` may ask for a screenshot.
    void StartGame(CommandLine options = {}) {
        ASSERT_NO_FATAL_FAILURE(Launch(options));
        if (beforeFirstFrame) beforeFirstFrame();
        const std::optional<CommonUiConfig> config = uiConfig;
        if (config)
            game->GetWorld().RegisterScene(SceneTransitionManager::GAME_SCENE_NAME, [config](engine::Scene& scene) {
                BuildGameScene(scene);
                for (engine::SceneObject* root : scene.GetRootObjects())
                    if (root->GetName() == "UiManager") root->GetComponent<CommonUi>()->config = *config;
            });
        ASSERT_TRUE(game->RunUntil(LevelReady, 900));
        ASSERT_NE(UiManager::instance, nullptr);
        if (!rateOfferDue && OfferManager::instance) OfferManager::instance->OnRateOfferDeclined();
        trace.str("");
    }

    // The next level through a soft restart, as the end screens start it.
    void RestartLevel() {
        SceneTransitionManager::instance->RestartGameScene();
        ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 10));
        ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    }
    // Plays `level` next: the progression's counter is set and the level restarted.
    void PlayCommonLevel(int level) {
        LevelManager::instance->commonLevelNumber = level;
        RestartLevel();
    }

    UiManager& Ui() { return *UiManager::instance; }
    GameManager::State LevelState() { return GameManager::instance->GetState(); }
    engine::SceneObject& CanvasObject() { return Ui().GetCanvas()->GetSceneObject(); }
    engine::SceneObject& Object(const std::string& path) {
        engine::SceneObject* object = CanvasObject().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    float RealNow() { return static_cast<float>(game->GetWorld().GetTime().realtimeSinceStartup); }
    void RunSeconds(float seconds) { game->RunFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    // Lets a screen's appear animation end (its buttons grow from nothing), so taps land on them.
    void Settle() { RunSeconds(0.8f); }

    engine::Vec2 ScreenCentre() { return game->GetWorld().GetExtension<engine::UiSystem>().GetScreenSize() * 0.5f; }
    // A press and a release on the middle of an object's rectangle, one frame each.
    void Tap(const engine::SceneObject& object) {
        const auto* rect = object.GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr) << object.GetName();
        TapAt(rect->GetScreenRect().Center());
    }
    void TapAt(engine::Vec2 point) {
        game->GetScriptedInput().PointerDown(point);
        game->RunFrame();
        game->GetScriptedInput().PointerUp(point);
        game->RunFrame();
    }
    // The first touch of a level, on the middle of the screen, once the hole takes touches.
    void TouchLevel() {
        ASSERT_TRUE(game->RunUntil([] { return HoleController::instance->IsStartDelayOver(); }, 120));
        TapAt(ScreenCentre());
    }
    void PressBack() {
        game->GetScriptedInput().KeyDown(engine::BACK_KEY);
        game->RunFrame();
        game->GetScriptedInput().KeyUp(engine::BACK_KEY);
        game->RunFrame();
    }

    int CountEvents(const std::string& event) {
        int n = 0;
        std::istringstream lines(trace.str());
        for (std::string line; std::getline(lines, line);) n += nlohmann::json::parse(line)["event"] == event;
        return n;
    }
    // Names of the elements on the UI manager's stack, bottom to top.
    std::vector<std::string> StackNames() {
        std::vector<std::string> names;
        for (const UiElement* element : Ui().GetStack()) names.push_back(element->GetSceneObject().GetName());
        return names;
    }
};

}  // namespace menustest
