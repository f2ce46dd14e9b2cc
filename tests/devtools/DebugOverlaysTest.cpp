// The developer overlays, run in a bare world's frame loop (and drawn offscreen where a GL context
// can be had).
#include <gtest/gtest.h>

#if BLOCKFALL_DEVTOOLS
#include <SDL.h>

#include <array>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/GrayscaleEffect.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "src/devtools/ConsoleWindow.h"
#include "src/devtools/DebugBillboard.h"
#include "src/devtools/DebugConsole.h"
#include "src/devtools/DebugLineManager.h"
#include "src/devtools/DebugOverlays.h"
#include "src/devtools/DebugShortcuts.h"
#include "src/devtools/DynamicLogManager.h"
#include "src/devtools/FpsMeter.h"
#include "src/devtools/GrayscaleEffectManager.h"
#include "src/devtools/RecordingCursor.h"
#include "src/devtools/SafeAreaIndicator.h"

using namespace blockfall;
using engine::Vec2;
using engine::Vec3;

namespace {

// Steps the developer overlays through frames of a fixed length and checks what they then show,
// place, hide or remove. The first fixture owns a world with scripted input, and its tests move
// time only through Run, so half a second is simply 30 frames of FRAME. The second fixture opens
// an offscreen platform and judges the drawn frame by single pixels; its tests are skipped when no
// platform opens. Console, shortcuts, line managers and paths are reached through static calls
// rather than through the world, so both fixtures put back in TearDown what could reach a later
// test.
constexpr float FRAME = 1.0f / 60.0f;

class OverlayTest : public ::testing::Test {
protected:
    // The source is handed over by address, so keys and pointer moves a test scripts on `input`
    // are there for the next RunFrame to read.
    void SetUp() override { world.GetInput().SetSource(&input); }
    void TearDown() override {
        // Shortcuts and console commands are held outside the world. Left in place, they would
        // still be there when the next test builds its own overlays.
        DebugShortcuts::Reset();
        DebugConsole::Clear();
    }
    void Run(int frames, float delta = FRAME) {
        // Nothing sleeps here: the clock moves by `delta` a frame, so Run(20) is a third of a
        // second however fast the machine is.
        for (int i = 0; i < frames; ++i) world.RunFrame(delta);
    }
    engine::World world;
    engine::ScriptedInput input;
};

TEST(FpsMeterTest, ShowsTheRateRoundedToTheNearestWholeAndCappedAt120) {
    struct Case {
        int frames;
        float seconds;
        int shown;
    };
    // The rate is frames divided by seconds, rounded, then capped: 7 / 0.51 is 13.7 and shows 14,
    // while 61 / 0.5 is 122 and shows 120. No frames at all gives 0.
    const std::vector<Case> cases = {
        {30, 0.5f, 60}, {29, 0.5f, 58}, {119, 2.0f, 60},  // 59.5 rounds up
        {59, 1.0f, 59}, {7, 0.51f, 14}, {60, 0.5f, 120}, {61, 0.5f, 120}, {5000, 0.5f, 120}, {0, 0.5f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FpsMeter::ShownRate(c.frames, c.seconds), c.shown) << c.frames << " in " << c.seconds;
}

TEST_F(OverlayTest, TheFpsMeterShowsAReadingEveryHalfSecondOfRealTime) {
    engine::SceneObject& label = world.CreateObject("Fps");
    label.AddComponent<engine::Text>("");
    FpsMeter* meter = label.AddComponent<FpsMeter>();
    world.GetTime().timeScale = 0.0f;  // a fail's slow motion doesn't slow the reading
    // 29 frames are 0.483 s, just short of the first reading, so the text is still empty. The next
    // two frames carry the clock past half a second.
    Run(29);
    EXPECT_EQ(meter->GetShownText(), "");
    Run(2);
    EXPECT_EQ(meter->GetShownText(), "60");
    // One second at 240 frames a second: time enough for a new reading, which the cap holds at
    // 120.
    Run(240, 1.0f / 240.0f);
    EXPECT_EQ(meter->GetShownText(), "120");
}

// Switched off and on again (the console's "debug.fps", a hidden parent), each overlay goes on
// counting: their routines stop with the object and must start again with it.
TEST_F(OverlayTest, OverlaysKeepCountingAfterTheyAreSwitchedOffAndOnAgain) {
    engine::SceneObject& overlays = world.CreateObject(DebugOverlays::OBJECT_NAME);
    overlays.AddComponent<DebugOverlays>();
    // The meter is asked for only after the overlays have had a frame to run. The assertion below
    // guards each later use of the pointer.
    Run(1);
    FpsMeter* meter = overlays.GetComponent<DebugOverlays>()->GetFpsMeter();
    ASSERT_NE(meter, nullptr);
    // The command is a toggle and the meter starts switched off: this call shows it, the second
    // hides it and the third shows it again.
    ASSERT_TRUE(DebugConsole::Execute("debug.fps"));
    Run(31);
    EXPECT_EQ(meter->GetShownText(), "60");
    ASSERT_TRUE(DebugConsole::Execute("debug.fps"));
    Run(10);
    ASSERT_TRUE(DebugConsole::Execute("debug.fps"));
    // 61 frames at 1/120 s are 0.508 s, just enough for one reading. The frame rate is changed on
    // purpose: the old text was "60", so "120" can only come from counting that started again.
    Run(61, 1.0f / 120.0f);
    EXPECT_EQ(meter->GetShownText(), "120");

    KInternal::DynamicLogManager& logs = *KInternal::DynamicLogManager::instance;
    int frames = 0;
    // The callback captures `frames` by reference, so the row follows the variable for as long as
    // the log is refreshed.
    const int log = logs.AddLog([&] { return "frames " + std::to_string(frames); });
    engine::SceneObject* debugParent = overlays.Find("Debug");
    ASSERT_NE(debugParent, nullptr);
    // A lifetime of 0 asks for a line that lasts one frame. Two frames later it must have been
    // switched off.
    DebugLine* line = KInternal::DebugLineManager::GetLine(0.0f);
    ASSERT_NE(line, nullptr);
    Run(2);
    EXPECT_FALSE(line->GetSceneObject().IsActiveSelf());

    // Switching off the root object also stops the routines of everything below it, the log rows
    // and the line collector among them.
    overlays.SetActive(false);
    Run(2);
    overlays.SetActive(true);
    // Changed only after the overlays are back on, so the label can read "frames 7" only if its
    // refresh runs again.
    frames = 7;
    // A second short-lived line tests the collector in the same way: if its routine had not
    // restarted, this line would stay active.
    line = KInternal::DebugLineManager::GetLine(0.0f);
    ASSERT_NE(line, nullptr);
    Run(2);
    EXPECT_EQ(logs.GetLabel(log)->text, "frames 7");
    EXPECT_FALSE(line->GetSceneObject().IsActiveSelf()) << "a line for one frame outlived it";
}

TEST_F(OverlayTest, DynamicLogsKeepTheirIdsWhenEarlierOnesAreRemoved) {
    world.CreateObject("Logs").AddComponent<KInternal::DynamicLogManager>();
    KInternal::DynamicLogManager& logs = *KInternal::DynamicLogManager::instance;
    int frames = 0;
    const int a = logs.AddLog([] { return std::string("a"); });
    // The text is made while a frame runs, not when the log is added: `frames` is still 0 here,
    // yet the label reads "frames 3" after the next frame.
    const int b = logs.AddLog([&] { return "frames " + std::to_string(frames); });
    const int c = logs.AddLog([] { return std::string("c"); }, engine::Color(0, 1, 0, 1));
    frames = 3;
    Run(1);
    EXPECT_EQ(logs.GetLabel(b)->text, "frames 3");

    logs.RemoveLog(a);
    logs.RemoveLog(a);   // already gone: ignored
    logs.RemoveLog(42);  // never given: ignored
    // The colour is changed after the first row has gone. It must land on the log with this id,
    // not on whichever log now sits in that row.
    logs.SetColor(c, engine::Color(1, 0, 0, 1));
    Run(1);
    // Three were added and one removed. The repeated removal and the unknown id must not have
    // lowered the count any further.
    EXPECT_EQ(logs.LogCount(), 2);
    ASSERT_NE(logs.GetLabel(c), nullptr);
    EXPECT_EQ(logs.GetLabel(c)->text, "c");
    EXPECT_EQ(logs.GetLabel(c)->color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(logs.GetLabel(b)->text, "frames 3");
    // An id whose log was removed gives null, so callers have to check before using the label.
    EXPECT_EQ(logs.GetLabel(a), nullptr);

    // Ids are never given twice, and the rows close up from the top.
    const int d = logs.AddLog([] { return std::string("d"); });
    EXPECT_NE(d, a);
    EXPECT_NE(d, c);
    Run(1);
    EXPECT_EQ(logs.GetLabel(d)->text, "d");
    // With the first log gone the rows are b, c, d: b has moved up to y = 0 and c sits one
    // LINE_HEIGHT below it. Rows further down have a more negative y.
    EXPECT_EQ(logs.GetLabel(b)->GetComponent<engine::RectTransform>()->anchoredPosition.y, 0.0f);
    EXPECT_EQ(logs.GetLabel(c)->GetComponent<engine::RectTransform>()->anchoredPosition.y,
              -KInternal::DynamicLogManager::LINE_HEIGHT);
}

TEST_F(OverlayTest, DebugLinesLastTheirFrameOrTheirSecondsAndAreReused) {
    {
        // The capture lives in its own block, so it covers only the call that is expected to log
        // an error.
        engine::LogCapture capture;
        EXPECT_EQ(KInternal::DebugLineManager::GetLine(), nullptr);  // no parent of a live world yet
        EXPECT_TRUE(
            capture.Contains(engine::LogLevel::Error, "DebugLineManager has no parent to draw under: call Init first"));
    }
    engine::SceneObject& parent = world.CreateObject("Debug");
    KInternal::DebugLineManager::Init(parent);
    Run(1);
    DebugLine* line = KInternal::DebugLineManager::GetLine(0.0f);
    ASSERT_NE(line, nullptr);
    // A line is an object placed at the midpoint and stretched along its z axis: from z = 0 to z =
    // 4 gives position 2 and scale 4.
    line->SetPoints(Vec3(0, 0, 0), Vec3(0, 0, 4));
    EXPECT_NEAR(line->GetTransform().GetPosition().z, 2.0f, 1e-5f);
    EXPECT_NEAR(line->GetTransform().GetLocalScale().z, 4.0f, 1e-5f);
    Run(1);
    EXPECT_TRUE(line->GetSceneObject().IsActiveSelf());  // drawn in the frame it was asked for
    // Expired but not yet collected: asked again, the same line is taken back rather than a new one made.
    EXPECT_EQ(KInternal::DebugLineManager::GetLine(0.0f), line);
    // Taking the line back renewed its lifetime, so it needs one more frame to be shown and
    // another to be collected.
    Run(2);
    EXPECT_FALSE(line->GetSceneObject().IsActiveSelf());

    // Half a second is 30 frames: the line is still there after 20 and gone after 40.
    DebugLine* timed = KInternal::DebugLineManager::GetLine(0.5f);
    EXPECT_EQ(timed, line);  // from the free list
    Run(20);                 // a third of a second
    EXPECT_TRUE(timed->GetSceneObject().IsActiveSelf());
    DebugLine* other = KInternal::DebugLineManager::GetLine(0.0f);
    EXPECT_NE(other, timed);  // a live line is never handed out twice
    Run(20);
    EXPECT_FALSE(timed->GetSceneObject().IsActiveSelf());
    // Four requests succeeded after Init, yet only two line objects were made. The second one was
    // needed because the timed line was still in use.
    EXPECT_EQ(parent.Children().size(), 2u);
}

TEST_F(OverlayTest, DebugLabelsFollowTheirWorldPointOnTheScreen) {
    engine::SceneObject& cameraObject = world.CreateObject("Camera");
    // The label is placed by the main camera's view, and the camera is marked as the main one by
    // this tag.
    cameraObject.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cameraObject.AddComponent<engine::Camera>();
    cameraObject.GetTransform().SetPosition(Vec3(0, 0, -10));
    KInternal::DebugTextManager::Init(world.CreateObject("Debug"));
    // A lifetime of one second keeps the label alive through the single frame that places it.
    DebugLabel* label = KInternal::DebugTextManager::GetText(1.0f);
    ASSERT_NE(label, nullptr);
    label->SetText("hole");
    label->SetPosition(Vec3(0, 0, 0));  // straight ahead: the middle of the screen
    Run(1);
    const engine::Canvas* canvas = label->GetSceneObject().GetParent()->GetComponent<engine::Canvas>();
    const Vec2 screen = world.GetExtension<engine::UiSystem>().GetScreenSize();
    // The label's position is in canvas units and the screen's in pixels, so the pixel position is
    // divided by the canvas scale. On a screen 1080 pixels wide with a scale of 2, the middle is
    // 1080 * 0.5 / 2 = 270.
    const Vec2 expected = screen * 0.5f / canvas->ComputeScaleFactor(screen);
    const Vec2 placed = label->GetComponent<engine::RectTransform>()->anchoredPosition;
    EXPECT_NEAR(placed.x, expected.x, 0.5f);
    EXPECT_NEAR(placed.y, expected.y, 0.5f);
    EXPECT_EQ(label->GetText()->text, "hole");
}

TEST_F(OverlayTest, GrayscaleTogglesAnEffectOnEveryCameraFromItsShortcut) {
    world.CreateObject("Shortcuts").AddComponent<DebugShortcuts>();
    // Two cameras, neither tagged as the main one, so an effect put only on the main camera would
    // fail the test.
    std::vector<engine::Camera*> cameras = {world.CreateObject("Main").AddComponent<engine::Camera>(),
                                            world.CreateObject("Ui").AddComponent<engine::Camera>()};
    GrayscaleEffectManager* manager = world.CreateObject("Grayscale").AddComponent<GrayscaleEffectManager>();
    Run(1);
    input.KeyDown(engine::Key::C);
    Run(1);
    EXPECT_TRUE(manager->IsGrayscale());
    for (engine::Camera* camera : cameras) EXPECT_NE(camera->GetComponent<engine::GrayscaleEffect>(), nullptr);
    // The key is let go and pressed again before the next frame, which must count as a second
    // press. Without the release, C would still be held from the first one.
    input.KeyUp(engine::Key::C);
    input.KeyDown(engine::Key::C);
    Run(1);
    EXPECT_FALSE(manager->IsGrayscale());
    // Switching back removes the component itself from each camera; an effect left there but
    // disabled would not pass.
    for (engine::Camera* camera : cameras) EXPECT_EQ(camera->GetComponent<engine::GrayscaleEffect>(), nullptr);
}

TEST_F(OverlayTest, TheRecordingCursorFadesInOnRealTimeAndFollowsThePointer) {
    world.CreateObject("Shortcuts").AddComponent<DebugShortcuts>();
    RecordingCursor* cursor = world.CreateObject("RecordingCursor").AddComponent<RecordingCursor>();
    Run(1);
    EXPECT_EQ(cursor->GetAlpha(), 0.0f);
    const engine::CanvasGroup* group =
        world.Find("RecordingCursor/RecordingCursorCanvas/Elements")->GetComponent<engine::CanvasGroup>();
    // The cursor is drawn over the rest of the UI, so it must not catch the touches meant for what
    // lies beneath it.
    EXPECT_FALSE(group->blocksRaycasts);

    // With game time stopped, the fade below can only advance on real time.
    world.GetTime().timeScale = 0.0f;
    input.KeyDown(engine::Key::M);
    Run(1);
    EXPECT_TRUE(cursor->IsShowing());
    Run(4);  // 5 of 9 frames of a linear fade
    // The tolerance of 0.1 is a little under one step of the fade, 1/9 or 0.111, so being a whole
    // frame out would fail.
    EXPECT_NEAR(cursor->GetAlpha(), 5.0f / 9.0f, 0.1f);
    // That makes 11 frames for a fade of 9. The exact comparison below also shows that the alpha
    // stops at 1 instead of running past it.
    Run(6);
    EXPECT_EQ(cursor->GetAlpha(), 1.0f);

    const Vec2 screen = world.GetExtension<engine::UiSystem>().GetScreenSize();
    // An offset from the screen's middle, in pixels. The cursor's position is measured from the
    // middle too, but in canvas units: with a scale of 2 this would be (45, -30).
    input.PointerDown(screen * 0.5f + Vec2(90.0f, -60.0f));
    // 12 frames, or 0.2 s, give the press animation time to settle at its final scale before it is
    // read.
    Run(12);
    const float scale =
        world.Find("RecordingCursor/RecordingCursorCanvas")->GetComponent<engine::Canvas>()->ComputeScaleFactor(screen);
    const Vec2 placed = cursor->GetCursorTransform()->anchoredPosition;
    EXPECT_NEAR(placed.x, 90.0f / scale, 0.01f);
    EXPECT_NEAR(placed.y, -60.0f / scale, 0.01f);
    EXPECT_NEAR(cursor->GetCursorTransform()->GetTransform().GetLocalScale().x, RecordingCursor::PRESSED_SCALE, 1e-4f);
    input.PointerUp(screen * 0.5f);
    Run(12);
    EXPECT_NEAR(cursor->GetCursorTransform()->GetTransform().GetLocalScale().x, 1.0f, 1e-4f);
}

TEST_F(OverlayTest, TheSafeAreaIndicatorTakesTheSafeAreaInCanvasUnits) {
    engine::UiSystem& ui = world.GetExtension<engine::UiSystem>();
    const Vec2 screen = ui.GetScreenSize();
    // The expected height is the second corner less the first: on a screen 1920 high that is 1824
    // - 48 = 1776, the screen less 144.
    ui.SetSafeArea({Vec2(0.0f, 48.0f), Vec2(screen.x, screen.y - 96.0f)});
    // Run under a canvas that scales with the screen and under one that doesn't. An indicator that
    // used raw pixels would pass only the second.
    for (const bool scaler : {true, false}) {
        engine::SceneObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>()->scaleWithScreenSize = scaler;
        engine::SceneObject& indicator = world.CreateObject("SafeArea", &canvas);
        engine::RectTransform* rect = indicator.AddComponent<engine::RectTransform>();
        indicator.AddComponent<SafeAreaIndicator>();
        Run(1);
        // Units per pixel. The scaling canvas measures the screen as REFERENCE_HEIGHT units high,
        // and the same factor serves for widths; the plain canvas has one unit to a pixel.
        const float scale = scaler ? engine::Canvas::REFERENCE_HEIGHT / screen.y : 1.0f;
        EXPECT_NEAR(rect->anchoredPosition.y, 48.0f * scale, 1e-3f) << scaler;
        EXPECT_NEAR(rect->sizeDelta.x, screen.x * scale, 1e-3f) << scaler;
        EXPECT_NEAR(rect->sizeDelta.y, (screen.y - 144.0f) * scale, 1e-3f) << scaler;
    }
}

TEST_F(OverlayTest, TheBillboardFacesAwayFromTheMainCamera) {
    engine::SceneObject& cameraObject = world.CreateObject("Camera");
    cameraObject.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cameraObject.AddComponent<engine::Camera>();
    cameraObject.GetTransform().SetPosition(Vec3(0, 10, -10));
    engine::SceneObject& sign = world.CreateObject("Sign");
    sign.AddComponent<DebugBillboard>();
    Run(1);
    // The sign stands at the origin, so the direction away from the camera is (0, 0, 0) - (0, 10,
    // -10) = (0, -10, 10). A dot product of 1 means that the two unit vectors agree.
    const Vec3 away = glm::normalize(Vec3(0, -10, 10));
    EXPECT_NEAR(glm::dot(sign.GetTransform().Forward(), away), 1.0f, 1e-4f);
    // The forward direction alone leaves the roll open: a sign hanging upside down would pass the
    // check above.
    EXPECT_GT(sign.GetTransform().Up().y, 0.0f);
}

// ---- drawn offscreen ----------------------------------------------------------------------------

class OffscreenOverlayTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 180, HEIGHT = 320;
    void SetUp() override {
        // The paths are shared by the whole process, so the old ones are kept for TearDown. The
        // new ones are set before the world and the platform exist, so both are made with the
        // source tree's assets.
        savedPaths = engine::Paths::Current();
        engine::Paths paths = savedPaths;
        paths.assets = BLOCKFALL_SOURCE_ASSETS;
        engine::Paths::SetCurrent(paths);
        world = std::make_unique<engine::World>();
        engine::PlatformSettings settings;
        settings.offscreen = true;
        settings.width = WIDTH;
        settings.height = HEIGHT;
        std::string error;
        platform = engine::Platform::Open(*world, settings, error);
        // A failed Open isn't a test failure. SetUp goes on to build the scene, and each test
        // looks at `platform` first and skips with this reason.
        if (!platform) skipReason = "no OpenGL ES 3.0 context can be made on this machine: " + error;
        engine::SceneObject& cameraObject = world->CreateObject("Camera");
        camera = cameraObject.AddComponent<engine::Camera>();
        // Clearing to pure red gives pixels a known value with no objects in the scene, so
        // whatever is drawn over them shows up as a change.
        camera->clearFlags = engine::Camera::ClearFlags::SOLID_COLOR;
        camera->backgroundColor = engine::Color(1.0f, 0.0f, 0.0f, 1.0f);
    }
    void TearDown() override {
        // Visibility is kept by the console class itself, so an open console would otherwise stay
        // open for the next test.
        DebugConsole::SetVisible(false);
        platform.reset();  // before the world
        world.reset();
        engine::Paths::SetCurrent(savedPaths);
    }
    // RGBA of a pixel counted from the top left of the last frame.
    std::array<int, 4> Pixel(int x, int y) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(platform->GetRenderSystem().ReadLastFrame(rgba, w, h));
        // Rows follow one another with four bytes a pixel. In a frame 180 wide, pixel (90, 160)
        // starts at byte (160 * 180 + 90) * 4 = 115560.
        const size_t at = (static_cast<size_t>(y) * w + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
    engine::Paths savedPaths;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::Platform> platform;
    engine::Camera* camera = nullptr;
    std::string skipReason;
};

TEST_F(OffscreenOverlayTest, AGrayscaleCameraDrawsItsViewInShadesOfGrey) {
    if (!platform) GTEST_SKIP() << skipReason;
    world->RunFrame(FRAME);
    // Checks the plain red first, so the grey found later is known to come from the effect.
    EXPECT_EQ(Pixel(WIDTH / 2, HEIGHT / 2)[0], 255);
    camera->GetSceneObject().AddComponent<engine::GrayscaleEffect>();
    world->RunFrame(FRAME);
    const auto grey = Pixel(WIDTH / 2, HEIGHT / 2);
    // Red's weight in luminance is 0.299, and 0.299 * 255 is about 76. The margin allows for
    // rounding in the shader and the frame buffer.
    EXPECT_NEAR(grey[0], 76, 2);  // red's luminance
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    EXPECT_EQ(grey[3], 255);
}

TEST_F(OffscreenOverlayTest, TheConsoleWindowDrawsOverTheTopOfTheFrameOnlyWhileOpen) {
    if (!platform) GTEST_SKIP() << skipReason;
    engine::LogCapture quiet;
    auto history = std::make_shared<LogHistory>();
    ConsoleWindow* console = world->CreateObject("Console").AddComponent<ConsoleWindow>(history);
    engine::Log::Warning("A warning for the log", "Test");
    world->RunFrame(FRAME);
    EXPECT_EQ(Pixel(WIDTH / 2, 20)[0], 255);  // closed: nothing drawn

    // The console key opens it; its key-up and the ` it types never stay with the console.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKQUOTE;
    // True means that the console has kept the event, false that it goes on to the game.
    EXPECT_TRUE(console->FilterEvent(key));
    EXPECT_TRUE(DebugConsole::IsVisible());
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::strcpy(typed.text.text, "`");
    EXPECT_TRUE(console->FilterEvent(typed));
    // Only the type changes, so this is still the backquote key. Its release is let through even
    // though its press was kept.
    key.type = SDL_KEYUP;
    EXPECT_FALSE(console->FilterEvent(key));

    world->RunFrame(FRAME);
    world->RunFrame(FRAME);
    // In a frame 320 high the two samples are at y = 80 and y = 310, one inside the panel and one
    // well below it.
    const auto top = Pixel(WIDTH / 2, HEIGHT / 4);
    const auto bottom = Pixel(WIDTH / 2, HEIGHT - 10);
    // An upper bound instead of an exact colour: the red beneath may still show through the panel.
    EXPECT_LT(top[0], 128) << "the console's dark panel covers the top";
    EXPECT_EQ(bottom[0], 255) << "the game shows below it";
    // Set this variable to a file path to keep a picture of the open console; the result of the
    // test doesn't depend on it.
    if (const char* out = std::getenv("BLOCKFALL_CONSOLE_SCREENSHOT")) platform->GetRenderSystem().SaveScreenshot(out);

    // Escape closes it rather than reaching the game as its back key.
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(console->FilterEvent(escape));
    EXPECT_FALSE(DebugConsole::IsVisible());
}

}  // namespace
#endif
