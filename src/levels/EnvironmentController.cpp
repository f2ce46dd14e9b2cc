#include "src/levels/EnvironmentController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/KMath.h"
#include "src/core/LevelPool.h"
#include "src/core/ReusableObject.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/Singleton.h"
#include "src/features/chestroom/KeyAvailability.h"
#include "src/gameplay/CameraController.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/DecorationsGenerator.h"
#include "src/levels/LevelController.h"
#include "src/levels/LevelGenerator.h"
#include "src/levels/PlaygroundWalls.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"

namespace blockfall {
namespace {

constexpr int POSSIBLE_CUBES_CAPACITY = 50;
// The gem visibility ray: it starts this far (world units) above the level's highest point and
// ends this far past the top it looks at; a camera looking down less steeply than this (the
// direction's downward part) casts the full ray.
constexpr float RAY_HEADROOM = 1.0f;
constexpr float RAY_OVERSHOOT = 0.5f;
constexpr float MIN_RAY_DESCENT = 0.05f;
// Looking straight down: the visibility test's direction when no camera is wired.
constexpr engine::Vec3 FALLBACK_CAMERA_ANGLES{90.0f, 0.0f, 0.0f};

// The remainder of angle / divisor, with the angle's sign, lies within tolerance of 0 or ±divisor.
bool IsDivisible(float angle, float divisor, float tolerance) {
    const float remainder = std::fmod(angle, divisor);
    return std::abs(remainder) <= tolerance || std::abs(remainder - divisor) <= tolerance ||
           std::abs(remainder + divisor) <= tolerance;
}

bool IsUnitScale(engine::Vec3 scale, float tolerance) {
    return std::abs(scale.x - 1.0f) <= tolerance && std::abs(scale.y - 1.0f) <= tolerance &&
           std::abs(scale.z - 1.0f) <= tolerance;
}

// The highest point of the block's world box, over its centre. World space, not the block's own
// up: a block turned on its side or upside down carries its gem on whichever face is now on top.
engine::Vec3 WorldTop(const CubeController& cube) {
    const engine::Bounds box = KMath::GetBounds(cube.GetSceneObject(), true);
    return {box.center.x, box.Max().y, box.center.z};
}

engine::Vec3 Above(engine::Vec3 point, float height) {
    return point + engine::Vec3(0.0f, height, 0.0f);
}

}  // namespace

EnvironmentController::~EnvironmentController() { Singleton::ClearInstance(this); }

void EnvironmentController::Awake() { Singleton::SetInstance(this); }

void EnvironmentController::Start() {
    engine::World& world = GetWorld();
    if (!cam) cam = CameraController::instance;
    if (!circleWalls) circleWalls = world.Find(CIRCLE_WALLS_NAME);
    if (!rectangleWalls) rectangleWalls = world.Find(RECTANGLE_WALLS_NAME);
    if (!holeController) holeController = HoleController::instance;
    if (!extraObjectsParent) {
        engine::SceneObject* extras = GetSceneObject().Find(EXTRA_OBJECTS_NAME);
        extraObjectsParent = extras ? extras : &world.CreateObject(EXTRA_OBJECTS_NAME, &GetSceneObject());
    }
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        events->AddListener<Events::Progression::Revive>(this, [this] { OnRevive(); });
        events->AddListener<Events::Progression::SkipLevel>(this, [this] { OnSkipLevel(); });
    }
    // The screen fades in only after the gems have been placed on the new level.
    if (SceneTransitionManager* transitions = SceneTransitionManager::instance)
        transitions->SetExtraSceneLoadDelay(EXTRA_LOAD_DELAY_PHYSICS_STEPS * engine::Time::FIXED_DELTA_TIME);
}

void EnvironmentController::OnInit() {
    if (buildRoutine.IsSet()) StopRoutine(buildRoutine);
    buildRoutine = StartRoutine(BuildCurrentLevelObstacles());
}

