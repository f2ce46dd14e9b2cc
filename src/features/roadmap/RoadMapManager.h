#pragma once
// The road map's worlds and its pool. Each world is a theme with its own decoration; the pool keeps
// 25 idle copies of every world's decoration, colliders off, for the scenery around the playground.
// Only what the scenery needs is here so far: the worlds and their decorations.
#include <string>
#include <vector>

#include "src/core/ObjectPool.h"

namespace engine {
class World;
}

namespace blockfall {

class RoadMapManager : public ObjectPool {
public:
    static constexpr int DECORATION_POOL_SIZE = 25;
    static constexpr const char* DEFAULT_WORLD_NAME = "Meadow";
    static constexpr const char* DEFAULT_DECORATION_NAME = "Tree";

    // A theme of the road map.
    struct World {
        std::string name;
        const engine::Template* decorationTemplate = nullptr;       // may be empty: no decoration
        const engine::Template* fixedDecorationTemplate = nullptr;  // set at start-up: what the pool hands out
    };

    static inline RoadMapManager* instance = nullptr;

    std::vector<World> worlds;  // set in the scene; empty gets one default world with a generated tree

    ~RoadMapManager() override;

    bool DoesCurrentWorldHaveDecoration() const;
    // An active copy of the current world's decoration under `parent`, colliders off; nullptr (with
    // an error line) when the world has none.
    engine::SceneObject* GetCurrentWorldDecorationInstance(engine::SceneObject* parent);
    // Switches the decoration's colliders off again and takes it back into the pool.
    void ReturnDecoration(engine::SceneObject* decoration);
    // The world being played, or nullptr before start-up has prepared the worlds.
    const World* GetCurrentWorld() const;
    int GetCurrentWorldIndex() const { return currentWorldIndex; }

    // The default world's decoration: a low-poly tree with a box collider around its mesh.
    static engine::Template& CreateDefaultDecorationTemplate(engine::World& world);

protected:
    void Awake() override;
    void Init() override;
    std::string LoadingStepName() const override { return "RoadMapManager"; }

private:
    int currentWorldIndex = 0;
};

}  // namespace blockfall
