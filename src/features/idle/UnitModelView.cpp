#include "src/features/idle/UnitModelView.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace blockfall {
namespace {

void SetLayerDown(engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (const auto& child : object.Children()) SetLayerDown(*child, layer);
}

engine::Mat4 LocalMatrix(const engine::Transform& t) {
    return glm::translate(engine::Mat4(1.0f), t.GetLocalPosition()) * glm::mat4_cast(t.GetLocalRotation()) *
           glm::scale(engine::Mat4(1.0f), t.GetLocalScale());
}

// The box of every mesh under `object`, in the space `toRoot` maps it to (rotations of the parts
// included). Walked by local placements: the UI above may still be grown from nothing.
void Measure(const engine::SceneObject& object, const engine::Mat4& toRoot, bool& any, engine::Bounds& bounds) {
    if (const auto* renderer = object.GetComponent<engine::MeshRenderer>(); renderer && renderer->GetMesh())
        for (const engine::Vec3& p : renderer->GetMesh()->positions) {
            const engine::Vec3 q(toRoot * engine::Vec4(p, 1.0f));
            if (!any) bounds = engine::Bounds{q, engine::Vec3(0.0f)};
            bounds.Encapsulate(q);
            any = true;
        }
    for (const auto& child : object.Children())
        Measure(*child, toRoot * LocalMatrix(child->GetTransform()), any, bounds);
}

engine::Bounds MeasureModel(const engine::SceneObject& root) {
    bool any = false;
    engine::Bounds bounds;
    Measure(root, engine::Mat4(1.0f), any, bounds);
    return bounds;
}

}  // namespace

void UnitModelView::SetModel(const engine::Template* source) {
    Clear();
    if (!source) return;
    engine::SceneObject& copy = GetWorld().Instantiate(*source, &GetSceneObject());
    SetLayerDown(copy, GetSceneObject().GetLayer());
    copy.GetTransform().SetLocalPosition(engine::Vec3(0.0f));
    copy.GetTransform().SetLocalRotation(engine::QUAT_IDENTITY);
    copy.GetTransform().SetLocalScale(engine::Vec3(1.0f));
    modelBounds = MeasureModel(copy);
    model = engine::Handle<engine::SceneObject>(&copy);
    LateUpdate();
}

void UnitModelView::Clear() {
    if (engine::SceneObject* old = model.Get()) GetWorld().Destroy(old);
    model = {};
}

void UnitModelView::LateUpdate() {
    engine::SceneObject* copy = model.Get();
    const engine::SceneObject* box = frame.Get();
    const auto* rect = box ? box->GetComponent<engine::RectTransform>() : nullptr;
    if (!copy || !rect) return;
    // In the canvas units of this node, which sits at the frame's centre: the UI draws a model
    // under a canvas by its local placement down the chain of rectangles.
    const engine::Vec2 frameSize = rect->GetSize();
    const engine::Vec3 size = glm::max(modelBounds.Size(), engine::Vec3(1e-3f));
    // The turned model's footprint is bounded by its horizontal diagonal.
    const float width = std::sqrt(size.x * size.x + size.z * size.z);
    const float scale = fill * std::min(frameSize.x / width, frameSize.y / std::max(size.y, width * 0.6f));
    const engine::Quat turn = engine::QuatFromEuler(eulerAngles);
    engine::Transform& t = copy->GetTransform();
    t.SetLocalRotation(turn);
    t.SetLocalScale(engine::Vec3(scale));
    t.SetLocalPosition(-(turn * (modelBounds.center * scale)));
}

}  // namespace blockfall
