/*
 * Measures object trees and derives fitting and centring values from the boxes. GetBounds is the
 * base: it walks the tree recursively, and GetFitScale and GetCenteredPosition work from its
 * result. Nothing here moves or scales an object; the caller applies what is returned.
 */
#include "src/core/KMath.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

namespace blockfall {
namespace {

bool IsZeroSize(const engine::Bounds& box) { return box.extents == engine::Vec3(0.0f); }

}  // namespace

const engine::Renderer* KMath::GetRenderer(const engine::SceneObject& object) {
    const auto* renderer = object.GetComponent<engine::Renderer>();
    // Particle renderers count as no renderer, so particles never enlarge a box from GetBounds.
    if (!renderer || renderer->IsParticleRenderer()) return nullptr;
    return renderer;
}

engine::Bounds KMath::GetMeshBounds(const engine::MeshRenderer& meshRenderer) {
    const auto& mesh = meshRenderer.GetMesh();
    if (!mesh || mesh->positions.empty()) return engine::Bounds{meshRenderer.GetTransform().GetPosition(), {}};
    return meshRenderer.GetExactBounds();
}

engine::Bounds KMath::GetBounds(const engine::SceneObject& object, bool superAccurate) {
    engine::Bounds box{object.GetTransform().GetPosition(), engine::Vec3(0.0f)};
    bool hasBox = false;
    if (const engine::Renderer* renderer = GetRenderer(object)) {
        const auto* meshRenderer = dynamic_cast<const engine::MeshRenderer*>(renderer);
        box = superAccurate && meshRenderer ? GetMeshBounds(*meshRenderer) : renderer->GetBounds();
        hasBox = true;
    }
    // A child's own flag decides, so an object can be measured before it is activated.
    for (const auto& child : object.Children()) {
        if (child->IsDestroyed() || !child->IsActiveSelf()) continue;
        const engine::Bounds childBox = GetBounds(*child, superAccurate);
        // A child without visible extent returns a zero box at its position; merging it would
        // stretch the result towards an empty point.
        if (IsZeroSize(childBox)) continue;
        if (hasBox) {
            box.Encapsulate(childBox);
        } else {
            // The first real child box replaces the placeholder at the object's position, which
            // would otherwise be included in the union.
            box = childBox;
            hasBox = true;
        }
    }
    return box;
}

float KMath::GetFitScaleMultiplier(const engine::Bounds& source, const engine::Bounds& target) {
    const engine::Vec3 sourceSize = source.Size();
    const engine::Vec3 targetSize = target.Size();
    const float largestSource = std::max({sourceSize.x, sourceSize.y, sourceSize.z});
    const float smallestTarget = std::min({targetSize.x, targetSize.y, targetSize.z});
    // Conservative on purpose of any orientation: a source of 2 x 4 x 1 and a target of 3 x 2 x 5
    // give 2 / 4 = 0.5.
    return smallestTarget / (largestSource == 0.0f ? 1.0f : largestSource);
}

engine::Vec3 KMath::GetFitScale(const engine::SceneObject& source, const engine::SceneObject& target) {
    return source.GetTransform().GetLocalScale() * GetFitScaleMultiplier(GetBounds(source), GetBounds(target));
}

engine::Vec3 KMath::GetCenteredPosition(const engine::SceneObject& source, engine::Vec3 targetPosition) {
    // Keeps the offset between pivot and box centre: with position 5, centre 7 and target 10 on an
    // axis, the result is 5 + (10 - 7) = 8.
    return source.GetTransform().GetPosition() + (targetPosition - GetBounds(source).center);
}

engine::Vec2 KMath::WorldToUi(engine::Vec3 worldPoint, const engine::Camera& worldCamera,
                              const engine::Camera& uiCamera) {
    const engine::Vec3 viewport = worldCamera.WorldToViewportPoint(worldPoint);
    const engine::Vec3 ui = uiCamera.GetTransform().GetPosition();
    const float size = uiCamera.orthographicSize;
    // Viewport 0.5 is the middle of the view, and orthographicSize is half its height. With aspect
    // 0.5, size 10 and viewport x 0.75, the x offset is 0.5 * 0.25 * 2 * 10 = 2.5.
    return {ui.x + uiCamera.GetAspect() * (viewport.x - 0.5f) * 2.0f * size, ui.y + (viewport.y - 0.5f) * 2.0f * size};
}

}  // namespace blockfall
