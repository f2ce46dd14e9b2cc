#include "engine/render/Mesh.h"

#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Bounds Mesh::LocalBounds() const {
    if (positions.empty()) return Bounds{};
    Bounds box{positions.front(), Vec3(0.0f)};
    for (const Vec3& p : positions) box.Encapsulate(p);
    return box;
}

std::shared_ptr<Mesh> Mesh::Cube(float size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cube";
    const float h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face, chosen so the winding is counter-clockwise seen from outside.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 v = glm::cross(n, u);
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        const Vec3 corners[4] = {n - u - v, n + u - v, n + u + v, n - u + v};
        const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            mesh->positions.push_back(corners[i] * h);
            mesh->normals.push_back(n);
            mesh->uvs.push_back(uv[i]);
        }
        for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) mesh->indices.push_back(base + index);
    }
    return mesh;
}

Bounds MeshRenderer::GetBounds() const {
    const Vec3 position = GetTransform().GetPosition();
    if (!mesh || mesh->positions.empty()) return Bounds{position, Vec3(0.0f)};
    const Bounds local = mesh->LocalBounds();
    const Mat4 toWorld = GetTransform().LocalToWorldMatrix();
    Bounds box{Vec3(toWorld * Vec4(local.center, 1.0f)), Vec3(0.0f)};
    for (int corner = 0; corner < 8; ++corner) {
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

}  // namespace engine
