// Rendering scenarios; they draw offscreen through SDL's offscreen video driver and Mesa.
#include <epoxy/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "engine/files/Files.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Ground.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

#ifndef BLOCKFALL_SOURCE_ASSETS
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

namespace {

// Draws a growing field of identical blocks offscreen and reports what a frame of it costs. Both
// scenarios open the platform first and return only an error figure if that fails. Each keeps a
// single world and tops it up to the next block count, so the targets must ascend. One scenario
// times every size with and without shadows to find the shadow pass's share; the other runs one
// frame per size and reads the draw call counter.
constexpr float FRAME = 1.0f / 60.0f;  // seconds
constexpr int HEAP_WIDTH = 50;         // blocks along x; rows grow along z
// Run before every measurement, so also again after each change of the shadow setting.
constexpr int RENDER_WARMUP_FRAMES = 5;
constexpr int RENDER_MEASURED_FRAMES = 60;

// Counts only time the calling thread spends on a CPU: sleeping, waiting and the work of other
// threads are left out. Only the difference of two readings is meaningful.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper of
// the two middle values: 60 samples pick index 30, and {1, 2, 3, 4} gives 3. A few slow frames
// hardly move the result.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A camera, the sun, the ground and an opening, as the game's playground has them.
void BuildStage(engine::World& world, float orthographicSize) {
    engine::SceneObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cameraObject.GetTransform().SetEulerAngles(engine::Vec3(55.0f, 0.0f, 0.0f));
    // 40 / tan(55 degrees) is about 28, so the view axis meets the ground near the origin, around
    // which the blocks are laid.
    cameraObject.GetTransform().SetPosition(engine::Vec3(0.0f, 40.0f, -28.0f));
    engine::Camera* camera = cameraObject.AddComponent<engine::Camera>();
    camera->orthographicSize = orthographicSize;
    camera->farClipPlane = 200.0f;
    world.CreateObject("Sun").AddComponent<engine::Light>();
    world.CreateObject("Ground").AddComponent<engine::Ground>()->size = engine::Vec2(120.0f, 120.0f);
    world.CreateObject("Hole").AddComponent<engine::GroundOpening>()->radius = 2.0f;
}

// The two medians are taken separately, so they may come from different frames.
struct FrameCost {
    double cpu = 0.0;       // ms of main-thread CPU per frame
    double finished = 0.0;  // ms of wall time per frame until the GPU has finished it
};

FrameCost MeasureFrames(engine::World& world) {
    for (int i = 0; i < RENDER_WARMUP_FRAMES; ++i) world.RunFrame(FRAME);
    // Empties the GPU's queue, or the first measured frame would also wait for warm-up work.
    glFinish();
    std::vector<double> cpu, finished;
    for (int i = 0; i < RENDER_MEASURED_FRAMES; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMilliseconds();
        world.RunFrame(FRAME);
        // Read before glFinish, so waiting for the GPU does not count as the frame's CPU cost.
        cpu.push_back(ThreadCpuMilliseconds() - cpuStart);
        // Without this the wall time would cover only submitting the commands. It also lets the
        // next sample start with an idle GPU.
        glFinish();
        finished.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return {Median(cpu), Median(finished)};
}

}  // namespace

BENCH_SCENARIO("render-frame",
               "main-thread CPU and finished-frame time per frame at 540x960 for 100, 1,166 and 5,000 blocks, with the shadow pass's share") {
    bench::Figures figures;
    engine::World world;
    std::string error;
    std::unique_ptr<engine::Platform> platform = bench::OpenOffscreen(world, error);
    if (!platform) {
        figures["error"] = "no offscreen GL context: " + error;
        return figures;
    }
    BuildStage(world, 45.0f);
    auto cube = engine::Mesh::Cube();
    auto material = std::make_shared<engine::Material>(engine::Color(0.25f, 0.72f, 0.98f, 1.0f), "Block");
    // A reference into the world's own settings: changing shadows below affects the frames run
    // afterwards.
    engine::RenderSettings& settings = world.GetExtension<engine::RenderWorld>().Settings();
    int placed = 0;
    for (int target : {100, 1166, 5000}) {
        // A square of blocks around the origin, one unit apart.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(target))));
        for (; placed < target; ++placed) {
            engine::SceneObject& block = world.CreateObject("Block");
            // The remainder picks the column and the integer quotient the row. With a side of 10,
            // block 37 is column 7, row 3, at x = 2 and z = -2.
            block.GetTransform().SetPosition(engine::Vec3(static_cast<float>(placed % side) - side * 0.5f, 0.5f,
                                                          static_cast<float>(placed / side) - side * 0.5f));
            block.AddComponent<engine::MeshRenderer>(cube, material);
        }
        settings.shadows = true;
        const FrameCost lit = MeasureFrames(world);
        // Same blocks, same camera, only shadows off, so the difference from the run before is the
        // cost of shadows.
        settings.shadows = false;
        const FrameCost unshadowed = MeasureFrames(world);
        settings.shadows = true;
        const std::string prefix = "blocks_" + std::to_string(target) + "_";
        figures[prefix + "cpu_ms"] = lit.cpu;
        figures[prefix + "cpu_per_block_us"] = lit.cpu * 1000.0 / target;
        figures[prefix + "finished_ms"] = lit.finished;
        // 4 ms with shadows and 3 ms without give 0.25. Noise can make the unshadowed run the
        // slower one; the clamp then reports 0 rather than a negative share.
        figures[prefix + "shadow_share_cpu"] = lit.cpu > 0.0 ? std::max(0.0, 1.0 - unshadowed.cpu / lit.cpu) : 0.0;
        figures[prefix + "shadow_share_finished"] =
            lit.finished > 0.0 ? std::max(0.0, 1.0 - unshadowed.finished / lit.finished) : 0.0;
    }
    return figures;
}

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
            // Rows are always 50 wide, so later blocks extend the heap along z without moving
            // earlier ones. Block 120 is column 20, row 2, at x = -5 and z = -23.
            block.GetTransform().SetPosition(engine::Vec3(static_cast<float>(placed % HEAP_WIDTH) - HEAP_WIDTH * 0.5f,
                                                          0.5f, static_cast<float>(placed / HEAP_WIDTH) - 25.0f));
            block.AddComponent<engine::MeshRenderer>(cube, material);
        }
        // One frame without warm-up is enough, since a count is read here and not a time.
        world.RunFrame(FRAME);
        figures["blocks_" + std::to_string(target)] = platform->GetRenderSystem().DrawCallCount();
    }
    return figures;
}