bool EnvironmentController::IsBuilding() const { return GetWorld().Routines().IsRunning(buildRoutine); }

LevelController* EnvironmentController::GetCurrentLevel() const {
    engine::SceneObject* level = currentLevel.Get();
    return level ? level->GetComponent<LevelController>() : nullptr;
}

CubeController* EnvironmentController::GetCurrentKey() const { return currentKey.Get(); }

bool EnvironmentController::IsBonusLevel() const {
    return LevelManager::instance && LevelManager::instance->IsBonusLevel();
}

std::vector<CubeController*> EnvironmentController::LevelCubes() const {
    std::vector<CubeController*> found;
    if (engine::SceneObject* level = currentLevel.Get())
        for (const auto& child : level->Children())
            if (!child->IsDestroyed())
                if (CubeController* cube = child->GetComponent<CubeController>()) found.push_back(cube);
    return found;
}

void EnvironmentController::CollectLiveCubes(std::vector<CubeController*>& out) const {
    out.clear();
    auto add = [&out](const std::vector<engine::Handle<CubeController>>& list) {
        for (const auto& handle : list)
            if (CubeController* cube = handle.Get(); cube && cube->GetSceneObject().IsActiveInHierarchy())
                out.push_back(cube);
    };
    const engine::SceneObject* level = currentLevel.Get();
    const engine::SceneObject* extras = extraObjectsParent.Get();
    const bool extrasFirst = extras && level && extras->GetParent() == level->GetParent() &&
                             extras->GetSiblingIndex() < level->GetSiblingIndex();
    if (extrasFirst) add(extraCubes);
    if (level) add(cubes);
    if (!extrasFirst && extras) add(extraCubes);
}

void EnvironmentController::RecycleAllChildren(engine::SceneObject& parent) {
    for (int i = parent.GetChildCount() - 1; i >= 0; --i) {
        engine::SceneObject* child = parent.GetChild(i);
        if (!child || child->IsDestroyed()) continue;
        if (child->GetComponent<ReusableObject>() && LevelPool::instance)
            LevelPool::instance->Recycle(child);
        else
            GetWorld().Destroy(child);
    }
}

void EnvironmentController::ProcessRepeatability(const std::vector<CubeController*>& levelCubes) {
    const LevelManager* levels = LevelManager::instance;
    if (!levels) return;
    const int playthrough = levels->GetPlaythroughIndex();
    if (playthrough == 0 || levels->IsBonusLevel() || ChallengeSource::IsChallengeActive()) return;
    std::vector<size_t> normal;
    for (size_t i = 0; i < levelCubes.size(); ++i)
        if (levelCubes[i] && levelCubes[i]->GetCubeType() == CubeType::BLOCK) normal.push_back(i);
    // Seeded with the level number, so the same level on the same pass turns the same blocks.
    KRandom::Generator generator(static_cast<uint64_t>(levels->GetCommonLevelNumber()));
    const int draws = std::min(playthrough, static_cast<int>(normal.size()) / 2);
    for (int draw = 0; draw < draws; ++draw) {
        // The list does not shrink: a repeated draw changes nothing.
        const int pick = generator.Index(static_cast<int>(normal.size()));
        CubeController* cube = levelCubes[normal[static_cast<size_t>(pick)]];
        if (cube->GetCubeType() == CubeType::BLOCK) cube->OverrideType(CubeType::LETHAL);
    }
}

