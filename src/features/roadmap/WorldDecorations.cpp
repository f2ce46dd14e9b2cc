/*
 * Builds the scenery templates from a table that pairs each decoration name with a mesh generator.
 * Create finds the name there, generates the seeded variants once and registers a template whose
 * lambda gives each new copy the next variant. The lambda's shared pointers own the meshes, the
 * material and the turn counter, so these live as long as the lambda does. A new table row makes
 * its name both listed and creatable.
 */
#include "src/features/roadmap/WorldDecorations.h"

#include <array>
#include <functional>
#include <memory>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/ReusableObject.h"

namespace blockfall {
namespace {

constexpr int VARIANT_COUNT = 4;

using MeshMaker = std::function<std::shared_ptr<engine::Mesh>(uint32_t seed)>;

struct Kind {
    const char* name;
    MeshMaker make;
};

// The array size must match the rows: a missing row would leave a null name, from which Names
// cannot build a string.
const std::array<Kind, 5>& Kinds() {
    static const std::array<Kind, 5> kinds = {{
        {"Tree", [](uint32_t seed) { return engine::Mesh::Tree(seed); }},
        {"Cactus", [](uint32_t seed) { return engine::Mesh::Cactus(seed); }},
        {"SnowyPine", [](uint32_t seed) { return engine::Mesh::SnowyPine(seed); }},
        {"AutumnTree", [](uint32_t seed) { return engine::Mesh::AutumnTree(seed); }},
        {"Rock", [](uint32_t seed) { return engine::Mesh::Rock(seed); }},
    }};
    return kinds;
}

// The first variant of the tree keeps the seed the meadow has always had: a full, round crown.
constexpr uint32_t FIRST_SEED = 7;

}  // namespace

std::vector<std::string> WorldDecorations::Names() {
    std::vector<std::string> names;
    for (const Kind& kind : Kinds()) names.emplace_back(kind.name);
    return names;
}

// Nothing is cached here: a second call with the same name generates the meshes and a template
// again. Names must match exactly, including case.
const engine::Template* WorldDecorations::Create(engine::World& world, std::string_view name) {
    for (const Kind& kind : Kinds()) {
        if (name != kind.name) continue;
        std::vector<std::shared_ptr<const engine::Mesh>> meshes;
        // The four seeds are 7, 20, 33 and 46.
        for (int i = 0; i < VARIANT_COUNT; ++i) meshes.push_back(kind.make(FIRST_SEED + static_cast<uint32_t>(i) * 13));
        // White, so the meshes' own vertex colours show under the light.
        auto material = std::make_shared<engine::Material>(engine::Color(1.0f), "Decoration");
        // Behind a pointer because the lambda holds its captures as const, and so that copies of
        // the lambda share one count.
        auto next = std::make_shared<int>(0);
        return &world.CreateTemplate(kind.name, [meshes, material, next](engine::SceneObject& root) {
            const auto& mesh = meshes[static_cast<size_t>((*next)++ % VARIANT_COUNT)];
            root.AddComponent<ReusableObject>();
            root.AddComponent<engine::MeshRenderer>(mesh, material);
            const engine::Bounds box = mesh->LocalBounds();
            root.AddComponent<engine::BoxCollider>(box.Size(), box.center);
        });
    }
    engine::Log::Error("Unknown world decoration \"" + std::string(name) + "\"; the world has none", "RoadMapManager");
    return nullptr;
}

}  // namespace blockfall
