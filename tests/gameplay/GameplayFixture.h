#pragma once
// The assembled game run headless, started up to the first level, with helpers to script one level:
// touch and release, soft restarts, blocks taken from the level pool, an empty field with the hole
// at a known place and size, and the raised events read back from the trace.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "src/core/EventManager.h"
#include "src/core/LevelPool.h"
#include "src/core/SceneTransitionManager.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/EnvironmentController.h"
#include "tests/app/HeadlessGameTest.h"

namespace gameplaytest {

using namespace blockfall;
using engine::Vec3;

// A playground 15 units wide: the hole's scale is then 0.75, which the field tests' distances assume.
constexpr float FIELD_WIDTH = 15.0f;

class GameFixture : public testsupport::HeadlessGameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(game->RunUntil(LevelReady, 900));
        trace.str("");
    }

    GameManager& Manager() { return *GameManager::instance; }
    HoleController& Hole() { return *HoleController::instance; }
    EventManager& Bus() { return *EventManager::instance; }
    engine::Camera& MainCamera() { return *engine::Camera::Main(game->GetWorld()); }
    engine::Vec2 ScreenCentre() { return MainCamera().GetPixelSize() * 0.5f; }
    float UnscaledNow() { return game->GetWorld().GetTime().unscaledTime; }

    // Puts a finger down on the middle of the screen and keeps it there.
    void Touch() {
        game->GetScriptedInput().PointerDown(ScreenCentre());
        fingerDown = true;
        game->RunFrame();
    }
    void Release() {
        game->GetScriptedInput().PointerUp(ScreenCentre());
        fingerDown = false;
        game->RunFrame();
    }
    void StartPlaying() {
        game->RunUntil([] { return HoleController::instance->IsStartDelayOver(); }, 120);
        Touch();
        ASSERT_NE(Manager().GetState(), GameManager::State::READY_TO_PLAY);
    }
    // The next level, through a soft restart as the end screens start it.
    void RestartLevel() {
        if (fingerDown) Release();
        SceneTransitionManager::instance->RestartGameScene();
        ASSERT_TRUE(game->RunUntil(LevelReady, 600));
        ASSERT_EQ(Manager().GetState(), GameManager::State::READY_TO_PLAY);
    }
    // Runs frames until the level has a verdict; false when none came.
    bool RunUntilVerdict(int maxFrames = 120) {
        return game->RunUntil(
            [this] {
                return Manager().GetState() == GameManager::State::WON ||
                       Manager().GetState() == GameManager::State::FAILED;
            },
            maxFrames);
    }
    // One frame with exactly one physics step.
    void Step() { game->RunFrame(engine::Time::FIXED_DELTA_TIME); }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) Step();
    }

    // A block of the given type, taken from the level pool, as the level reader makes them.
    CubeController& Block(CubeType type) {
        engine::SceneObject* object = LevelPool::instance->GetCube(nullptr);
        auto* cube = object->GetComponent<CubeController>();
        cube->OverrideType(type);
        return *cube;
    }
    CubeController& Gem() { return *LevelPool::instance->GetGem(nullptr)->GetComponent<CubeController>(); }
    CubeController& Key() { return *LevelPool::instance->GetKey(nullptr)->GetComponent<CubeController>(); }

    // Hides the built level, fits the hole to a playground FIELD_WIDTH wide and puts it at the
    // origin, so a test can lay out its own objects around it.
    void ClearField() {
        EnvironmentController& environment = *EnvironmentController::instance;
        if (engine::SceneObject* level = environment.GetCurrentLevelObject()) level->SetActive(false);
        if (engine::SceneObject* extras = environment.extraObjectsParent.Get()) extras->SetActive(false);
        Hole().SetHoleConstraints(0.75f * FIELD_WIDTH, 0.5f * FIELD_WIDTH);
        MoveHole(Vec3(0.0f));
    }
    // Teleports the hole with its trigger volumes; no interpolated slide in between.
    void MoveHole(Vec3 position) {
        engine::Rigidbody* body = Hole().GetComponent<engine::Rigidbody>();
        body->SetInterpolation(engine::RigidbodyInterpolation::NONE);
        body->SetPosition(position);
        game->GetWorld().GetExtension<engine::PhysicsWorld>().SyncTransforms();
    }
    static void Teleport(CubeController& cube, Vec3 position) {
        engine::Rigidbody* body = cube.GetRigidbody();
        body->SetPosition(position);
        body->SetVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }

    // The events raised since the fixture started (or the last trace.str("")), in order.
    std::vector<nlohmann::json> TracedEvents() {
        std::vector<nlohmann::json> events;
        std::istringstream lines(trace.str());
        for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
        return events;
    }
    int Count(const std::string& event) {
        int n = 0;
        for (const nlohmann::json& line : TracedEvents()) n += line["event"] == event;
        return n;
    }

private:
    bool fingerDown = false;
};

}  // namespace gameplaytest
