#pragma once
// The road map's worlds and its pool. A world is a colour theme with its own decoration; the
// world changes every ten common levels, bonus and challenge levels have worlds of their own. At
// every level start the manager picks the world and recolours the sky, the shared background
// materials and the themed UI. The pool keeps 25 idle copies of every world's decoration
// (colliders off) for the scenery and the map, and the map's chunks.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "src/core/ObjectPool.h"
#include "src/features/roadmap/RoadMapConfig.h"

namespace engine {
class World;
}

namespace blockfall {

class RoadMapManager : public ObjectPool {
public:
    static constexpr int LEVELS_PER_WORLD = 10;
    static constexpr int DECORATION_POOL_SIZE = 25;
    static constexpr int CHUNK_POOL_SIZE = 5;
    static constexpr int NO_OVERRIDE = -1;
    static constexpr const char* COMMAND_NAMESPACE = "roadmap";

    // A theme of the road map.
    struct World {
        std::string name;
        engine::Color uiColor{1.0f};
        engine::Color backgroundColor{1.0f};
        engine::Color skyColor{1.0f};
        const engine::Template* decorationTemplate = nullptr;       // may be empty: no decoration
        const engine::Template* fixedDecorationTemplate = nullptr;  // set at start-up: what the pool hands out
    };
    using BackgroundMaterialInfo = RoadMapConfig::BackgroundMaterialInfo;

    static inline RoadMapManager* instance = nullptr;

    // Read at start when unset: the shipped RoadMapConfig.json.
    std::optional<RoadMapConfig> config;
    // Copied from the configuration at start.
    std::vector<World> worlds;
    World bonusWorld;
    World challengeWorld;
    World editorWorld;
    std::vector<BackgroundMaterialInfo> backgroundMaterials;
    // Set by the "environment" console command: the world every common level plays in.
    int overrideWorldIndex = NO_OVERRIDE;
    // The chunk template of the map (set by the map's scene before the pool is filled); none: no chunks.
    const engine::Template* roadMapChunkTemplate = nullptr;

    ~RoadMapManager() override;

    // Picks the world of the level being started and recolours (at every Events.Core.Init).
    void OnInit();
    // The world index of a common level: a new world every ten levels, round the list; a bonus level
    // right after a tenth level belongs to the world before. -1 (reported) with no worlds.
    int GetRepeatableWorldIndex(int level) const;
    // The world of a common level; nullptr (reported) with no worlds.
    const World* GetWorld(int level) const;
    using engine::Component::GetWorld;  // the engine world the manager lives in
    // The world being played, or nullptr before start-up has prepared the worlds (or with none).
    const World* GetCurrentWorld() const { return currentWorld; }
    int GetCurrentWorldIndex() const { return currentWorldIndex; }
    // Colours the sky, the background materials and the themed UI in the current world's colours.
    void SetWorldColors();

    bool DoesCurrentWorldHaveDecoration() const;
    // An active copy of the current world's decoration under `parent`, colliders off; nullptr (with
    // an error line) when the world has none.
    engine::SceneObject* GetCurrentWorldDecorationInstance(engine::SceneObject* parent);
    // An active copy of a world's decoration (the map's chunks, whose world is not the current one).
    engine::SceneObject* GetDecorationInstance(const World& world, engine::SceneObject* parent);
    // Switches the decoration's colliders off again and takes it back into the pool.
    void ReturnDecoration(engine::SceneObject* decoration);
    // A chunk of the map from the pool; nullptr when no chunk template is set.
    engine::SceneObject* GetChunkInstance(engine::SceneObject* parent);
    // Sets the override and restarts the level (the console's "roadmap.environment n" / "env n").
    void SetEnvironment(int index);

protected:
    void Awake() override;
    void Start() override;
    void Init() override;
    std::string LoadingStepName() const override { return "RoadMapManager"; }

private:
    void CopyConfiguration();
    World MakeWorld(const RoadMapConfig::WorldInfo& info);
    void PrepareDecoration(World& world);
    void RegisterCommands();
    bool AskBool(const char* query) const;

    std::unordered_map<std::string, const engine::Template*> decorationTemplates;  // by decoration name
    std::unordered_map<const engine::Template*, const engine::Template*> fixedTemplates;
    const World* currentWorld = nullptr;
    int currentWorldIndex = -1;
    bool configured = false;
};

}  // namespace blockfall
