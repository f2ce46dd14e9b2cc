#pragma once
// The "+" over a building on offer: green while the balance pays for it, grey otherwise. A tap
// on it (a ray from the island camera) opens the building's buy box.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace blockfall {

class PlusIndicatorController : public engine::Component {
public:
    static constexpr engine::Color UNLOCKED_COLOR{0.0f, 0.75f, 0.0f, 1.0f};
    static constexpr engine::Color LOCKED_COLOR{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr const char* FACE_OBJECT = "Face";  // the child whose material takes the colour
    static constexpr float TAP_RADIUS = 4.5f;           // world units around the face a tap hits

    std::string unitId;
    engine::Color unlockedColor = UNLOCKED_COLOR;
    engine::Color lockedColor = LOCKED_COLOR;

    void SetColor(bool affordable);
    engine::Color GetColor() const { return color; }
    // Whether a ray through this screen point of the island camera hits the marker.
    bool IsHitAt(engine::Vec2 screenPoint) const;

protected:
    void Start() override;
    void Update() override;

private:
    void Recolor();

    engine::Color color = LOCKED_COLOR;
};

}  // namespace blockfall
