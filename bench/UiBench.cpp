// The UI frame: a screen of about sixty widgets (rounded buttons with shadows, labels, icons,
// panels and a progress bar) laid out, hit-tested and drawn offscreen; then the game's own start
// menu and its HUD while a level is played.
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Game.h"
#include "bench/Bench.h"
#include "engine/files/Files.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "src/core/SceneTransitionManager.h"
#include "src/gameplay/GameManager.h"
#include "src/levels/EnvironmentController.h"

namespace {

// Measures the UI twice: on a synthetic screen in a bare World, then on the real screens of an
// assembled Game. Calling UiSystem::BuildDrawList directly gives the cost of layout and draw list
// alone, while running frames gives the whole cost. The synthetic layout figures are gathered even
// without a GL context; everything after them needs one. The first platform is closed before the
// Game starts, and the Game lives in a scratch data folder that is deleted once it is gone.
constexpr float FRAME = 1.0f / 60.0f;
constexpr int BUTTONS = 12;        // each: shadow, base, label, icon
constexpr int PANELS = 8;          // plain panels
constexpr int WARMUP_FRAMES = 10;  // glyphs rasterised and textures uploaded before timing
constexpr int SAMPLES = 300;

// The position is relative to the parent, so a box hung on a button moves with it. The object is
// returned for the caller to add what it shows.
engine::SceneObject& AddBox(engine::World& world, engine::SceneObject& parent, const std::string& name,
                            engine::Vec2 position, engine::Vec2 size) {
    engine::SceneObject& object = world.CreateObject(name, &parent);
    engine::RectTransform* rect = object.AddComponent<engine::RectTransform>();
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return object;
}

void BuildScreen(engine::World& world) {
    engine::SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    for (int i = 0; i < PANELS; ++i) {
        // Rows are 140 apart and 120 high, leaving gaps of 20; y runs from -560 to 420 for the
        // eight panels.
        engine::SceneObject& panel = AddBox(world, canvas, "Panel", {0.0f, -560.0f + 140.0f * i}, {540.0f, 120.0f});
        panel.AddComponent<engine::Image>()->color = engine::Color(1.0f, 1.0f, 1.0f, 0.2f);
    }
    for (int i = 0; i < BUTTONS; ++i) {
        // Two columns, filled row by row: button 5 is in the right column of row 2, at x = 140 and
        // y = -160.
        const engine::Vec2 position(-140.0f + 280.0f * (i % 2), -500.0f + 170.0f * (i / 2));
        // A child of the canvas, not of the button, so it needs the button's position too. It is
        // 20 larger each way and shifted by 8, so it shows unevenly above and below the button.
        engine::SceneObject& shadow = AddBox(world, canvas, "Shadow", position + engine::Vec2(0, -8), {260, 130});
        engine::Image* shade = shadow.AddComponent<engine::Image>();
        shade->sprite = engine::Sprite::SoftShadow();
        shade->type = engine::Image::Type::SLICED;
        shade->color = engine::Color(0, 0, 0, 0.35f);
        engine::SceneObject& button = AddBox(world, canvas, "Button", position, {240, 110});
        engine::Image* base = button.AddComponent<engine::Image>();
        base->sprite = engine::Sprite::RoundedRectangle();
        base->type = engine::Image::Type::SLICED;
        base->color = engine::Color(0.15f, 0.55f, 0.95f, 1.0f);
        button.AddComponent<engine::Button>();
        engine::SceneObject& label = AddBox(world, button, "Text", {30, 0}, {150, 80});
        label.AddComponent<engine::Text>("Button " + std::to_string(i))->fontSize = 30.0f;
        engine::SceneObject& icon = AddBox(world, button, "Icon", {-80, 0}, {60, 60});
        icon.AddComponent<engine::Icon>(0xF005)->fontSize = 44.0f;
    }
    engine::SceneObject& bar = AddBox(world, canvas, "ProgressBar", {0, 560}, {420, 40});
    engine::Image* fill = bar.AddComponent<engine::Image>();
    fill->type = engine::Image::Type::FILLED;
    fill->fillAmount = 0.6f;
}

// The assembled game drawn offscreen: the start menu before the first touch, then the HUD with
// the finger held down on a level being played. "ui_cpu" is the UI's layout and draw list alone.
void MeasureGameScreens(bench::Figures& figures) {
    using namespace blockfall;
    // The random suffix keeps runs from sharing a folder, so saves left by one cannot change what
    // another measures.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("blockfall-bench-ui-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(data);
    {
        // The enclosing block destroys the Game before its data folder is removed below.
        CommandLine options;
        options.headless = true;
        options.dataDir = data.string();
        options.screenshot = (data / "unused.png").string();  // asks for the offscreen renderer
        Game game(options);
        engine::RenderSystem* render = game.IsReady() ? game.GetWorld().FindExtension<engine::RenderSystem>() : nullptr;
        // The condition is polled from the first frames on, when the managers may not exist yet,
        // hence the null checks. Measuring starts only when no transition is running and the level
        // is built.
        const bool ready = render && game.RunUntil([] {
            return SceneTransitionManager::instance && !SceneTransitionManager::instance->IsTransitioning() &&
                   EnvironmentController::instance && !EnvironmentController::instance->IsBuilding();
        }, 900);
        if (!ready) {
            figures["game_error"] = game.IsReady() ? "the game did not reach its first level offscreen" : game.Error();
        } else {
            // Needed for the frame timings below to include drawing.
            render->SetEnabled(true);
            engine::UiSystem& ui = game.GetWorld().GetExtension<engine::UiSystem>();
            // Warms up anew for each screen, as a new one brings its own glyphs and textures. The
            // screen name becomes a key prefix, as in start_menu_ui_cpuP50Ms.
            const auto sample = [&](const std::string& screen) {
                game.RunFrames(WARMUP_FRAMES);
                bench::AddTiming(figures, screen + "_ui_cpu", bench::Measure(SAMPLES, [&] { ui.BuildDrawList(); }));
                bench::AddTiming(figures, screen + "_frame", bench::Measure(SAMPLES, [&] { game.RunFrame(); }));
                figures[screen + "_ui_batches"] = ui.BatchCount();
            };
            game.RunFrames(60);  // the start menu has appeared
            sample("start_menu");
            const engine::Camera* camera = engine::Camera::Main(game.GetWorld());
            // The fallback is the middle of a 540x960 screen.
            const engine::Vec2 centre = camera ? camera->GetPixelSize() * 0.5f : engine::Vec2(270.0f, 480.0f);
            // The finger stays down through warm-up and both measurements; releasing it earlier
            // would change the screen being timed.
            game.GetScriptedInput().PointerDown(centre);
            game.RunFrames(60);  // the start menu has gone and the HUD stays
            // Recorded rather than enforced: if this is false, the hud figures were not taken on a
            // level in play.
            figures["hud_level_playing"] =
                GameManager::instance && GameManager::instance->GetState() == GameManager::State::PLAYING;
            sample("hud");
            game.GetScriptedInput().PointerUp(centre);
        }
    }
    // With an error code, a failed removal does not throw and the figures survive.
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
}

}  // namespace

