#pragma once
// The key's idle bob and rock, which stop once the hole has touched it.
#include "engine/core/Math.h"
#include "engine/tween/TweenHandle.h"
#include "src/core/ReusableObject.h"

namespace blockfall {

class CubeController;

class KeyController : public ReusableObject {
public:
    static constexpr float Y_MOVEMENT = 0.5f;
    static constexpr float MOVE_DURATION = 2.0f;         // seconds per bob
    static constexpr float ANGLE_CHANGE = 30.0f;         // degrees
    static constexpr float ROTATE_DURATION = 1.1560694f;  // seconds per rock

    bool IsSleeping() const { return isSleep; }
    bool IsAnimating() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Init();
    void StartIdle();
    void StopIdle();

    engine::Handle<CubeController> controller;
    engine::Handle<engine::SceneObject> model;
    engine::Vec3 initialModelPosition{0.0f};
    engine::Vec3 initialModelAngles{0.0f};  // degrees
    bool initialized = false;
    bool isSleep = true;
    engine::TweenHandle bob;
    engine::TweenHandle rock;
};

}  // namespace blockfall
