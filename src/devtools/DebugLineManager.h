#pragma once
// Debug lines and labels in the scene, for a developer's code to draw with: taken from a pool,
// they vanish after `duration` real seconds, or after the frame they were asked for with 0.
//
//   KInternal::DebugLineManager::Init(parent);
//   if (DebugLine* line = KInternal::DebugLineManager::GetLine(2.0f)) line->SetPoints(a, b);
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "src/devtools/DebugItemPool.h"

namespace engine {
class MeshRenderer;
class RectTransform;
class Text;
}  // namespace engine

namespace blockfall {

// A straight line between two world points: a thin unlit box.
class DebugLine : public engine::Component {
public:
    static constexpr float DEFAULT_WIDTH = 0.05f;  // world units

    void SetPoints(engine::Vec3 from, engine::Vec3 to);
    void SetColor(engine::Color color);
    void SetWidth(float value);
    engine::Vec3 GetFrom() const { return from; }
    engine::Vec3 GetTo() const { return to; }

protected:
    void Awake() override;

private:
    void Place();
    engine::MeshRenderer* renderer = nullptr;
    engine::Vec3 from{0.0f}, to{0.0f};
    float width = DEFAULT_WIDTH;
};

// A text at a world point, drawn on the screen over the scene where the main camera sees the point.
class DebugLabel : public engine::Component {
public:
    void SetText(const std::string& value);
    void SetColor(engine::Color color);
    void SetPosition(engine::Vec3 world) { position = world; }
    engine::Vec3 GetPosition() const { return position; }
    engine::Text* GetText() const { return text; }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    engine::Text* text = nullptr;
    engine::RectTransform* rect = nullptr;
    engine::Vec3 position{0.0f};
};

namespace KInternal {

class DebugLineManager {
public:
    class LineUpdater final : public DebugItemUpdater {};

    // The object the lines are made under; set once per world (a later call for a live parent is refused).
    static void Init(engine::SceneObject& debugParent);
    // A line for `duration` real seconds (0: this frame); null, with an error, before Init.
    static DebugLine* GetLine(float duration = 0.0f);
};

class DebugTextManager {
public:
    class TextUpdater final : public DebugItemUpdater {};
    static constexpr float FONT_SIZE = 24.0f;  // canvas units

    static void Init(engine::SceneObject& debugParent);
    // A label for `duration` real seconds (0: this frame); null, with an error, before Init.
    static DebugLabel* GetText(float duration = 0.0f);
};

}  // namespace KInternal
}  // namespace blockfall
