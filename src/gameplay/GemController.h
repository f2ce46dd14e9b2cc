#pragma once
// A gem's idle spin, which stops for good once the hole has touched it.
#include "engine/core/Math.h"
#include "src/core/ReusableObject.h"

namespace blockfall {

class CubeController;

class GemController : public ReusableObject {
public:
    static constexpr float ROTATE_SPEED = 90.0f;  // degrees per second

    bool IsSleeping() const { return isSleep; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    engine::Vec3 angles{0.0f};
    engine::Handle<engine::SceneObject> model;
    engine::Handle<engine::SceneObject> collectEffect;
    engine::Handle<CubeController> controller;
    bool isSleep = true;
    bool isDestroyed = false;
};

}  // namespace blockfall
