#include "src/features/roadmap/RoadMapManager.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/ReusableObject.h"
#include "src/core/Singleton.h"

namespace blockfall {
namespace {

constexpr uint32_t DEFAULT_TREE_SEED = 7;  // a full, round crown

void SetCollidersEnabled(engine::SceneObject& object, bool enabled) {
    for (engine::Collider* collider : object.GetComponentsInChildren<engine::Collider>(true))
        collider->SetEnabled(enabled);
}

}  // namespace

RoadMapManager::~RoadMapManager() { Singleton::ClearInstance(this); }

void RoadMapManager::Awake() { Singleton::SetInstance(this); }

engine::Template& RoadMapManager::CreateDefaultDecorationTemplate(engine::World& world) {
    std::shared_ptr<const engine::Mesh> mesh = engine::Mesh::Tree(DEFAULT_TREE_SEED);
    // White, so the mesh's own vertex colours (trunk and leaves) show under the light.
    auto material = std::make_shared<engine::Material>(engine::Color(1.0f), "Decoration");
    return world.CreateTemplate(DEFAULT_DECORATION_NAME, [mesh, material](engine::SceneObject& root) {
        root.AddComponent<ReusableObject>();
        root.AddComponent<engine::MeshRenderer>(mesh, material);
        const engine::Bounds box = mesh->LocalBounds();
        root.AddComponent<engine::BoxCollider>(box.Size(), box.center);
    });
}

void RoadMapManager::Init() {
    if (worlds.empty()) worlds.push_back(World{DEFAULT_WORLD_NAME, &CreateDefaultDecorationTemplate(GetWorld())});
    for (World& world : worlds) {
        if (!world.decorationTemplate || world.fixedDecorationTemplate) continue;
        // The handed-out copy is the world's decoration with its colliders switched off; the
        // scenery switches them on once a decoration stands in its place.
        const engine::Template* source = world.decorationTemplate;
        world.fixedDecorationTemplate =
            &GetWorld().CreateTemplate(source->GetName() + " (pooled)", [source](engine::SceneObject& root) {
                source->Build(root);
                SetCollidersEnabled(root, false);
            });
        InitPoolForTemplate(world.fixedDecorationTemplate, DECORATION_POOL_SIZE);
    }
}

const RoadMapManager::World* RoadMapManager::GetCurrentWorld() const {
    if (currentWorldIndex < 0 || currentWorldIndex >= static_cast<int>(worlds.size())) return nullptr;
    return &worlds[static_cast<size_t>(currentWorldIndex)];
}

bool RoadMapManager::DoesCurrentWorldHaveDecoration() const {
    const World* world = GetCurrentWorld();
    return world && world->fixedDecorationTemplate;
}

engine::SceneObject* RoadMapManager::GetCurrentWorldDecorationInstance(engine::SceneObject* parent) {
    const World* world = GetCurrentWorld();
    if (!world || !world->fixedDecorationTemplate) {
        engine::Log::Error("The current world has no decoration", ToString());
        return nullptr;
    }
    return GetObject(world->fixedDecorationTemplate, parent);
}

void RoadMapManager::ReturnDecoration(engine::SceneObject* decoration) {
    if (!decoration || decoration->IsDestroyed()) {
        engine::Log::Error("ReturnDecoration was given no decoration or a destroyed one", ToString());
        return;
    }
    SetCollidersEnabled(*decoration, false);
    Recycle(decoration);
}

}  // namespace blockfall
