#include "src/features/idle/UnitModelView.h"

#include <algorithm>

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

// The box of every mesh under `root`, in root's space (rotations of the parts included).
engine::Bounds MeasureModel(engine::SceneObject& root) {
    const engine::Mat4 toRoot = root.GetTransform().WorldToLocalMatrix();
    bool any = false;
    engine::Bounds bounds;
    for (engine::MeshRenderer* renderer : root.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (!renderer->GetMesh()) continue;
        const engine::Mat4 m = toRoot * renderer->GetSceneObject().GetTransform().LocalToWorldMatrix();
        for (const engine::Vec3& p : renderer->GetMesh()->positions) {
            const engine::Vec3 q(m * engine::Vec4(p, 1.0f));
            if (!any) bounds = engine::Bounds{q, engine::Vec3(0.0f)};
            bounds.Encapsulate(q);
            any = true;
        }
    }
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
    const engine::Rect screen = rect->GetScreenRect();
    const engine::Vec3 size = glm::max(modelBounds.Size(), engine::Vec3(1e-3f));
    // The turned model's screen footprint is bounded by its horizontal diagonal.
    const float width = std::sqrt(size.x * size.x + size.z * size.z);
    const float scale = fill * std::min(screen.Size().x / width, screen.Size().y / std::max(size.y, width * 0.35f));
    const engine::Quat turn = engine::QuatFromEuler(eulerAngles);
    const engine::Vec2 centre = screen.Center();
    const engine::Vec3 offset = turn * (modelBounds.center * scale);
    copy->GetTransform().SetWorldPlacement(engine::Vec3(centre.x, centre.y, 0.0f) - offset, turn, engine::Vec3(scale));
}

}  // namespace blockfall