engine::Routine EnvironmentController::BuildCurrentLevelObstacles() {
    if (engine::SceneObject* level = currentLevel.Get()) {
        RecycleAllChildren(*level);
        GetWorld().Destroy(level);
    }
    currentLevel.Reset();
    currentKey.Reset();
    if (engine::SceneObject* extras = extraObjectsParent.Get()) RecycleAllChildren(*extras);
    cubes.clear();
    extraCubes.clear();
    possibleCubes.clear();
    gemNumGenerated = 0;
    gemNum = 0;
    hasKey = false;
    totalFirstCubeNum = 0;

    LevelGenerator* generator = LevelGenerator::instance;
    if (!generator) engine::Log::Error("No LevelGenerator to build the level", ToString());
    engine::SceneObject* level = generator ? generator->BuildCurrentLevel(&GetSceneObject()) : nullptr;
    if (!level) {
        // A level that cannot be built must not leave the player on an empty field with the last
        // level's targets: the targets become empty and the game moves on to the next level. Two
        // broken builds in a row stop moving on by themselves (a build without any level files
        // would otherwise race through the progression); an empty level is won at the first touch.
        const bool moveOn = !previousBuildFailed;
        previousBuildFailed = true;
        if (GameManager* game = GameManager::instance) game->SetLevelConditions(0, 0, false);
        if (!moveOn) co_return;
        engine::Log::Warning("The level could not be built; moving on to the next level", ToString());
        // A frame later, so every listener of this Init has reset itself before the skip arrives.
        co_await engine::NextFrame{};
        if (EventManager* events = EventManager::instance) events->Call<Events::Progression::SkipLevel>();
        co_return;
    }
    previousBuildFailed = false;
    currentLevel = level;

    std::vector<CubeController*> levelCubes = LevelCubes();
    ProcessRepeatability(levelCubes);
    cubes.assign(levelCubes.begin(), levelCubes.end());

    bounds = KMath::GetBounds(*level, true);
    // Centred over the origin with its lowest point on the ground.
    level->GetTransform().SetPosition({-bounds.center.x, -bounds.Min().y, -bounds.center.z});
    totalFirstCubeNum = static_cast<int>(std::count_if(levelCubes.begin(), levelCubes.end(), [](CubeController* cube) {
        return cube->GetCubeType() == CubeType::BLOCK;
    }));

    const engine::Vec3 size = bounds.Size();
    horizontalSize = std::max({size.x, size.z, size.y + LEVEL_HEIGHT_MARGIN}) + HORIZONTAL_SIZE_MARGIN;
    const bool bonus = IsBonusLevel();
    if (bonus) horizontalSize = std::max(horizontalSize, MIN_BONUS_LEVEL_VERTICAL_SIZE);
    depth = horizontalSize * CIRCLE_TO_RECTANGLE_RATIO;
    const float playgroundRadius = depth * 0.5f;

    // The hole first: its opening's size (which grows with the level) decides where the walls stand.
    HoleController* hole = holeController ? holeController.Get() : HoleController::instance;
    if (hole) hole->SetHoleConstraints(playgroundRadius, horizontalSize * 0.5f);
    const float wallRadius = hole ? hole->GetWallRadius() : playgroundRadius;
    const float wallHalfWidth = hole ? hole->GetWallHalfWidth() : horizontalSize * 0.5f;
    engine::SceneObject* circle = circleWalls.Get();
    engine::SceneObject* sides = rectangleWalls.Get();
    if (circle && sides) PlaygroundWalls::LayOut(*circle, *sides, wallRadius, wallHalfWidth);
    CameraController* camera = cam ? cam.Get() : CameraController::instance;
    if (camera) {
        const float thickness = PlaygroundWalls::Thickness(wallRadius);
        CameraController::LevelFrame frame;
        frame.wallHalfWidth = wallHalfWidth + thickness;
        frame.wallRadius = wallRadius + thickness;
        frame.wallHeight = PlaygroundWalls::HEIGHT;
        // The level as centred, with room on top for a gem or the key on its highest blocks.
        frame.blocks = engine::Bounds{{0.0f, 0.5f * size.y, 0.0f}, 0.5f * size};
        frame.blocks.Encapsulate(engine::Vec3(0.0f, size.y + GEM_HEIGHT + KEY_SIZE, 0.0f));
        camera->SetCameraPosition(frame);
    }
    if (DecorationsGenerator* decorations = DecorationsGenerator::instance)
        decorations->CreateDecorations(wallRadius);

    if (ChallengeSource::IsChallengeActive())
        gemNum = 0;
    else
        gemNum = KRandom::Range(bonus ? BONUS_LEVEL_GEM_NUM_RANGE : COMMON_LEVEL_GEM_NUM_RANGE);
    if (gemNum > 0) {
        // Placement asks the physics engine about the new blocks, which it sees after one step.
        if (bonus) {
            PrepareBonusPlacement();
            co_await engine::NextPhysicsStep{};
            PlaceBonusGems();
        } else {
            PrepareCommonPlacement();
            co_await engine::NextPhysicsStep{};
            PlaceCommonGemsAndKey();
        }
    }
    FinishBuild();
}

