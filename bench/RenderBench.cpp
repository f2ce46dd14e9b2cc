// Rendering scenarios; they draw offscreen through SDL's offscreen video driver and Mesa.
#include <memory>
#include <string>

#include "bench/Bench.h"
#include "engine/files/Files.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Ground.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

#ifndef BLOCKFALL_SOURCE_ASSETS
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

namespace {

constexpr float FRAME = 1.0f / 60.0f;  // seconds
constexpr int HEAP_WIDTH = 50;         // blocks along x; rows grow along z

}  // namespace

BENCH_SCENARIO("draw-calls",
               "draw calls per frame of a level of 100, 1,000 and 2,500 blocks of one mesh and material") {
    bench::Figures figures;
    engine::World world;
    std::string error;
    std::unique_ptr<engine::Platform> platform = bench::OpenOffscreen(world, error);
    if (!platform) {
        figures["error"] = "no offscreen GL context: " + error;
        return figures;
    }
    engine::SceneObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cameraObject.GetTransform().SetEulerAngles(engine::Vec3(55.0f, 0.0f, 0.0f));
    cameraObject.GetTransform().SetPosition(engine::Vec3(0.0f, 40.0f, -28.0f));
    engine::Camera* camera = cameraObject.AddComponent<engine::Camera>();
    camera->orthographicSize = 45.0f;
    camera->farClipPlane = 200.0f;
    world.CreateObject("Sun").AddComponent<engine::Light>();
    world.CreateObject("Ground").AddComponent<engine::Ground>()->size = engine::Vec2(120.0f, 120.0f);
    world.CreateObject("Hole").AddComponent<engine::GroundOpening>()->radius = 2.0f;

    auto cube = engine::Mesh::Cube();
    auto material = std::make_shared<engine::Material>(engine::Color(0.25f, 0.72f, 0.98f, 1.0f), "Block");
    int placed = 0;
    for (int target : {100, 1000, 2500}) {
        for (; placed < target; ++placed) {
            engine::SceneObject& block = world.CreateObject("Block");
            block.GetTransform().SetPosition(engine::Vec3(static_cast<float>(placed % HEAP_WIDTH) - HEAP_WIDTH * 0.5f,
                                                          0.5f, static_cast<float>(placed / HEAP_WIDTH) - 25.0f));
            block.AddComponent<engine::MeshRenderer>(cube, material);
        }
        world.RunFrame(FRAME);
        figures["blocks_" + std::to_string(target)] = platform->GetRenderSystem().DrawCallCount();
    }
    return figures;
}
