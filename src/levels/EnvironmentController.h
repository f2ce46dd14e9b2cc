#pragma once
// Level construction: at every level start it clears the previous level, builds the new one from
// the loaded level bytes, turns blocks lethal on replays, centres the level, sizes the playground
// (walls, camera, the hole's limits) around it, has the scenery placed, places gems and perhaps
// the key after one physics step, and hands the level lifecycle its targets. It also tidies the
// level on a revive and on a skip.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "src/core/KRandom.h"

namespace engine {
class Collider;
class SceneObject;
}  // namespace engine

namespace blockfall {

class CameraController;
class CubeController;
class HoleController;
class LevelController;

class EnvironmentController : public engine::Component {
public:
    static constexpr KRandom::Domain<int> BONUS_LEVEL_GEM_NUM_RANGE{40, 60};  // upper bound excluded
    static constexpr KRandom::Domain<int> COMMON_LEVEL_GEM_NUM_RANGE{0, 5};   // upper bound excluded
    static constexpr float CIRCLE_TO_RECTANGLE_RATIO = 1.5f;      // playground depth over its width
    static constexpr float MIN_BONUS_LEVEL_VERTICAL_SIZE = 25.0f;  // world units
    static constexpr float LEVEL_HEIGHT_MARGIN = 8.0f;            // world units added to the level's height
    static constexpr float HORIZONTAL_SIZE_MARGIN = 4.0f;         // world units around the level
    static constexpr float MIN_DISTANCE_BETWEEN_GEM = 1.0f;       // world units: the bonus grid's spacing
    static constexpr float GEM_BORDER_MARGIN = 2.0f;              // world units inside the side walls
    static constexpr float GEM_HOLE_MARGIN = 1.0f;                // world units beyond the hole's pull
    static constexpr float GEM_HEIGHT = 0.2f;                     // world units above a block's top or the ground
    static constexpr float KEY_HEIGHT = 0.2f;
    static constexpr float KEY_SIZE = 0.7f;
    static constexpr float CAMERA_DISTANCE = 100.0f;  // world units the visibility ray starts behind a top
    static constexpr float RAYCAST_DISTANCE = 200.0f;
    static constexpr float ON_TOP_PROBE_HEIGHT = 0.5f;        // world units above a top: something sits there
    static constexpr float ON_TOP_PROBE_HALF_EXTENT = 0.0449f;
    static constexpr float UNIT_SCALE_TOLERANCE = 0.1f;
    static constexpr float RIGHT_ANGLE_TOLERANCE = 1.0f;      // degrees
    static constexpr engine::Vec3 BONUS_DOT_PROBE_HALF_EXTENTS{1.0f, 2.0f, 1.0f};
    static constexpr int BONUS_CANDIDATE_CAPACITY = 100;
    static constexpr float REVIVE_CLEAR_DISTANCE = 7.5f;      // world units from the hole, on the ground
    static constexpr uint32_t CUBE_LAYER_MASK = 1536;         // layers 9 and 10: normal blocks, gems, keys
    static constexpr int EXTRA_LOAD_DELAY_PHYSICS_STEPS = 3;  // the build's physics step, with room to spare
    static constexpr const char* EXTRA_OBJECTS_NAME = "ExtraObjects";
    static constexpr const char* CIRCLE_WALLS_NAME = "CircleWalls";
    static constexpr const char* RECTANGLE_WALLS_NAME = "RectangleWalls";

    static inline EnvironmentController* instance = nullptr;

    // Set by the scene; any left unset is looked up at start (the camera controller's instance,
    // the objects named "CircleWalls" and "RectangleWalls", the hole's instance, and a child
    // "ExtraObjects" created under this object).
    engine::Handle<CameraController> cam;
    engine::Handle<engine::SceneObject> circleWalls;
    engine::Handle<engine::SceneObject> rectangleWalls;
    engine::Handle<HoleController> holeController;
    engine::Handle<engine::SceneObject> extraObjectsParent;

    ~EnvironmentController() override;

    // Stops a build still waiting and starts a new one (at every Events.Core.Init).
    void OnInit();
    // Hides the lethal blocks near the hole and those already moving.
    void OnRevive();
    // Counts a key still in the level as swallowed.
    void OnSkipLevel();
    // A pooled gem at this world position under the extra objects.
    void PutGemInPosition(engine::Vec3 position);
    // Children last to first: pooled ones go back to the level pool, others are destroyed.
    void RecycleAllChildren(engine::SceneObject& parent);
    // On replays of the common levels, turns some normal blocks lethal, the same ones for the same
    // level number and playthrough.
    void ProcessRepeatability(const std::vector<CubeController*>& cubes);

    // The level's blocks, gems and key still in play (active, not destroyed), in scene order: the
    // order a walk of the scene meets them. `out` is cleared first and keeps its capacity.
    void CollectLiveCubes(std::vector<CubeController*>& out) const;

    LevelController* GetCurrentLevel() const;
    engine::SceneObject* GetCurrentLevelObject() const { return currentLevel.Get(); }
    int GetLevelRewardGems() const { return gemNumGenerated; }
    CubeController* GetCurrentKey() const;
    bool IsBuilding() const;
    // The last build's figures.
    int GetTotalFirstCubeNum() const { return totalFirstCubeNum; }
    int GetWantedGemNum() const { return gemNum; }
    float GetHorizontalSize() const { return horizontalSize; }
    engine::Bounds GetLevelBounds() const { return bounds; }

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine BuildCurrentLevelObstacles();
    engine::Routine MoveOnFromBrokenLevel();
    void PrepareCommonPlacement();
    void PlaceCommonGemsAndKey();
    bool CanCarryGem(CubeController& cube);
    void PrepareBonusPlacement();
    void PlaceBonusGems();
    std::vector<engine::Vec2> FindBonusCandidates();
    void FinishBuild();
    bool IsBonusLevel() const;
    std::vector<CubeController*> LevelCubes() const;

    engine::Handle<engine::SceneObject> currentLevel;
    engine::Handle<CubeController> currentKey;
    int gemNumGenerated = 0;
    engine::RoutineHandle buildRoutine;
    bool previousBuildFailed = false;

    // One build's state, kept across its physics-step wait.
    std::vector<engine::Handle<CubeController>> cubes;  // the level's blocks, in child order
    std::vector<engine::Handle<CubeController>> extraCubes;  // its gems, then its key, in child order of the extras
    engine::Bounds bounds;
    int totalFirstCubeNum = 0;
    float horizontalSize = 0.0f;
    float depth = 0.0f;
    int gemNum = 0;
    bool hasKey = false;
    // Bonus levels
    float dotDistance = MIN_DISTANCE_BETWEEN_GEM;
    std::vector<std::vector<bool>> dots;  // [row][column]: free for a gem
    engine::Vec2 startDotPosition{0.0f};
    engine::Vec2 holeCenterPosition{0.0f};
    float holeGravityRadius = 0.0f;
    float holeRadius = 0.0f;
    float levelRadius = 0.0f;
    // Common levels
    std::vector<engine::Handle<CubeController>> possibleCubes;
    engine::Vec3 cameraLookingVector{0.0f, -1.0f, 0.0f};
    engine::Collider* tempResults[1] = {nullptr};  // one reused result buffer for box queries
};

}  // namespace blockfall