void EnvironmentController::FinishBuild() {
    if (!hasKey) currentKey.Reset();
    if (GameManager* game = GameManager::instance)
        game->SetLevelConditions(totalFirstCubeNum, gemNumGenerated, hasKey);
    else
        engine::Log::Error("No GameManager to take the level's targets", ToString());
}

void EnvironmentController::PutGemInPosition(engine::Vec3 position) {
    if (!LevelPool::instance) {
        engine::Log::Error("No level pool to take a gem from", ToString());
        return;
    }
    engine::SceneObject* gem = LevelPool::instance->GetGem(extraObjectsParent.Get());
    if (!gem) return;
    gem->GetTransform().SetPosition(position);
    gem->GetTransform().SetLocalScale(engine::Vec3(1.0f));
    if (CubeController* cube = gem->GetComponent<CubeController>()) extraCubes.emplace_back(cube);
    ++gemNumGenerated;
}

void EnvironmentController::PrepareCommonPlacement() {
    possibleCubes.clear();
    possibleCubes.reserve(POSSIBLE_CUBES_CAPACITY);
    const CameraController* camera = cam ? cam.Get() : CameraController::instance;
    const engine::Vec3 angles = camera ? camera->initialAngles : FALLBACK_CAMERA_ANGLES;
    cameraLookingVector = engine::QuatFromEuler(angles) * engine::Vec3(0.0f, 0.0f, 1.0f);
}

bool EnvironmentController::CanCarryGem(CubeController& cube) {
    if (cube.GetCubeType() != CubeType::BLOCK) return false;
    const engine::Transform& transform = cube.GetTransform();
    if (!IsUnitScale(transform.GetLocalScale(), UNIT_SCALE_TOLERANCE)) return false;
    const engine::Vec3 euler = transform.GetEulerAngles();
    if (!IsDivisible(euler.x, 90.0f, RIGHT_ANGLE_TOLERANCE) || !IsDivisible(euler.z, 90.0f, RIGHT_ANGLE_TOLERANCE))
        return false;
    engine::PhysicsWorld& physics = GetWorld().GetExtension<engine::PhysicsWorld>();
    // The top must be what the camera sees along its view ray. Only blocks of the level can stand
    // in front of it, so the ray starts just above the level's highest point and ends just past
    // the top: every block it crosses is tested, and a ray through the whole level costs as many
    // tests as the level has blocks along it.
    const engine::Vec3 top = WorldTop(cube);
    const float levelTop = bounds.Size().y;  // the level stands on the ground
    const float descent = -cameraLookingVector.y;
    const bool steep = descent > MIN_RAY_DESCENT;
    const float lead =
        steep ? std::clamp((levelTop + RAY_HEADROOM - top.y) / descent, RAY_HEADROOM, CAMERA_DISTANCE) : CAMERA_DISTANCE;
    engine::RaycastHit hit;
    if (!physics.Raycast(top - cameraLookingVector * lead, cameraLookingVector, hit,
                         steep ? lead + RAY_OVERSHOOT : RAYCAST_DISTANCE, CUBE_LAYER_MASK))
        return false;
    // ...with nothing standing on it.
    if (physics.OverlapBox(Above(top, ON_TOP_PROBE_HEIGHT), engine::Vec3(ON_TOP_PROBE_HALF_EXTENT), tempResults,
                           engine::QUAT_IDENTITY, CUBE_LAYER_MASK) > 0)
        return false;
    return hit.collider && &hit.collider->GetSceneObject() == &cube.GetSceneObject();
}

