// Animated buttons and switches under the real pointer: the elastic appear and its attention
// hand-over, press feedback that pauses and restarts the attention loop, the click sound even on a
// locked button, and the on/off switch with a state stored before it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioClip.h"
#include "engine/files/Files.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/HeartbeatAnimation.h"
#include "src/ui/framework/LightEffect.h"
#include "src/ui/framework/RotatingUiElement.h"
#include "src/ui/framework/ToggleButton.h"
#include "src/ui/framework/Ui.h"
#include "tests/ui/framework/UiTestWorld.h"

#ifndef BLOCKFALL_SOURCE_ASSETS
// A relative fallback for builds that do not define the folder; the sound test then depends on the
// directory it is run from.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

using namespace blockfall;
using uitest::RecordingElement;
using uitest::UiTestWorld;
using Type = AnimatedUiElement::SequenceType;

namespace {

// Reads x alone, which is enough where x and y change together. The z scale can differ, as it
// stays 1 while a button is hidden at (0, 0, 1).
float ScaleOf(const engine::SceneObject& object) {
    return object.GetTransform().GetLocalScale().x;
}

// A shown screen holding one button made with the kit.
struct ButtonScreen {
    // The button is made before Start, so that it starts together with its menu, and the closing
    // frame lets layout place it before a test asks for its centre. The screen keeps a reference
    // to the world and plain pointers into it, so the world must be declared first and outlive it.
    explicit ButtonScreen(UiTestWorld& ui) : ui(ui) {
        RecordingElement& menu = ui.AddElement("Menu");
        screen = &menu;
        play = &UiKit::Button(menu.GetSceneObject(), "PlayButton", "PLAY", UiColors::GREEN,
                              UiKit::Layout::Centered({300, 110}, {0, -200}))
                    .animation;
        ui.Start();
        ui.manager->Show(&menu, false, false);
        ui.Frame();
    }
    engine::SceneObject& Object() const { return play->GetSceneObject(); }
    // Worked out anew at each call, so a press and its release both aim at where the button is at
    // that moment.
    engine::Vec2 Centre() const { return ui.CentreOf(Object()); }

