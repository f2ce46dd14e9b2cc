#pragma once
// A headless game-scene stand-in for level construction: the buses, the level progression, the
// level pool with the game's own block, gem and key templates, a camera, a hole with its trigger
// volumes, the walls, the ground, scenery, and the level reader and builder, in the order the game
// scene wires them. Level files are written into a temporary streaming-assets folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/LevelObjects.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/files/Lzma.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/LevelPool.h"
#include "src/core/MessageManager.h"
#include "src/features/chestroom/KeyAvailability.h"
#include "src/features/roadmap/RoadMapManager.h"
#include "src/gameplay/CameraController.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/DecorationsGenerator.h"
#include "src/levels/EnvironmentController.h"
#include "src/levels/LevelFormat.h"
#include "src/levels/LevelGenerator.h"
#include "src/levels/PlaygroundWalls.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "tests/TestSupport.h"

namespace leveltest {

using namespace blockfall;
using engine::SceneObject;
using engine::Vec3;

constexpr float FRAME = 1.0f / 60.0f;
constexpr int WALL_LAYER = 12;
constexpr float HOLE_TRIGGER_RADIUS = 0.5f;     // local units, before the hole's per-level scale
constexpr float GRAVITY_TRIGGER_RADIUS = 1.0f;

class FakeChallenges : public ChallengeSource {
public:
    int active = -1;
    int GetActiveChallengeIndex() const override { return active; }
    void StartChallenge(int index) override { active = index; }
};

class FakeChestRoom : public KeyAvailability {
public:
    bool offered = false;
    bool IsKeyOffered() const override { return offered; }
};

// One block record of a level file.
inline LevelBlock Block(Vec3 position, CubeType type = CubeType::BLOCK, Vec3 euler = Vec3(0.0f),
                        Vec3 scale = Vec3(1.0f)) {
    LevelBlock block;
    block.position = position;
    block.euler = euler;
    block.scale = scale;
    block.type = type;
    return block;
}

class LevelWorld {
public:
    LevelWorld() : previousPaths(engine::Paths::Current()) {
        engine::Paths paths = previousPaths;
        paths.persistentData = dir.Path() / "data";
        paths.config = dir.Path() / "config";
        paths.streamingAssets = dir.Path() / "StreamingAssets";
        engine::Paths::SetCurrent(paths);
        KRandom::Seed(1234);
        ChallengeSource::instance = &challenges;
        KeyAvailability::instance = &chestRoom;

        SceneObject& managers = world.CreateObject("Managers");
        events = managers.AddComponent<EventManager>();
        managers.AddComponent<MessageManager>();
        levels = managers.AddComponent<LevelManager>();
        roadMap = managers.AddComponent<RoadMapManager>();

        templates = MakeLevelTemplates(world);
        pool = world.CreateObject("LevelPool").AddComponent<LevelPool>();
        pool->pooledTemplates = {
            {templates.gem, 0}, {templates.gemPickupCircle, 0}, {templates.key, 0}, {templates.cube, 0}};

        SceneObject& ground = world.CreateObject("Ground");
        ground.GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
        ground.AddComponent<engine::BoxCollider>(Vec3(400.0f, 1.0f, 400.0f));

        game = world.CreateObject("GameManager").AddComponent<GameManager>();
        hole = MakeHole();
        SceneObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.SetTag(engine::Camera::MAIN_CAMERA_TAG);
        cameraObject.GetTransform().SetPosition({0.0f, 30.0f, -20.0f});
        cameraObject.GetTransform().SetLocalEulerAngles({60.0f, 0.0f, 0.0f});
        camera = cameraObject.AddComponent<engine::Camera>();
        camera->SetAspect(9.0f / 16.0f);
        cameraController = cameraObject.AddComponent<CameraController>();
        SceneObject& walls = world.CreateObject("Walls");
        PlaygroundWalls::Build(walls, WALL_LAYER, std::make_shared<engine::Material>(engine::Color(1.0f), "Wall"));
        circleWalls = walls.Find(EnvironmentController::CIRCLE_WALLS_NAME);
        rectangleWalls = walls.Find(EnvironmentController::RECTANGLE_WALLS_NAME);

        SceneObject& environment = world.CreateObject("Environment");
        generator = environment.AddComponent<LevelGenerator>();
        builder = environment.AddComponent<EnvironmentController>();
        decorations = world.CreateObject("Decorations").AddComponent<DecorationsGenerator>();

        world.RunFrame(FRAME);  // every Start: subscriptions, pools filled
        log.Clear();            // a bare world's warnings (no loading queue, no configuration)
    }

    ~LevelWorld() { engine::Paths::SetCurrent(previousPaths); }