void EnvironmentController::PlaceCommonGemsAndKey() {
    // Lazily, block by block, stopping at each block's first failed test.
    for (const auto& handle : cubes)
        if (CubeController* cube = handle.Get(); cube && CanCarryGem(*cube)) possibleCubes.emplace_back(cube);
    for (int i = 0; i < gemNum && !possibleCubes.empty(); ++i) {
        const int pick = KRandom::Index(static_cast<int>(possibleCubes.size()));
        if (CubeController* cube = possibleCubes[static_cast<size_t>(pick)].Get())
            PutGemInPosition(Above(WorldTop(*cube), GEM_HEIGHT));
        possibleCubes.erase(possibleCubes.begin() + pick);
    }
    if (!KeyAvailability::IsKeyAvailable() || possibleCubes.empty() || !LevelPool::instance) return;
    const int pick = KRandom::Index(static_cast<int>(possibleCubes.size()));
    CubeController* cube = possibleCubes[static_cast<size_t>(pick)].Get();
    if (!cube) return;
    engine::SceneObject* key = LevelPool::instance->GetKey(extraObjectsParent.Get());
    if (!key) return;
    key->GetTransform().SetPosition(Above(WorldTop(*cube), KEY_HEIGHT));
    key->GetTransform().SetLocalScale(engine::Vec3(KEY_SIZE));
    hasKey = true;
    currentKey = key->GetComponent<CubeController>();
    if (CubeController* cube = currentKey.Get()) extraCubes.emplace_back(cube);
}

void EnvironmentController::PrepareBonusPlacement() {
    dotDistance = MIN_DISTANCE_BETWEEN_GEM;
    const int rows = static_cast<int>(depth);
    const int columns = static_cast<int>(horizontalSize);
    dots.assign(static_cast<size_t>(std::max(rows, 0)),
                std::vector<bool>(static_cast<size_t>(std::max(columns, 0)), false));
    startDotPosition = {-dotDistance * static_cast<float>((columns - 1) / 2),
                        dotDistance * static_cast<float>((rows - 1) / 2)};
    HoleController* hole = holeController ? holeController.Get() : HoleController::instance;
    if (hole) {
        const engine::Vec3 start = hole->GetTransform().GetPosition();
        holeCenterPosition = {start.x, start.z};
        holeGravityRadius = hole->GetGravityRadius();
        holeRadius = hole->GetHoleRadius();
    } else {
        holeCenterPosition = engine::Vec2(0.0f);
        holeGravityRadius = holeRadius = 0.0f;
    }
}

