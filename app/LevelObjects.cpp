/*
 * Builds the meshes, materials and templates from which a level's blocks, gems, keys and pickup
 * circles are made. The gem and key shapes are put together in code from triangles and boxes, then
 * handed to the template builders as shared pointers. The block, gem and key builders give the
 * root a collider and a body before the controllers. The world hands back references to the
 * templates and the result keeps plain pointers to them, so it owns nothing.
 */
#include "app/LevelObjects.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "src/core/ReusableObject.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GemController.h"
#include "src/gameplay/KeyController.h"

namespace blockfall {
namespace {

constexpr engine::Color GEM_COLOR{0.20f, 0.90f, 0.85f, 1.0f};
constexpr engine::Color KEY_COLOR{1.00f, 0.80f, 0.20f, 1.0f};
constexpr engine::Color PICKUP_CIRCLE_COLOR{1.0f, 1.0f, 1.0f, 0.3f};

// Adds a flat-shaded triangle (its own three vertices with the face normal).
void AddTriangle(engine::Mesh& mesh, engine::Vec3 a, engine::Vec3 b, engine::Vec3 c) {
    // The normal points to the side from which a, b, c run counterclockwise, so callers list the
    // corners that way as seen from outside. The corners must not lie on one line: normalizing a
    // zero vector gives NaN.
    const engine::Vec3 normal = glm::normalize(glm::cross(b - a, c - a));
    const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
    for (const engine::Vec3& p : {a, b, c}) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(normal);
        mesh.uvs.push_back({0.0f, 0.0f});
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
}

// A cut gem: a flat crown on top of a pointed pavilion, eight facets around.
std::shared_ptr<engine::Mesh> MakeGemMesh() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "Gem";
    constexpr int SIDES = 8;
    constexpr float GIRDLE = 0.32f, TABLE = 0.18f, CROWN_Y = 0.14f, GIRDLE_Y = 0.02f, TIP_Y = -0.30f;
    auto ring = [](float radius, float y, int i) {
        // i may equal SIDES: 8 gives a full turn, which meets point 0 again up to rounding and
        // closes the ring.
        const float angle = glm::two_pi<float>() * static_cast<float>(i) / SIDES;
        return engine::Vec3(radius * std::cos(angle), y, radius * std::sin(angle));
    };
    const engine::Vec3 top(0.0f, CROWN_Y, 0.0f), tip(0.0f, TIP_Y, 0.0f);
    for (int i = 0; i < SIDES; ++i) {
        const engine::Vec3 t0 = ring(TABLE, CROWN_Y, i), t1 = ring(TABLE, CROWN_Y, i + 1);
        const engine::Vec3 g0 = ring(GIRDLE, GIRDLE_Y, i), g1 = ring(GIRDLE, GIRDLE_Y, i + 1);
        // Four triangles a side, one on the flat top, two on the sloped crown and one down to the
        // tip: 32 in all, with 96 unshared vertices. Passing t1 before t0 is what makes the top's
        // normal point up.
        AddTriangle(*mesh, top, t1, t0);
        AddTriangle(*mesh, t0, t1, g1);
        AddTriangle(*mesh, t0, g1, g0);
        AddTriangle(*mesh, g0, g1, tip);
    }
    return mesh;
}

// Appends a box with flat faces, given its centre and half extents.
void AddBox(engine::Mesh& mesh, engine::Vec3 center, engine::Vec3 half) {
    const auto cube = engine::Mesh::Cube(1.0f);
    // Read before the loop appends: the cube's indices count from 0 and must be shifted past the
    // vertices already in the mesh.
    const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
    for (size_t i = 0; i < cube->positions.size(); ++i) {
        // A unit cube's corner at 0.5, times half, times 2, lands at half: with half.x 0.20 the
        // box reaches 0.20 either side of its centre. The stretch is along the axes only, so the
        // face normals stay valid as copied.
        mesh.positions.push_back(center + cube->positions[i] * half * 2.0f);
        mesh.normals.push_back(cube->normals[i]);
        mesh.uvs.push_back(cube->uvs[i]);
    }
    for (uint32_t index : cube->indices) mesh.indices.push_back(base + index);
}

// A key lying along z: a square bow, a shaft and two teeth.
std::shared_ptr<engine::Mesh> MakeKeyMesh() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "Key";
    AddBox(*mesh, {0.0f, 0.0f, 0.30f}, {0.20f, 0.06f, 0.05f});
    AddBox(*mesh, {0.0f, 0.0f, 0.10f}, {0.20f, 0.06f, 0.05f});
    AddBox(*mesh, {0.15f, 0.0f, 0.20f}, {0.05f, 0.06f, 0.15f});
    AddBox(*mesh, {-0.15f, 0.0f, 0.20f}, {0.05f, 0.06f, 0.15f});
    // The shaft spans z -0.40 to 0.10 and so runs into the bow, whose nearer bar starts at 0.05.
    // The teeth begin at x 0.03, inside the shaft's edge at 0.045, which leaves no gap either.
    AddBox(*mesh, {0.0f, 0.0f, -0.15f}, {0.045f, 0.06f, 0.25f});
    AddBox(*mesh, {0.08f, 0.0f, -0.32f}, {0.05f, 0.06f, 0.04f});
    AddBox(*mesh, {0.08f, 0.0f, -0.20f}, {0.05f, 0.06f, 0.035f});
    return mesh;
}