    // Encodes, compresses and writes a level file where the level reader looks for it.
    void WriteLevel(LevelType type, int number, const DecodedLevel& level) {
        const std::vector<uint8_t> data =
            type == LevelType::BONUS ? LevelFormat::EncodeBonus(level) : LevelFormat::EncodeCommon(level);
        WriteFile(*LevelFormat::GetSerializedLevelAddress(static_cast<int>(type), number),
                  engine::CompressLzmaAlone(data));
    }
    void WriteFile(const std::string& address, const std::vector<uint8_t>& bytes) {
        std::string error;
        const bool written = engine::WriteFileAtomically(engine::Paths::Current().streamingAssets / address,
                                                         std::string(bytes.begin(), bytes.end()), error);
        if (!written) ADD_FAILURE() << error;
    }

    // A level start as the scene flow does it: PreInit, then Init, then frames until the build ends.
    void StartLevel() {
        events->Call<Events::Core::PreInit>();
        events->Call<Events::Core::Init>();
        RunUntilBuilt();
    }
    void RunUntilBuilt() {
        for (int frame = 0; frame < 10 && builder->IsBuilding(); ++frame) world.RunFrame(FRAME);
        if (builder->IsBuilding()) ADD_FAILURE() << "the build did not end";
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(FRAME);
    }
    // The common level file 1 holds `blocks`; the player is on pass `playthrough` of the common levels.
    void PlayCommonLevel(const std::vector<LevelBlock>& blocks, int playthrough = 0, float defaultYRotation = -45.0f) {
        WriteLevel(LevelType::COMMON, 1, DecodedLevel{defaultYRotation, blocks});
        levels->commonLevelNumber = playthrough + 1;  // one shipped level: every later number replays it
        StartLevel();
    }

    std::vector<CubeController*> Blocks() const {
        std::vector<CubeController*> blocks;
        if (SceneObject* level = builder->GetCurrentLevelObject())
            for (const auto& child : level->Children())
                if (auto* cube = child->GetComponent<CubeController>()) blocks.push_back(cube);
        return blocks;
    }
    // The block built from the record at `position` (files group blocks, so their order is the file's).
    CubeController* BlockAt(Vec3 position) const {
        for (CubeController* cube : Blocks())
            if (glm::distance(cube->GetTransform().GetLocalPosition(), position) < 1e-3f) return cube;
        ADD_FAILURE() << "no block from the record at " << position.x << ", " << position.y << ", " << position.z;
        return nullptr;
    }
    // The active gems and keys under the extra objects.
    std::vector<CubeController*> Extras(CubeType type) const {
        std::vector<CubeController*> found;
        for (const auto& child : builder->extraObjectsParent->Children())
            if (auto* cube = child->GetComponent<CubeController>())
                if (child->IsActiveSelf() && cube->GetCubeType() == type) found.push_back(cube);
        return found;
    }
    // Teleports the hole (and its trigger volumes) to a point on the ground.
    void MoveHole(Vec3 position) {
        hole->GetComponent<engine::Rigidbody>()->SetPosition(position);
        hole->GetTransform().SetPosition(position);
    }

    testsupport::TempDir dir;
    engine::Paths previousPaths;
    engine::LogCapture log;
    FakeChallenges challenges;
    FakeChestRoom chestRoom;
    engine::World world;
    EventManager* events = nullptr;
    LevelManager* levels = nullptr;
    RoadMapManager* roadMap = nullptr;
    LevelTemplates templates;
    LevelPool* pool = nullptr;
    GameManager* game = nullptr;
    SceneObject* hole = nullptr;
    engine::Camera* camera = nullptr;
    CameraController* cameraController = nullptr;
    SceneObject* circleWalls = nullptr;
    SceneObject* rectangleWalls = nullptr;
    LevelGenerator* generator = nullptr;
    EnvironmentController* builder = nullptr;
    DecorationsGenerator* decorations = nullptr;

private:
    SceneObject* MakeHole() {
        SceneObject& object = world.CreateObject(HoleController::NAME);
        object.SetTag(HoleController::TAG);
        object.AddComponent<engine::Rigidbody>()->SetKinematic(true);
        object.AddComponent<HoleController>();
        for (auto [name, radius] : {std::pair{CubeController::HOLE_TRIGGER, HOLE_TRIGGER_RADIUS},
                                    std::pair{CubeController::GRAVITY_TRIGGER, GRAVITY_TRIGGER_RADIUS}}) {
            SceneObject& trigger = world.CreateObject(name, &object);
            trigger.AddComponent<engine::CapsuleCollider>(radius, 2.0f)->SetTrigger(true);
        }
        return &object;
    }
};

}  // namespace leveltest
