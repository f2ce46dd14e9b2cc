/*
 * Registers a mesh renderer with its world's RenderWorld while enabled, gives it a shared or
 * private material, and measures its bounds. The ownsMaterial flag ties the two material methods
 * together: a private copy is made once and kept until another shared material is set. Bounds are
 * worked out afresh from mesh and transform at each call.
 */
#include "engine/render/Renderer.h"

#include "engine/render/RenderWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> value) {
    sharedMaterial = std::move(value);
    ownsMaterial = false;
}

Material& MeshRenderer::GetMaterial() {
    if (!ownsMaterial) {
        // The flag, set just below, keeps a second call from cloning again and lengthening the
        // name.
        sharedMaterial = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
        sharedMaterial->name += " (Instance)";
        ownsMaterial = true;
    }
    return *sharedMaterial;
}

Bounds MeshRenderer::GetBounds() const {
    const Vec3 position = GetTransform().GetPosition();
    // Without vertices this is an empty box at the object's position, whereas GetExactBounds
    // answers a default Bounds.
    if (!mesh || mesh->positions.empty()) return Bounds{position, Vec3(0.0f)};
    const Bounds local = mesh->LocalBounds();
    const Mat4 toWorld = GetTransform().LocalToWorldMatrix();
    Bounds box{Vec3(toWorld * Vec4(local.center, 1.0f)), Vec3(0.0f)};
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 choose the signs of x, y and z: corner 5 gives (1, -1, 1).
        const Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        box.Encapsulate(Vec3(toWorld * Vec4(local.center + sign * local.extents, 1.0f)));
    }
    return box;
}

Bounds MeshRenderer::GetExactBounds() const {
    if (!mesh || mesh->positions.empty()) return Bounds{};
    const Mat4 toWorld = GetTransform().LocalToWorldMatrix();
    Bounds box{Vec3(toWorld * Vec4(mesh->positions.front(), 1.0f)), Vec3(0.0f)};
    for (const Vec3& p : mesh->positions) box.Encapsulate(Vec3(toWorld * Vec4(p, 1.0f)));
    return box;
}

void MeshRenderer::OnEnable() { GetWorld().GetExtension<RenderWorld>().Add(*this); }

void MeshRenderer::OnDisable() { GetWorld().GetExtension<RenderWorld>().Remove(*this); }

}  // namespace engine