void EnvironmentController::PlaceBonusGems() {
    engine::PhysicsWorld& physics = GetWorld().GetExtension<engine::PhysicsWorld>();
    const float holeNearEdge = glm::length(holeCenterPosition) - holeRadius;
    const float sideLimit = horizontalSize * 0.5f - GEM_BORDER_MARGIN;
    for (size_t r = 0; r < dots.size(); ++r)
        for (size_t c = 0; c < dots[r].size(); ++c) {
            const engine::Vec2 p = startDotPosition + engine::Vec2(static_cast<float>(c) * dotDistance,
                                                                   -static_cast<float>(r) * dotDistance);
            dots[r][c] = !(glm::length(p) >= holeNearEdge || std::abs(p.x) >= sideLimit ||
                           glm::distance(p, holeCenterPosition) < holeGravityRadius + GEM_HOLE_MARGIN ||
                           physics.OverlapBox({p.x, 0.0f, p.y}, BONUS_DOT_PROBE_HALF_EXTENTS, tempResults,
                                              engine::QUAT_IDENTITY, CUBE_LAYER_MASK) > 0);
        }
    std::vector<engine::Vec2> candidates = FindBonusCandidates();
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](engine::Vec2 a, engine::Vec2 b) { return glm::length(a) < glm::length(b); });
    const engine::Vec3 size = bounds.Size();
    levelRadius = 0.5f * std::sqrt(size.x * size.x + size.z * size.z);
    auto gemAt = [this](engine::Vec2 point) { PutGemInPosition({point.x, GEM_HEIGHT, point.y}); };

    const size_t wanted = static_cast<size_t>(gemNum);
    if (candidates.size() > wanted && glm::length(candidates[wanted - 1]) < levelRadius) {
        // Enough room inside the level's circle: spread the gems at random over it.
        int last = 0;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (glm::length(candidates[i]) < levelRadius) last = static_cast<int>(i);
        for (int i = 0; i < gemNum; ++i) {
            const int pick = KRandom::Index(last - i);
            gemAt(candidates[static_cast<size_t>(pick)]);
            candidates.erase(candidates.begin() + pick);
        }
    } else {
        // Nearest first: a ring around a small level.
        for (size_t i = 0; i < std::min(wanted, candidates.size()); ++i) gemAt(candidates[i]);
    }
}

std::vector<engine::Vec2> EnvironmentController::FindBonusCandidates() {
    std::vector<engine::Vec2> candidates;
    candidates.reserve(BONUS_CANDIDATE_CAPACITY);
    const int rows = static_cast<int>(dots.size());
    const int columns = rows > 0 ? static_cast<int>(dots.front().size()) : 0;
    const int cellCount = rows * columns;
    if (cellCount == 0) return candidates;
    const float d = dotDistance;
    int r = 0;
    int c = 0;
    // Each candidate clears the flags around it, and a candidate's own cell is always flagged, so
    // every pass has fewer free cells than the last and the search ends.
    while (true) {
        const int wanted = KRandom::Range(1, 3);
        int visited = 0;
        int found = 0;
        while (found < wanted) {
            if (++c >= columns) {
                c = 0;
                if (++r >= rows) r = 0;
            }
            ++visited;
            if (dots[static_cast<size_t>(r)][static_cast<size_t>(c)]) ++found;
            if (visited >= cellCount) return candidates;
        }
        const float a = KRandom::Range(0.0f, d);
        const float b = KRandom::Range(0.0f, d);
        candidates.push_back(startDotPosition + engine::Vec2(static_cast<float>(c) * d - 0.5f * d + a,
                                                             -static_cast<float>(r) * d - 0.5f * d - b));
        for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, rows - 1); ++rr)
            for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, columns - 1); ++cc)
                dots[static_cast<size_t>(rr)][static_cast<size_t>(cc)] = false;
    }
}

void EnvironmentController::OnRevive() {
    HoleController* hole = holeController ? holeController.Get() : HoleController::instance;
    const engine::Vec3 holePosition = hole ? hole->GetTransform().GetPosition() : engine::Vec3(0.0f);
    for (CubeController* cube : LevelCubes()) {
        if (cube->GetCubeType() != CubeType::LETHAL || !cube->GetSceneObject().IsActiveSelf()) continue;
        const engine::Vec3 position = cube->GetTransform().GetPosition();
        const float distance = glm::length(engine::Vec2(position.x - holePosition.x, position.z - holePosition.z));
        if (distance < REVIVE_CLEAR_DISTANCE || cube->IsAwoken()) cube->GetSceneObject().SetActive(false);
    }
}

void EnvironmentController::OnSkipLevel() {
    CubeController* key = currentKey.Get();
    currentKey.Reset();
    if (!key || key->IsDestroyed() || !key->GetSceneObject().IsActiveSelf()) return;
    if (GameManager* game = GameManager::instance) game->CubeDestroyed(*key);
    key->GetSceneObject().SetActive(false);
}

}  // namespace blockfall
