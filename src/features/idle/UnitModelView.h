#pragma once
// A unit's 3D picture inside a UI box (the buy box, a decoration's card): a copy of the unit's
// model template under a node, turned, fitted into the rectangle of a frame node and centred on
// it, refitted every frame as the layout moves.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
class Template;
}  // namespace engine

namespace blockfall {

class UnitModelView : public engine::Component {
public:
    engine::Handle<engine::SceneObject> frame;  // the rectangle the model fits into
    engine::Vec3 eulerAngles{0.0f, -120.0f, 0.0f};
    float fill = 0.9f;  // of the frame the model's larger side takes

    // Replaces the picture with a copy of `model` (none: empty).
    void SetModel(const engine::Template* model);
    void Clear();
    engine::SceneObject* GetModel() const { return model.Get(); }

protected:
    void LateUpdate() override;

private:
    engine::Handle<engine::SceneObject> model;
    engine::Bounds modelBounds;  // in the model's own units, unturned
};

}  // namespace blockfall