    UiTestWorld& ui;
    RecordingElement* screen = nullptr;
    AnimatedUiElement* play = nullptr;
};

TEST(AnimatedUiElementTest, AppearPopsFromNothingAndHandsOverToTheAttentionLoop) {
    UiTestWorld ui;
    ButtonScreen screen(ui);
    AnimatedUiElement& button = *screen.play;
    button.importance = AnimatedUiElement::Importance::HIGH;
    ui.world.GetTime().timeScale = 0.0f;  // paused game: menus still animate

    button.Appear();
    // Checked before a frame has run: Appear itself must set the scale to nothing, or the button
    // would flash at full size first.
    EXPECT_EQ(button.GetTransform().GetLocalScale(), engine::Vec3(0.0f, 0.0f, 1.0f));
    ui.Seconds(0.2f);
    EXPECT_EQ(button.GetCurrentSequenceType(), Type::APPEAR);
    EXPECT_GT(ScaleOf(button.GetSceneObject()), 0.3f);
    // Now 0.4 s after Appear, so the 0.33 s pop is over and the loop is in its opening wait, where
    // the scale is exactly 1.
    ui.Seconds(0.2f);  // past 0.33 s the attention animation takes over, from scale 1
    EXPECT_EQ(button.GetCurrentSequenceType(), Type::HIGH);
    EXPECT_FLOAT_EQ(ScaleOf(button.GetSceneObject()), 1.0f);
    // At 1.5 s in all, the loop has run for about 1.17 s: its one-second wait is over and the
    // first pulse is under way.
    ui.Seconds(1.1f);
    EXPECT_GT(ScaleOf(button.GetSceneObject()), 1.02f) << "the first pulse, a second after it began";

    // Without importance it simply settles at 1; an element that sits out screen animations
    // appears only when forced.
    button.importance = AnimatedUiElement::Importance::NORMAL;
    button.Appear();
    ui.Seconds(0.7f);
    EXPECT_FLOAT_EQ(ScaleOf(button.GetSceneObject()), 1.0f);
    // With NORMAL importance nothing takes over after the pop, so the sequence has to end and not
    // linger.
    EXPECT_FALSE(ui.world.Tweens().IsActive(button.GetSequence()));
    button.doAppear = false;
    // With doAppear off, both plain calls must leave the scale at 1. Only the forced call brings
    // it to 0.
    button.Disappear();
    button.SetInvisible();
    EXPECT_FLOAT_EQ(ScaleOf(button.GetSceneObject()), 1.0f);
    button.SetInvisible(true);
    EXPECT_FLOAT_EQ(ScaleOf(button.GetSceneObject()), 0.0f);
}

TEST(AnimatedUiElementTest, AHighButtonsPulsePausesWhilePressedAndRestartsWhenReleased) {
    UiTestWorld ui;
    ButtonScreen screen(ui);
    AnimatedUiElement& button = *screen.play;
    button.SetImportance(AnimatedUiElement::Importance::HIGH);
    ui.Seconds(1.1f);
    ASSERT_GT(ScaleOf(screen.Object()), 1.02f) << "mid-pulse";

    ui.Press(screen.Centre());
    // A paused sequence still exists but does not advance, so it is active without playing. A
    // stopped one would fail the next check.
    EXPECT_FALSE(ui.world.Tweens().IsPlaying(button.GetSequence())) << "paused, not stopped";
    EXPECT_TRUE(ui.world.Tweens().IsActive(button.GetSequence()));
    ui.Seconds(0.5f);
    EXPECT_NEAR(ScaleOf(screen.Object()), 0.9f, 1e-4f) << "held down, the pulse does not fight the press";

    ui.Release(screen.Centre());
    // From here the times count from the release: at 0.15 s the button is back at 1, at 0.85 s it
    // is still waiting, and at 1.15 s the new loop has begun its pulse.
    ui.Seconds(0.15f);
    EXPECT_NEAR(ScaleOf(screen.Object()), 1.0f, 1e-4f);
    ui.Seconds(0.7f);
    EXPECT_NEAR(ScaleOf(screen.Object()), 1.0f, 1e-4f) << "the loop restarted: its one-second wait again";
    ui.Seconds(0.3f);
    EXPECT_GT(ScaleOf(screen.Object()), 1.02f);
    EXPECT_EQ(button.GetCurrentSequenceType(), Type::HIGH);

    // Asking for the same importance while it runs changes nothing; NORMAL stops it.
    const engine::SequenceHandle running = button.GetSequence();
    button.SetImportance(AnimatedUiElement::Importance::HIGH);
    EXPECT_EQ(button.GetSequence(), running);
    button.SetImportance(AnimatedUiElement::Importance::NORMAL);
    EXPECT_FALSE(ui.world.Tweens().IsActive(button.GetSequence()));
    // No frame runs after the change to NORMAL, so stopping the loop must itself put the scale
    // back to 1 and not leave the button at the size of a half-finished pulse.
    EXPECT_FLOAT_EQ(ScaleOf(screen.Object()), 1.0f);
}

TEST(AnimatedUiElementTest, APressPlaysClickEvenWhenTheButtonIsLocked) {
    // Set before the audio components are created. The final 0 keeps a driver that the environment
    // already names.
    setenv("SDL_AUDIODRIVER", engine::AudioDevice::SILENT_DRIVER, 0);
    engine::Paths saved = engine::Paths::Current();
    engine::Paths paths = saved;
    paths.assets = BLOCKFALL_SOURCE_ASSETS;
    // The sounds are found through the current paths, so these must point at the assets before the
    // managers load. The inner block then ends the world, with its audio objects, before the saved
    // paths return.
    engine::Paths::SetCurrent(paths);
    {
        UiTestWorld ui;
        engine::SceneObject& audio = ui.world.CreateObject("Audio");
        audio.AddComponent<AudioManager>();
        SfxManager& sfx = *audio.AddComponent<SfxManager>();
        ButtonScreen screen(ui);
        ASSERT_TRUE(sfx.IsInitialized());
        // Counts the sources that are sounding the click right now, not the clicks played so far.
        // The expected 2 therefore needs the first click still sounding when the second begins,
        // which is why no extra seconds are run between them. Idle sources may have no clip, hence
        // the check before its name is read.
        const auto clicks = [&] {
            int count = 0;
            for (engine::AudioSource* source : sfx.GetSources())
                if (source->IsPlaying() && source->GetClip() && source->GetClip()->GetName() == "click") ++count;
            return count;
        };
        int clicked = 0;
        screen.Object().GetComponent<engine::Button>()->onClick.Add([&] { ++clicked; });

        ui.Tap(screen.Centre());
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(clicked, 1);

        // Turning off the group locks the button without touching the button itself. The sound
        // belongs to the press and still plays, while the shrink and onClick are held back, so
        // clicked stays at 1 after the release.
        screen.screen->GetComponent<engine::CanvasGroup>()->interactable = false;
        ui.Press(screen.Centre());
        EXPECT_EQ(clicks(), 2) << "the locked button still clicks";
        ui.Seconds(0.2f);
        EXPECT_FLOAT_EQ(ScaleOf(screen.Object()), 1.0f) << "but does not go down";
        ui.Release(screen.Centre());
        EXPECT_EQ(clicked, 1);
    }
    engine::Paths::SetCurrent(saved);
}

TEST(AnimatedUiElementTest, DisabledMidPressItComesBackAtItsRecordedScale) {
    UiTestWorld ui;
    ButtonScreen screen(ui);
    // The scale recorded at the start is what the button returns to. Recording it again on
    // enabling would take the pressed 0.9 as the normal size, and the button would stay small.
    EXPECT_EQ(screen.play->GetInitialScale(), engine::Vec3(1.0f));
    ui.Press(screen.Centre());
    ui.Seconds(0.2f);
    ASSERT_NEAR(ScaleOf(screen.Object()), 0.9f, 1e-4f);
    // Off and on again with no frame between: the scale must be restored and the hold animation
    // ended by the switching itself, as no release reaches the button here.
    screen.Object().SetActive(false);
    screen.Object().SetActive(true);
    EXPECT_FLOAT_EQ(ScaleOf(screen.Object()), 1.0f);
    EXPECT_FALSE(ui.world.Tweens().IsActive(screen.play->GetHoldTweener()));
}

// ---- switches ---------------------------------------------------------------------------------------

struct SwitchLook {
    // One full look of a switch. The x values are offsets from the anchor beside them, so the same
    // distance from the left and from the right edge has opposite signs.
    bool onShown, offShown;
    engine::Vec2 knobAnchor;
    float knobX;
    engine::Vec2 textAnchor;
    float textX;
    const char* text;
};

// Compares the parts with one of the two looks. Only horizontal positions are checked, because a
// flip moves the knob and the text sideways.
void ExpectLook(ToggleButton& toggle, const SwitchLook& look) {
    engine::SceneObject& object = toggle.GetSceneObject();
    EXPECT_EQ(object.Find("On")->IsActiveSelf(), look.onShown);
    EXPECT_EQ(object.Find("Off")->IsActiveSelf(), look.offShown);
    const engine::RectTransform& knob = *object.Find("Toggle")->GetComponent<engine::RectTransform>();
    // Both anchors must sit on the same point. If only one moved to the other side, the knob would
    // stretch between the two.
    EXPECT_EQ(knob.anchorMin, look.knobAnchor);
    EXPECT_EQ(knob.anchorMax, look.knobAnchor);
    EXPECT_EQ(knob.anchoredPosition.x, look.knobX);
    const engine::RectTransform& text = *object.Find("Text")->GetComponent<engine::RectTransform>();
    EXPECT_EQ(text.anchorMin, look.textAnchor);
    EXPECT_EQ(text.anchoredPosition.x, look.textX);
    EXPECT_EQ(object.Find("Text")->GetComponent<engine::Text>()->text, look.text);
}

const SwitchLook ON{true, false, {1.0f, 0.5f}, -20.0f, {0.0f, 0.5f}, 32.0f, "ON"};
const SwitchLook OFF{false, true, {0.0f, 0.5f}, 20.0f, {1.0f, 0.5f}, -37.5f, "OFF"};

TEST(ToggleButtonTest, ASwitchStartsOnAndEachClickFlipsItWithTheToggleAnimation) {
    UiTestWorld ui;
    RecordingElement& menu = ui.AddElement("Settings");
    ToggleButton& sound = UiKit::Switch(menu.GetSceneObject(), "SoundButton",
                                        UiKit::Layout::Centered(UiKit::SWITCH_SIZE, {0, 100}));
    ui.Start();
    ui.manager->Show(&menu, false, false);
    ui.Frame();
    EXPECT_TRUE(sound.IsOn());
    ExpectLook(sound, ON);
    // Remembered before the first flip, since a change of anchors could also shift the knob up or
    // down.
    const float knobY = sound.GetSceneObject().Find("Toggle")->GetComponent<engine::RectTransform>()->anchoredPosition.y;

    ui.Tap(ui.CentreOf(sound.GetSceneObject()));
    EXPECT_FALSE(sound.IsOn());
    ExpectLook(sound, OFF);
    EXPECT_EQ(sound.GetSceneObject().Find("Toggle")->GetComponent<engine::RectTransform>()->anchoredPosition.y, knobY)
        << "vertical positions unchanged";
    EXPECT_EQ(sound.GetComponent<AnimatedUiElement>()->GetCurrentSequenceType(), Type::TOGGLE);
    ui.Seconds(0.5f);
    ui.Tap(ui.CentreOf(sound.GetSceneObject()));
    EXPECT_TRUE(sound.IsOn());
    ExpectLook(sound, ON);
}

TEST(ToggleButtonTest, AStateStoredBeforeTheSwitchStartsIsKept) {
    UiTestWorld ui;
    RecordingElement& menu = ui.AddElement("Settings");
    ToggleButton& vibration = UiKit::Switch(menu.GetSceneObject(), "VibrationButton",
                                            UiKit::Layout::Centered(UiKit::SWITCH_SIZE));
    // Starting must not put the switch back to its default of on, so the state is checked after
    // the first frames and not straight after this call.
    vibration.SetState(false);  // the settings screen reads the stored preference before the first frame
    ui.Start();
    ui.manager->Show(&menu, false, false);
    ui.Frame(2);
    EXPECT_FALSE(vibration.IsOn());
    ExpectLook(vibration, OFF);
    ui.Tap(ui.CentreOf(vibration.GetSceneObject()));
    // If both the early SetState and the start had bound the click, one tap would flip the switch
    // twice and it would end off again.
    EXPECT_TRUE(vibration.IsOn()) << "the click is bound once";
}

// ---- decorations --------------------------------------------------------------------------------------

TEST(DecorationTest, RotationAndHeartbeatRunOnUnscaledTimeAndStopWhenDisabled) {
    UiTestWorld ui;
    engine::SceneObject& spinner = UiKit::Node(*ui.canvas, "Rays", UiKit::Layout::Centered({200, 200}));
    spinner.GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f, 0.0f, 10.0f));
    RotatingUiElement& rotating = *spinner.AddComponent<RotatingUiElement>();
    rotating.period = 4.0f;
    spinner.SetActive(false);
    spinner.SetActive(true);  // the period is read when enabled
    engine::SceneObject& heart = UiKit::Node(*ui.canvas, "Heart", UiKit::Layout::Centered({80, 80}));
    heart.AddComponent<HeartbeatAnimation>();
    // With the time scale at 0 scaled time stands still, so movement from here on must come from
    // unscaled time.
    ui.world.GetTime().timeScale = 0.0f;

    // Over one second of frames: a quarter turn clockwise, and one double beat up to 1.1.
    float largest = 0.0f;
    // Sixty frames make the one second. At 360 degrees in 4 s the rays turn 90 degrees, from 10 to
    // -80. The heart's largest scale is kept along the way, because by the last frame it may have
    // shrunk again.
    for (int frame = 0; frame < 60; ++frame) {
        ui.Frame();
        largest = std::max(largest, ScaleOf(heart));
    }
    // Brings the angle into the range from -180 to 180, so that a transform reporting 280 is
    // compared as -80.
    const float angle = std::remainder(spinner.GetTransform().GetLocalEulerAngles().z, 360.0f);
    EXPECT_NEAR(angle, 10.0f - 90.0f, 0.5f);
    EXPECT_NEAR(largest, 1.1f, 0.01f);
    // Disabling must end the rotation and restore the starting 10 degrees, or each hiding and
    // showing would begin from a different angle.
    spinner.SetActive(false);
    EXPECT_NEAR(spinner.GetTransform().GetLocalEulerAngles().z, 10.0f, 1e-3f) << "back to where it started";
    EXPECT_FALSE(ui.world.Tweens().IsActive(rotating.GetRotationTweener()));
}