BENCH_SCENARIO("ui-frame", "UI batches and CPU time per frame of a screen of ~60 widgets, of the start menu and of the HUD in play, drawn offscreen") {
    bench::Figures figures;
    engine::World world;
    std::string error;
    // Declared after the world, so it is destroyed before the world on every return. A null result
    // is checked only after the layout figures are in.
    std::unique_ptr<engine::Platform> platform = bench::OpenOffscreen(world, error);
    BuildScreen(world);
    engine::UiSystem& ui = world.GetExtension<engine::UiSystem>();
    for (int i = 0; i < WARMUP_FRAMES; ++i) world.RunFrame(FRAME);
    // 8 panels, 12 buttons of 4 objects each and the progress bar: 57.
    figures["widgets"] = PANELS + BUTTONS * 4 + 1;
    bench::AddTiming(figures, "layout_and_draw_list", bench::Measure(SAMPLES, [&] { ui.BuildDrawList(); }));
    figures["ui_batches"] = ui.BatchCount();
    // Builds the list once more, outside the timing, to count its vertices.
    figures["ui_vertices"] = ui.BuildDrawList().vertices.size();
    if (!platform) {
        figures["error"] = "no offscreen GL context: " + error;
        return figures;
    }
    // Added only now, so the layout figures above are taken without a camera.
    engine::SceneObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.AddComponent<engine::Camera>()->clearFlags = engine::Camera::ClearFlags::SOLID_COLOR;
    bench::AddTiming(figures, "frame", bench::Measure(SAMPLES, [&] { world.RunFrame(FRAME); }));
    figures["draw_calls"] = platform->GetRenderSystem().DrawCallCount();
    // Closes this offscreen context before the Game opens its own.
    platform.reset();
    MeasureGameScreens(figures);
    return figures;
}
