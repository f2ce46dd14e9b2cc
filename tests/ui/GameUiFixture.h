#pragma once
// The assembled game run headless with the game canvas built as the game builds it: the HUD, the
// menus, the end screens and the overlays in their drawing order. Started up to the first level,
// with helpers to tap screen objects through the real pointer path, to play a level as a player
// does (the built-in player, or a drag of the hole onto a red block), to restart the level, and
// to draw the screen offscreen and read what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BotPlayer.h"
#include "app/Game.h"
#include "app/Scenes.h"
#include "engine/scene/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "src/core/MessageManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/features/roadmap/RoadMap.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/EnvironmentController.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/ui/CommonUi.h"
#include "src/ui/UiManager.h"
#include "src/ui/settings/RateOffer.h"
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
        if (!rateOfferDue && OfferManager::instance) {
            OfferManager::instance->OnRateOfferDeclined();
            // A card that came up before the answer goes too.
            if (RateOffer* card = UiManager::instance->Get<RateOffer>(); card && UiManager::instance->IsOnStack(card))
                UiManager::instance->Hide(card);
        }
        trace.str("");
    }

    // The next level through a soft restart, as the end screens start it.
    void RestartLevel() {
        SceneTransitionManager::instance->RestartGameScene();
        ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 10));
        ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    }
    // Plays `level` next: the progression's counter is set and the level restarted; a road map
    // before it is tapped away as a player does, unless `closeRoadMap` is off.
    void PlayCommonLevel(int level) {
        LevelManager::instance->commonLevelNumber = level;
        RestartLevel();
        if (closeRoadMap && RoadMap::instance && RoadMap::instance->IsShown()) {
            WaitForInterstitialToClose();
            const engine::Vec2 button = RoadMap::instance->ButtonScreenPoint(level);
            ASSERT_GE(button.x, 0.0f) << "the road map shows the button of level " << level;
            TapAt(button);
            ASSERT_FALSE(RoadMap::instance->IsShown()) << "a tap on its button closes the road map";
        }
    }
    bool closeRoadMap = true;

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
    // An interstitial between levels covers the game and takes touches until it closes.
    static bool InterstitialShowing() {
        return MessageManager::instance &&
               MessageManager::instance->AskBoolIfAnswered(AdProviderInterface::FULL_SCREEN_AD_QUERY, false);
    }
    void WaitForInterstitialToClose() {
        ASSERT_TRUE(game->RunUntil([] { return !InterstitialShowing(); }, 60 * 30)) << "the interstitial never closed";
    }
    // Whether the object is up, fully faded in and grown to its size, as a player sees it.
    static bool FullyShown(const engine::SceneObject& object) {
        return object.IsActiveInHierarchy() && engine::CanvasGroup::AlphaAt(object) > BotPlayer::SHOWN_ALPHA &&
               std::abs(object.GetTransform().GetLocalScale().x - 1.0f) < 0.01f;
    }
    // The built-in player plays the level through the scripted pointer until the verdict, or until
    // `stop` answers true; the end screen is left up.
    std::string PlayWithBot(std::function<bool()> stop = [] { return false; }) {
        BotPlayer bot(*game);
        bot.stopWhen = std::move(stop);
        return bot.PlayLevel().result;
    }
    // Drags the hole, as a finger does, onto the level's first red block until the level fails.
    void DragHoleIntoRedBlock() {
        ASSERT_TRUE(game->RunUntil([] { return HoleController::instance->IsStartDelayOver(); }, 120));
        const CubeController* red = nullptr;
        for (const CubeController* cube : game->GetWorld().FindObjectsOfType<CubeController>())
            if (cube->GetCubeType() == CubeType::LETHAL && !cube->IsDestroyed()) red = cube;
        ASSERT_NE(red, nullptr) << "a level with a red block";
        const engine::Camera& camera = *engine::Camera::Main(game->GetWorld());
        HoleController& hole = *HoleController::instance;
        engine::Vec2 finger = ScreenCentre();
        engine::Vec3 fingerOnGround = hole.TouchToWorld(finger);
        game->GetScriptedInput().PointerDown(finger);
        game->RunFrame();
        for (int frame = 0; frame < 60 * 20 && LevelState() != GameManager::State::FAILED; ++frame) {
            engine::Vec3 towards = red->GetTransform().GetPosition() - hole.GetTransform().GetPosition();
            towards.y = 0.0f;
            const float distance = glm::length(towards);
            // The hole moves DRAG_FACTOR times the finger's ground movement: a calm step a frame.
            if (distance > 0.05f) fingerOnGround += towards / distance * std::min(distance, 0.15f) / HoleController::DRAG_FACTOR;
            const engine::Vec3 screen = camera.WorldToScreenPoint(fingerOnGround);
            finger = engine::Vec2(screen.x, screen.y);
            game->GetScriptedInput().PointerMove(finger);
            game->RunFrame();
        }
        game->GetScriptedInput().PointerUp(finger);
        game->RunFrame();
        ASSERT_TRUE(game->RunUntil([this] { return LevelState() == GameManager::State::FAILED; }, 120)) << "no fail";
    }

    // ---- what is drawn ----
    // The game must have been started with a screenshot file, so that it draws offscreen.
    static std::filesystem::path PictureFolder() {
        return std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output" / "screens";
    }
    // Draws the next frame, keeps it for the colour queries and writes it to `name` under the folder.
    void Snapshot(const std::string& name) {
        auto* renderer = game->GetWorld().FindExtension<engine::RenderSystem>();
        if (!renderer) GTEST_SKIP() << "no offscreen renderer on this machine";
        renderer->SetEnabled(true);
        game->RunFrame();
        std::filesystem::create_directories(PictureFolder());
        EXPECT_TRUE(renderer->SaveScreenshot(PictureFolder() / name)) << name;
        ASSERT_TRUE(renderer->ReadLastFrame(frame, frameWidth, frameHeight));
        renderer->SetEnabled(false);
    }
    // The colour drawn at a screen point (pixels, origin bottom left), in 0..255.
    engine::Vec3 ColourAt(engine::Vec2 point) const {
        const int x = std::clamp(static_cast<int>(point.x), 0, frameWidth - 1);
        const int y = std::clamp(frameHeight - 1 - static_cast<int>(point.y), 0, frameHeight - 1);
        const uint8_t* p = frame.data() + (static_cast<size_t>(y) * frameWidth + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // The colour inside an object's rectangle, `fx` of its width in from its left edge (clear of
    // centred texts and icons), halfway up.
    engine::Vec3 ColourInside(const engine::SceneObject& object, float fx = 0.12f) const {
        const engine::Rect rect = object.GetComponent<engine::RectTransform>()->GetScreenRect();
        return ColourAt({rect.min.x + fx * rect.Size().x, rect.Center().y});
    }
    engine::Vec3 ColourInside(const std::string& path, float fx = 0.12f) { return ColourInside(Object(path), fx); }
    // How many pixels inside the object's rectangle pass `test`.
    int CountPixelsInside(const std::string& path, const std::function<bool(engine::Vec3)>& test) {
        const engine::Rect rect = Object(path).GetComponent<engine::RectTransform>()->GetScreenRect();
        int n = 0;
        for (float y = rect.min.y; y < rect.max.y; y += 1.0f)
            for (float x = rect.min.x; x < rect.max.x; x += 1.0f) n += test(ColourAt({x, y}));
        return n;
    }
    static bool IsBlue(engine::Vec3 c) { return c.b > c.r + 60.0f; }
    static bool IsRed(engine::Vec3 c) { return c.r > c.g + 60.0f && c.r > c.b + 60.0f; }
    static bool IsDark(engine::Vec3 c) { return c.r + c.g + c.b < 3.0f * 90.0f; }
    static bool IsBlack(engine::Vec3 c) { return c.r + c.g + c.b < 10.0f; }
    static bool IsNear(engine::Vec3 c, engine::Vec3 expected, float tolerance = 12.0f) {
        return glm::all(glm::lessThanEqual(glm::abs(c - expected), engine::Vec3(tolerance)));
    }

    std::vector<uint8_t> frame;
    int frameWidth = 0, frameHeight = 0;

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
