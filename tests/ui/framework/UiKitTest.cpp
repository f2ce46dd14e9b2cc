// A screen built with the kit: its parts land where the layout says, a tap reaches its button
// through the real UiSystem (and not through the backdrop or a label), and drawn offscreen it
// shows the shared look: dim backdrop, white rounded panel, colourful buttons with a lip.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>

#include "engine/files/Files.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "src/core/App.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/ToggleButton.h"
#include "tests/ui/framework/UiTestWorld.h"

#ifndef BLOCKFALL_SOURCE_ASSETS
// Used when the build does not define it, and then relative to the working directory the tests run
// in.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif
#ifndef BLOCKFALL_BUILD_DIR
#define BLOCKFALL_BUILD_DIR "."
#endif

using namespace blockfall;
using uitest::RecordingElement;
using uitest::UiTestWorld;
using Layout = UiKit::Layout;
using Anchor = UiKit::Anchor;

namespace {

// Filled by Build. The pointers are borrowed from the UiTestWorld, which must outlive their use,
// and the two counters are changed from inside the click handlers.
struct SampleScreen {
    RecordingElement* element = nullptr;
    engine::SceneObject* backdrop = nullptr;
    engine::SceneObject* panel = nullptr;
    engine::SceneObject* next = nullptr;
    engine::SceneObject* settings = nullptr;
    engine::Text* title = nullptr;
    int nextClicks = 0;
    int settingsClicks = 0;
};

// A level-complete card: backdrop, panel with a title, a reward line and a switch, a green
// "NEXT" button, and a round settings button in the top right corner.
void Build(UiTestWorld& ui, SampleScreen& screen) {
    RecordingElement& element = ui.AddElement("WinMenu");
    screen.element = &element;
    engine::SceneObject& root = element.GetSceneObject();
    // Created before the panel and the buttons, which have to lie over it: the tests expect taps
    // to reach them and not stop at the backdrop.
    screen.backdrop = &UiKit::Dim(root).object;
    UiKit::Box card = UiKit::Panel(root, "Panel", Layout::Centered({480, 560}, {0, 60}));
    screen.panel = &card.object;
    screen.title = &UiKit::Label(card.object, "Title", "Level\nComplete", 56.0f, UiColors::TEXT_DARK,
                                 engine::TextAnchor::MIDDLE_CENTER, Layout::TopBand(160.0f, 30.0f));
    UiKit::Box reward = UiKit::Panel(card.object, "Reward", Layout::Centered({300, 90}, {0, 10}), UiColors::PANEL_INSET,
                                     true, false);
    // The pivot is moved to the centre, so x = 50 is the middle of the 70-wide icon. It ends at 50
    // + 35 = 85, just short of the 90 units kept free in the layout of the amount.
    UiKit::IconLabel(reward.object, "Gem", UiIcons::GEM, 48.0f, UiColors::GOLD,
                     Layout::At(Anchor::LEFT, {50, 0}, {70, 70}).WithPivot(Anchor::CENTER));
    UiKit::Label(reward.object, "Amount", "+25", 48.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::Stretch(90, 0, 20, 0));
    UiKit::Switch(card.object, "SoundButton", Layout::At(Anchor::BOTTOM, {0, 60}, UiKit::SWITCH_SIZE));
    // The pivot follows the anchor unless WithPivot changes it, so 170 is the height of the
    // button's bottom edge above the screen's bottom, not of its middle.
    UiKit::ButtonParts next = UiKit::Button(root, "NextButton", "NEXT", UiColors::GREEN,
                                            Layout::At(Anchor::BOTTOM, {0, 170}, {360, 120}), UiIcons::FORWARD);
    screen.next = &next.object;
    // Captures the screen by reference, so the SampleScreen must stay at the same address for as
    // long as the button can be clicked.
    next.button.onClick.Add([&screen] { ++screen.nextClicks; });
    UiKit::ButtonParts settings = UiKit::Button(root, "SettingsButton", "", UiColors::Signature(),
                                                Layout::At(Anchor::TOP_RIGHT, {-24, -24}, {96, 96}), UiIcons::GEAR);
    screen.settings = &settings.object;
    settings.button.onClick.Add([&screen] { ++screen.settingsClicks; });
    settings.animation.importance = AnimatedUiElement::Importance::HIGH;
}

TEST(UiKitTest, AKitScreenIsLaidOutAsAskedAndItsButtonsTakeTaps) {
    UiTestWorld ui;
    SampleScreen screen;
    Build(ui, screen);
    ui.Start();
    // The level start raised inside Start has hidden the screen, so it must be shown before its
    // buttons can take taps.
    ui.manager->Show(screen.element);
    ui.Seconds(1.0f);  // the appear animation has settled

    // Screen rectangles are in pixels while Build lays out in reference units. Dividing by this
    // factor makes the two comparable.
    const float s = ui.canvas->GetComponent<engine::Canvas>()->GetScaleFactor();
    const engine::Rect next = screen.next->GetComponent<engine::RectTransform>()->GetScreenRect();
    EXPECT_NEAR(next.Width() / s, 360.0f, 0.5f);
    EXPECT_NEAR(next.min.y / s, 170.0f, 0.5f) << "pivot at the bottom anchor";
    const engine::Rect settings = screen.settings->GetComponent<engine::RectTransform>()->GetScreenRect();
    const float canvasWidth = ui.UiSystem().GetScreenSize().x / s;  // wider than 576 on a 9:16 screen
    EXPECT_NEAR(settings.max.x / s, canvasWidth - 24.0f, 0.5f);
    // Asserted, not just expected, because the lines below dereference what Find returns.
    ASSERT_NE(screen.next->Find("Base/Text"), nullptr);
    ASSERT_NE(screen.next->Find("Base/Icon"), nullptr);
    EXPECT_EQ(screen.next->Find("Base/Text")->GetComponent<engine::Text>()->text, "NEXT");
    EXPECT_NE(screen.panel->Find("Body")->GetComponent<engine::Image>(), nullptr) << "a shadowed panel's face";

    // Aims at the label two levels below the button object, so the tap counts only if it is passed
    // up to the button.
    ui.Tap(ui.CentreOf(*screen.next->Find("Base/Text")));
    EXPECT_EQ(screen.nextClicks, 1) << "a tap on the label reaches the button";
    ui.Tap(ui.CentreOf(*screen.settings));
    EXPECT_EQ(screen.settingsClicks, 1);
    // A point near the bottom left corner, below the NEXT button and far from the settings button,
    // where only the backdrop lies.
    ui.Tap(engine::Vec2(20.0f, 20.0f));
    EXPECT_EQ(screen.nextClicks + screen.settingsClicks, 2) << "the backdrop takes the tap and clicks nothing";
    EXPECT_TRUE(UiManagerBase::main && !UiManagerBase::CanStartGame());
}

TEST(UiKitTest, AKitScreenDrawsTheSharedLook) {
    // The paths and the app config are global to the process, so their old values are kept here
    // and put back once the drawing is done.
    engine::Paths saved = engine::Paths::Current();
    engine::Paths paths = saved;
    paths.assets = BLOCKFALL_SOURCE_ASSETS;
    engine::Paths::SetCurrent(paths);
    const AppConfig savedConfig = App::currentConfig;
    App::currentConfig.signatureColor = engine::Color(0.22f, 0.55f, 1.0f, 1.0f);  // the shipped blue
    {
        // The inner block destroys the platform and the world before the globals are put back. The
        // platform is declared later than the world it was opened on, so it goes first.
        UiTestWorld ui;
        engine::PlatformSettings settings;
        settings.offscreen = true;
        settings.width = 540;
        settings.height = 960;
        std::string error;
        std::unique_ptr<engine::Platform> platform = engine::Platform::Open(ui.world, settings, error);
        if (!platform) {
            // GTEST_SKIP returns from the test at once, so the globals have to be put back before
            // it.
            App::currentConfig = savedConfig;
            engine::Paths::SetCurrent(saved);
            GTEST_SKIP() << "no OpenGL ES 3.0 context can be made on this machine: " << error;
        }
        // Set again after the platform is opened, so that the world reads the scripted pointer
        // whatever source it had by then.
        ui.world.GetInput().SetSource(&ui.input);
        engine::Camera& camera = *ui.world.CreateObject("Main Camera").AddComponent<engine::Camera>();
        camera.clearFlags = engine::Camera::ClearFlags::SOLID_COLOR;
        // A known colour under the backdrop, against which the dimming is measured at the end.
        camera.backgroundColor = engine::Color(0.55f, 0.78f, 0.95f, 1.0f);  // a sky behind the menu
        SampleScreen screen;
        Build(ui, screen);
        ui.Start();
        ui.manager->Show(screen.element);
        ui.Seconds(1.0f);
        ui.Frame();

        const std::filesystem::path file = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output" / "uikit-screen.png";
        ASSERT_TRUE(platform->GetRenderSystem().SaveScreenshot(file));
        int width = 0, height = 0, channels = 0;
        // Asking for 3 channels fixes each pixel at three bytes whatever the file holds, which the
        // sampling below relies on.
        unsigned char* data = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
        ASSERT_NE(data, nullptr);
        // Screen points count up from the bottom while image rows count down from the top: in a
        // 960-pixel image, y = 10 is row 949. Clamping keeps a point on the edge inside the
        // buffer.
        const auto at = [&](engine::Vec2 p) {
            const int x = std::clamp(static_cast<int>(p.x), 0, width - 1);
            const int y = std::clamp(height - 1 - static_cast<int>(p.y), 0, height - 1);
            const unsigned char* q = data + (static_cast<size_t>(y) * width + x) * 3;
            return engine::Vec3(q[0], q[1], q[2]);
        };
        const engine::Rect base = screen.next->Find("Base")->GetComponent<engine::RectTransform>()->GetScreenRect();
        // Sampled low on the face, to keep clear of the label and the icon.
        const engine::Vec3 face = at(engine::Vec2(base.Center().x, base.min.y + 6.0f));
        EXPECT_GT(face.g, 150.0f) << "the green face";
        EXPECT_LT(face.r, 120.0f);
        const engine::Rect lipRect = screen.next->Find("Lip")->GetComponent<engine::RectTransform>()->GetScreenRect();
        const engine::Vec3 lip = at(engine::Vec2(lipRect.Center().x, lipRect.min.y + 3.0f));
        EXPECT_LT(lip.g, face.g - 25.0f) << "a darker lip under it";
        const engine::Rect panel = screen.panel->GetComponent<engine::RectTransform>()->GetScreenRect();
        // The reward inset starts (480 - 300) / 2 = 90 units from the panel's left edge, so 40
        // pixels in is still bare panel.
        const engine::Vec3 white = at(engine::Vec2(panel.min.x + 40.0f, panel.Center().y));
        EXPECT_GT(white.r + white.g + white.b, 3 * 240.0f) << "the white panel";
        // One pixel inside the rectangle's corner. A square panel would be white here; a rounded
        // one lets the dimmed backdrop show.
        const engine::Vec3 corner = at(panel.min + engine::Vec2(1.0f));
        EXPECT_LT(corner.r + corner.g + corner.b, 3 * 200.0f) << "its corner is rounded off";
        const engine::Vec3 dim = at(engine::Vec2(10.0f, 10.0f));
        // The sky's blue is 0.95 x 255 = 242, so the pixel must be under about 145: the backdrop
        // has to take away more than 40 percent.
        EXPECT_LT(dim.b, 0.95f * 255.0f * 0.6f) << "the sky is dimmed";
        stbi_image_free(data);
    }
    App::currentConfig = savedConfig;
    engine::Paths::SetCurrent(saved);
}

}  // namespace