void AddBody(engine::SceneObject& object) {
    auto* body = object.AddComponent<engine::Rigidbody>();
    body->SetCollisionDetectionMode(engine::CollisionDetectionMode::CONTINUOUS_SPECULATIVE);
}

}  // namespace

LevelTemplates MakeLevelTemplates(engine::World& world) {
    auto cubeMesh = engine::Mesh::Cube(1.0f);
    auto gemMesh = MakeGemMesh();
    auto keyMesh = MakeKeyMesh();
    auto discMesh = engine::Mesh::Ring(0.42f, 0.5f, 40);
    auto gemMaterial = std::make_shared<engine::Material>(GEM_COLOR, "Gem");
    auto keyMaterial = std::make_shared<engine::Material>(KEY_COLOR, "Key");

    LevelTemplates templates;
    // The builders capture shared pointers by value, so the meshes and materials outlive this
    // function for as long as a builder or renderer holds them.
    templates.cube = &world.CreateTemplate("Cube", [cubeMesh](engine::SceneObject& root) {
        root.AddComponent<engine::MeshRenderer>(cubeMesh);
        root.AddComponent<engine::BoxCollider>();
        AddBody(root);
        root.AddComponent<CubeController>(CubeType::BLOCK);
        root.AddComponent<ReusableObject>()->id = "Cube";
    });
    templates.gem = &world.CreateTemplate("Gem", [gemMesh, gemMaterial](engine::SceneObject& root) {
        auto* collider = root.AddComponent<engine::BoxCollider>();
        collider->SetSize(engine::Vec3(0.6f));
        AddBody(root);
        // The mesh sits on a child, so the model can be turned or scaled without touching the
        // collider and body on the root.
        engine::SceneObject& model = root.GetWorld().CreateObject("Model", &root);
        model.AddComponent<engine::MeshRenderer>(gemMesh, gemMaterial);
        engine::SceneObject& effect = root.GetWorld().CreateObject("CollectEffect", &root);
        effect.SetActive(false);
        root.AddComponent<CubeController>(CubeType::GEM);
        // The controller carries the pool id itself, where the cube and the circle add a plain
        // ReusableObject for it. The id matches the template's name in each case.
        root.AddComponent<GemController>()->id = "Gem";
    });
    templates.key = &world.CreateTemplate("Key", [keyMesh, keyMaterial](engine::SceneObject& root) {
        auto* collider = root.AddComponent<engine::BoxCollider>();
        // Roomier than the mesh, which spans 0.40 by 0.12 by 0.75.
        collider->SetSize({0.5f, 0.5f, 1.0f});
        AddBody(root);
        engine::SceneObject& model = root.GetWorld().CreateObject("Model", &root);
        model.AddComponent<engine::MeshRenderer>(keyMesh, keyMaterial);
        root.AddComponent<CubeController>(CubeType::KEY);
        root.AddComponent<KeyController>()->id = "Key";
    });
    templates.gemPickupCircle = &world.CreateTemplate("GemPickupCircle", [discMesh](engine::SceneObject& root) {
        engine::SceneObject& sprite = root.GetWorld().CreateObject("Sprite", &root);
        // Raised slightly so that the circle does not flicker against a surface at the root's own
        // height.
        sprite.GetTransform().SetLocalPosition({0.0f, 0.02f, 0.0f});
        // Made inside the builder, unlike the gem and key materials, so each run of it gets a
        // material of its own.
        auto material = std::make_shared<engine::Material>(PICKUP_CIRCLE_COLOR, "PickupCircle");
        material->lit = false;
        sprite.AddComponent<engine::MeshRenderer>(discMesh, material);
        root.AddComponent<ReusableObject>()->id = "GemPickupCircle";
    });
    return templates;
}

}  // namespace blockfall