TEST(DecorationTest, TheShineSweepsFromJustOutsideOneEdgeToJustOutsideTheOther) {
    UiTestWorld ui;
    engine::SceneObject& button = UiKit::Node(*ui.canvas, "RateButton", UiKit::Layout::Centered({300, 100}));
    engine::SceneObject& light = UiKit::Node(button, "Light", UiKit::Layout::Centered({40, 200}));
    light.GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f, 0.0f, 20.0f));
    // Lays the button out before the effect is added, because the start of the sweep depends on
    // the button's width.
    ui.Frame();
    button.AddComponent<LightEffect>();
    ui.Frame(2);
    // x0 = -(40 cos 340 + 200 sin 340 + 300) / 2
    const float x0 = -(40.0f * std::cos(glm::radians(340.0f)) + 200.0f * std::sin(glm::radians(340.0f)) + 300.0f) / 2.0f;
    // The function takes the band's tilt as 20 while the sum above uses 340, the same direction
    // counted the other way round. Both give about -(37.6 - 68.4 + 300) / 2 = -134.6.
    EXPECT_NEAR(LightEffect::StartX(40, 200, 20, 300), x0, 1e-3f);
    engine::RectTransform& band = *light.GetComponent<engine::RectTransform>();
    EXPECT_NEAR(band.anchoredPosition.x, x0, 1e-3f);
    // After 1.75 s the sweep has reached the far side, at about +134.6, and the extra 0.1 s falls
    // within the wait there.
    ui.Seconds(1.0f + 0.75f + 0.1f);
    EXPECT_NEAR(band.anchoredPosition.x, -x0, 1e-3f) << "waiting at the far side";
    ui.Seconds(1.0f);
    // A negative x puts the band back in the near half. Had it stayed at the far side or swept
    // backwards from there, it would not have restarted from x0.
    EXPECT_LT(band.anchoredPosition.x, 0.0f) << "the next sweep started again from the near side";
}

}  // namespace
