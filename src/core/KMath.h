#pragma once
// Bounding boxes of scene-object trees, fitting one object into another, and mapping world points
// onto the UI camera's view.
#include "engine/core/Math.h"

namespace engine {
class SceneObject;
class Camera;
class Renderer;
class MeshRenderer;
}  // namespace engine

namespace blockfall {

class KMath {
public:
    // The object's own renderer, or nullptr when it has none or it is a particle renderer.
    static const engine::Renderer* GetRenderer(const engine::SceneObject& object);
    // World box of the object and its active children; an object with no renderer anywhere in
    // its active tree gives an empty box at its position. superAccurate uses exact mesh boxes.
    static engine::Bounds GetBounds(const engine::SceneObject& object, bool superAccurate = false);
    // Box of the mesh's vertices in world space; an empty box at the renderer's position for no vertices.
    static engine::Bounds GetMeshBounds(const engine::MeshRenderer& meshRenderer);
    // The source's local scale times the multiplier that fits its box into the target's.
    static engine::Vec3 GetFitScale(const engine::SceneObject& source, const engine::SceneObject& target);
    // Smallest size of the target box over the largest size of the source box (over 1 when that is 0).
    static float GetFitScaleMultiplier(const engine::Bounds& source, const engine::Bounds& target);
    // Where the source's position has to be for the centre of its box to land on targetPosition.
    static engine::Vec3 GetCenteredPosition(const engine::SceneObject& source, engine::Vec3 targetPosition);
    // The point's viewport position in worldCamera (either projection), mapped onto uiCamera's
    // orthographic view: x, y in world units around the UI camera's position.
    static engine::Vec2 WorldToUi(engine::Vec3 worldPoint, const engine::Camera& worldCamera,
                                  const engine::Camera& uiCamera);
};

}  // namespace blockfall
