// The game scene: camera and light, the ground and the playground's walls, the hole with its
// trigger volumes and effects, and the level's managers and pool.
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "app/LevelObjects.h"
#include "app/Scenes.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Ground.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/files/Files.h"
#include "src/ui/layouts/NoInternetLayout.h"
#include "src/core/LevelPool.h"
#include "src/features/idle/IdleIsland.h"
#include "src/gameplay/BlockMaterialManager.h"
#include "src/gameplay/CameraController.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/gameplay/HoleController.h"
#include "src/gameplay/PlaygroundLook.h"
#include "src/features/skins/SkinFactory.h"
#include "src/levels/DecorationsGenerator.h"
#include "src/levels/EnvironmentController.h"
#include "src/levels/LevelGenerator.h"
#include "src/levels/PlaygroundWalls.h"
#include "src/ui/layouts/RoadMapLayout.h"

namespace blockfall {
namespace {

// Engine layers of the game scene besides the blocks' own (9, 10, 15, 16).
constexpr int GROUND_LAYER = 8;
// The pit's wall boxes use this layer, separate from WALL_LAYER, so the pit can hold only the
// blocks inside the opening and the playground's walls only those on the ground.
constexpr int HOLE_WALL_LAYER = 11;
constexpr int WALL_LAYER = 12;
constexpr int HOLE_LAYER = 13;

constexpr float OPENING_RADIUS = HoleController::OPENING_RADIUS;
constexpr float GRAVITY_RADIUS = 3.4f;
// Small enough that a block touching it lies wholly inside the pit's walls: a block switched to
// the in-hole layer while it overlaps a wall would be shot out of the pit.
constexpr float IN_HOLE_RADIUS = 0.6f;
constexpr float PIT_RADIUS = 2.6f;         // local units; hidden below the ground outside the opening
constexpr float PIT_DEPTH = 5.0f;          // world units of the walls around the pit
constexpr int HOLE_WALL_SEGMENTS = 16;
constexpr int GEM_PICKUP_RAYS = 8;
constexpr engine::Color WALL_COLOR{0.98f, 0.98f, 0.99f, 1.0f};
constexpr engine::Color GROUND_COLOR{0.93f, 0.92f, 0.95f, 1.0f};
constexpr engine::Color RAY_COLOR{1.0f, 0.95f, 0.6f, 1.0f};

// Layer names are set through static calls, while the collision table belongs to this world's
// PhysicsWorld. Pairs between two block layers are not touched here and keep the setting the
// physics world gives them.
void SetUpLayers(engine::World& world) {
    engine::Layers::SetName(GROUND_LAYER, "Ground");
    engine::Layers::SetName(CubeController::RELEASED_CUBE_LAYER, "Cube");
    engine::Layers::SetName(CubeController::IN_HOLE_CUBE_LAYER, "CubeInHole");
    engine::Layers::SetName(HOLE_WALL_LAYER, "HoleWall");
    engine::Layers::SetName(WALL_LAYER, "Wall");
    engine::Layers::SetName(HOLE_LAYER, "Hole");
    engine::Layers::SetName(CubeController::RELEASED_LETHAL_LAYER, "Lethal");
    engine::Layers::SetName(CubeController::IN_HOLE_LETHAL_LAYER, "LethalInHole");

    engine::PhysicsWorld& physics = world.GetExtension<engine::PhysicsWorld>();
    // Normal and lethal blocks have a layer each for both states, and the loops below give the two
    // kinds the same rules.
    const int released[] = {CubeController::RELEASED_CUBE_LAYER, CubeController::RELEASED_LETHAL_LAYER};
    const int inHole[] = {CubeController::IN_HOLE_CUBE_LAYER, CubeController::IN_HOLE_LETHAL_LAYER};
    // Clearing comes first because the loops below switch single pairs back on; run after them it
    // would wipe them out. The block layer is the second argument here and the first one below, so
    // the table has to treat a pair the same in either order.
    for (int layer : {GROUND_LAYER, HOLE_WALL_LAYER, WALL_LAYER, HOLE_LAYER})
        for (int other = 0; other < engine::SceneObject::LAYER_COUNT; ++other) physics.SetLayerCollision(layer, other, false);
    // Blocks on the ground stand on it and are kept in by the walls; inside the opening they fall
    // through the ground and are held by the pit's walls instead.
    for (int layer : released) {
        physics.SetLayerCollision(layer, GROUND_LAYER, true);
        physics.SetLayerCollision(layer, WALL_LAYER, true);
        // The hole's colliders on this layer are all triggers, so this pair lets them notice
        // blocks without holding any up.
        physics.SetLayerCollision(layer, HOLE_LAYER, true);
    }
    // Ground and wall stay off for these layers, which is what lets a block sink through the solid
    // ground slab, as the slab itself has no hole in it.
    for (int layer : inHole) {
        physics.SetLayerCollision(layer, HOLE_WALL_LAYER, true);
        physics.SetLayerCollision(layer, HOLE_LAYER, true);
    }
}

// The new object goes into its parent's world, so helpers that build below the hole need neither
// the world nor the scene.
engine::SceneObject& Child(engine::SceneObject& parent, const char* name) {
    return parent.GetWorld().CreateObject(name, &parent);
}

// Each trigger gets a child object of its own, since the trigger is told apart by that object's
// name. The centre is shifted only in y, which keeps every capsule on the hole's axis.
void AddTrigger(engine::SceneObject& hole, const char* name, float radius, float height, float centerY) {
    engine::SceneObject& trigger = Child(hole, name);
    trigger.SetLayer(HOLE_LAYER);
    auto* capsule = trigger.AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(radius);
    capsule->SetHeight(height);
    capsule->SetCenter({0.0f, centerY, 0.0f});
    capsule->SetTrigger(true);
}

// Returns the particle system so that the caller can change single settings. The normal shred
// keeps the default colour and the lethal one is turned red.
engine::ParticleSystem& AddShred(engine::SceneObject& parent, const char* name) {
    engine::SceneObject& object = Child(parent, name);
    auto* particles = object.AddComponent<engine::ParticleSystem>();
    particles->startSize = 0.16f;
    particles->startSpeed = 4.0f;
    particles->startLifetime = 0.6f;
    particles->coneAngle = 35.0f;
    particles->shapeRadius = 0.4f;
    particles->gravityModifier = 1.6f;
    particles->maxParticles = 1500;
    return *particles;
}

// Builds the hole from the root down. The names of the children are part of the contract:
// GameSceneLookups lists most of them as paths.
void BuildHole(engine::World& world, engine::Scene& scene, const PlaygroundLook& look) {
    engine::SceneObject& hole = world.CreateObjectIn(scene, HoleController::NAME);
    hole.SetTag(HoleController::TAG);
    hole.SetLayer(HOLE_LAYER);
    // A kinematic body without gravity is moved by code alone, so blocks that pile up against the
    // hole cannot push it and it does not fall.
    auto* body = hole.AddComponent<engine::Rigidbody>();
    body->SetKinematic(true);
    body->SetUseGravity(false);

    // Tall: a stack above the opening wakes up to its top, so no frozen block is left floating.
    AddTrigger(hole, CubeController::HOLE_TRIGGER, OPENING_RADIUS, 40.0f, 0.0f);
    AddTrigger(hole, CubeController::GRAVITY_TRIGGER, GRAVITY_RADIUS, 40.0f, 0.0f);
    // Centred 2.5 below the ground, so more of this capsule lies in the pit than above it.
    AddTrigger(hole, CubeController::IN_HOLE_TRIGGER, IN_HOLE_RADIUS, 8.0f, -2.5f);

    // The pit's walls: a ring of boxes below the ground that only blocks inside the opening touch.
    engine::SceneObject& walls = Child(hole, "HoleWalls");
    // Sixteen boxes stand 22.5 degrees apart around the hole's axis.
    for (int i = 0; i < HOLE_WALL_SEGMENTS; ++i) {
        const float angle = glm::two_pi<float>() * static_cast<float>(i) / HOLE_WALL_SEGMENTS;
        engine::SceneObject& segment = Child(walls, "Segment");
        segment.SetLayer(HOLE_WALL_LAYER);
        const float distance = PIT_RADIUS;
        // The centre lies at -2.5 - 0.02 = -2.52, so at scale 1 a box reaches from -0.02 down to
        // -5.02 and its top stays just under the ground's surface at 0.
        segment.GetTransform().SetLocalPosition({distance * std::cos(angle), -PIT_DEPTH * 0.5f - 0.02f, distance * std::sin(angle)});
        // Turns the box's thin x side to face outwards. Segment 4, at 90 degrees, stands at (0,
        // 2.6) in x and z, and its yaw of -90 points local x along +z.
        segment.GetTransform().SetLocalEulerAngles({0.0f, -glm::degrees(angle), 0.0f});
        auto* box = segment.AddComponent<engine::BoxCollider>();
        // The z size is the side of a 16-sided ring drawn around the radius, plus an overlap that
        // closes the corners: 2 * 2.6 * tan(11.25 degrees) is about 1.03, so about 1.13 with the
        // extra 0.1. The box is 0.3 thick, which puts its inner face at 2.45.
        box->SetSize({0.3f, PIT_DEPTH, 2.0f * distance * std::tan(glm::pi<float>() / HOLE_WALL_SEGMENTS) + 0.1f});
    }
    engine::SceneObject& opening = Child(hole, "Opening");
    auto* openingLook = opening.AddComponent<engine::GroundOpening>();
    openingLook->radius = OPENING_RADIUS;
    look.ApplyTo(*openingLook);

    engine::SceneObject& shred = Child(hole, "ShredParticles");
    // Slightly below the surface, so the shreds start inside the opening.
    shred.GetTransform().SetLocalPosition({0.0f, -0.3f, 0.0f});
    AddShred(shred, "Normal");
    AddShred(shred, "Lethal").startColor = engine::Color(0.92f, 0.16f, 0.18f, 1.0f);

    engine::SceneObject& rays = Child(hole, "GemPickupRays");
    // All the rays are given this one mesh and material. Alpha starts at 0, so nothing shows until
    // it is raised.
    auto rayMesh = engine::Mesh::Plane(1.0f);
    auto rayMaterial = std::make_shared<engine::Material>(RAY_COLOR, "GemPickupRay");
    rayMaterial->lit = false;
    rayMaterial->SetAlpha(0.0f);
    for (int i = 0; i < GEM_PICKUP_RAYS; ++i) {
        engine::SceneObject& ray = Child(rays, "Ray");
        // The ray object stays at the hole's centre and only turns, in steps of 45 degrees; its
        // quad is pushed out along local z, so the turn carries it around the opening.
        ray.GetTransform().SetLocalEulerAngles({0.0f, 360.0f * static_cast<float>(i) / GEM_PICKUP_RAYS, 0.0f});
        engine::SceneObject& quad = Child(ray, "Quad");
        // The offset of 1.2 is half the z scale of 2.4, so with a plane one unit long the inner
        // end lies on the opening's rim.
        quad.GetTransform().SetLocalPosition({0.0f, 0.03f, OPENING_RADIUS + 1.2f});
        quad.GetTransform().SetLocalScale({0.35f, 1.0f, 2.4f});
        quad.AddComponent<engine::MeshRenderer>(rayMesh, rayMaterial);
    }
    engine::SceneObject& circles = Child(hole, "PickupCircles");
    Child(circles, "Anchor");  // the permanent first child

    // The worn skin's look goes under "Skin" (SkinFactory).
    Child(hole, "Skin");

    // Added last, when every child they may look up below the hole already exists.
    hole.AddComponent<HoleController>();
    hole.AddComponent<SkinFactory>();
}

void BuildWalls(engine::World& world, engine::Scene& scene) {
    // Laid out around each level by level construction.
    engine::SceneObject& walls = world.CreateObjectIn(scene, "Walls");
    // The walls go on WALL_LAYER, so they stop released blocks and let blocks in the hole pass.
    PlaygroundWalls::Build(walls, WALL_LAYER, std::make_shared<engine::Material>(WALL_COLOR, "Wall"));
}

}  // namespace

// The caller passes the object that is to carry the pool; BuildGameScene does not add one itself.
// The templates are made in that object's world, and each is listed with its count, from 1 key to
// 400 cubes.
void AddLevelPool(engine::SceneObject& managers) {
    auto* pool = managers.AddComponent<LevelPool>();
    const LevelTemplates templates = MakeLevelTemplates(managers.GetWorld());
    pool->pooledTemplates = {{templates.gem, 20}, {templates.gemPickupCircle, 6}, {templates.key, 1}, {templates.cube, 400}};
}

// Builds the scene's root objects in order, starting with the layers that the colliders rely on.
// Paths::Current() has to point at the assets folder before this is called, because the block
// palettes are read from it.
void BuildGameScene(engine::Scene& scene) {
    engine::World& world = scene.GetWorld();
    SetUpLayers(world);

    engine::SceneObject& cameraObject = world.CreateObjectIn(scene, "Main Camera");
    cameraObject.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cameraObject.GetTransform().SetLocalPosition({0.0f, 30.0f, -30.0f});
    cameraObject.GetTransform().SetLocalEulerAngles({52.0f, 0.0f, 0.0f});
    auto* camera = cameraObject.AddComponent<engine::Camera>();
    // With an orthographic view the camera's distance does not change how large things look; it
    // only has to keep the playground between the clip planes.
    camera->orthographic = true;
    camera->orthographicSize = 12.0f;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 200.0f;
    cameraObject.AddComponent<CameraController>();

    engine::SceneObject& light = world.CreateObjectIn(scene, "Directional Light");
    light.GetTransform().SetLocalEulerAngles({55.0f, -35.0f, 0.0f});
    light.AddComponent<engine::Light>();

    engine::SceneObject& ground = world.CreateObjectIn(scene, "Ground");
    ground.SetLayer(GROUND_LAYER);
    auto* groundLook = ground.AddComponent<engine::Ground>();
    groundLook->size = {90.0f, 90.0f};
    groundLook->material = std::make_shared<engine::Material>(GROUND_COLOR, "Ground");
    // Loaded once and used for both the ground and the hole's opening, so the two are drawn with
    // the same look.
    const PlaygroundLook look = PlaygroundLook::LoadShipped();
    look.ApplyTo(*groundLook);
    auto* slab = ground.AddComponent<engine::BoxCollider>();
    // Half the slab's height below zero, which puts its top exactly at y = 0, the height the hole
    // and pit are measured from. It is wider than the drawn ground (200 against 90), so a block
    // beyond the visible edge still lands.
    slab->SetCenter({0.0f, -0.5f, 0.0f});
    slab->SetSize({200.0f, 1.0f, 200.0f});

    BuildWalls(world, scene);
    BuildHole(world, scene, look);

    engine::SceneObject& level = world.CreateObjectIn(scene, "LevelManagers");
    auto* materials = level.AddComponent<BlockMaterialManager>();
    // The palettes are loaded before the game manager and level generator are added, so block
    // materials are ready for both.
    materials->LoadPalettes(engine::Paths::Current().assets / "config" / "BlockPalettes.json");
    level.AddComponent<GameManager>();
    level.AddComponent<LevelGenerator>();
    engine::SceneObject& environment = world.CreateObjectIn(scene, "Environment");
    environment.AddComponent<EnvironmentController>();
    environment.AddComponent<DecorationsGenerator>();
    // After the hole: the tap that closes the map is not also the level's first touch.
    BuildRoadMap(scene);
    BuildIdleIsland(scene);
    BuildGameUi(scene);
    BuildNoInternetOverlay(scene);
}

// These paths have to match the names given while building, so renaming an object means changing
// its entry too. The hole is listed by its constant, but its children's paths spell out "Hole" and
// the trigger names, so a change to those constants has to be repeated here.
std::vector<std::string> GameSceneLookups() {
    return {"Main Camera", HoleController::NAME, "Hole/HoleTrigger", "Hole/GravityTrigger", "Hole/InHoleTrigger",
            "Hole/ShredParticles/Normal", "Hole/ShredParticles/Lethal", "Hole/GemPickupRays", "Hole/PickupCircles",
            "Hole/Skin", "Walls/CircleWalls", "Walls/RectangleWalls", "Idle", "Idle/UI/Canvas",
            "Idle/UI/UICamera", "NoInternetOverlay/NoInternetCanvas/Elements"};
}

}  // namespace blockfall
