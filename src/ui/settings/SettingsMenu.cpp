/*
 * Ties the panel's switches to the stored preferences. OnShow copies the preferences into the
 * switches, and a press goes the other way: it flips the stored value and then gives its feedback,
 * at once for sound and through a delayed routine for vibration and notifications. The press
 * handlers do not call SetState on the switch. The close button, the background and the back key
 * all go through the UI manager's "HideSettingsMenu", and without a Preferences instance showing
 * and switching do nothing.
 */
#include "src/ui/settings/SettingsMenu.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "src/ui/framework/UiIcons.h"
#include "src/core/MessageManager.h"
#include "src/features/notifications/NotificationPreferenceListener.h"
#include "src/persistence/Preferences.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/services/platform/VibrationManager.h"
#include "src/ui/framework/ToggleButton.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

void HideMenu() {
    if (UiManagerBase::main) UiManagerBase::main->Invoke("HideSettingsMenu");
}

}  // namespace

void SettingsMenu::Awake() {
    soundButton = FindSwitch("Sound", "SoundButton");
    vibrationButton = FindSwitch("Vibration", "VibrationButton");
    notificationsButton = FindSwitch("Notifications", "NotificationsButton");
}

// The path is built from both names, so "Sound" and "SoundButton" give "Panel/Sound/SoundButton".
// The result is null when the object or its ToggleButton is missing, and OnShow then skips that
// switch.
ToggleButton* SettingsMenu::FindSwitch(const char* row, const char* button) const {
    engine::SceneObject* object = GetSceneObject().Find(std::string("Panel/") + row + "/" + button);
    return object ? object->GetComponent<ToggleButton>() : nullptr;
}

void SettingsMenu::OnShow() {
    const Preferences* preferences = Preferences::instance;
    if (!preferences) return;
    if (ToggleButton* button = soundButton.Get()) button->SetState(preferences->IsSoundOn());
    ShowSoundIcon(preferences->IsSoundOn());
    if (ToggleButton* button = vibrationButton.Get()) button->SetState(preferences->IsVibrationOn());
    if (ToggleButton* button = notificationsButton.Get()) button->SetState(preferences->AreNotificationsOn());
}

bool SettingsMenu::HandleBackButton() {
    HideMenu();
    return true;
}

void SettingsMenu::ShowSoundIcon(bool on) {
    if (engine::SceneObject* object = GetSceneObject().Find("Panel/Sound/IconCircle/Icon"))
        if (auto* icon = object->GetComponent<engine::Icon>()) icon->SetCodePoint(on ? UiIcons::VOLUME : UiIcons::VOLUME_OFF);
}

void SettingsMenu::OnSoundButtonPressed() {
    Preferences* preferences = Preferences::instance;
    if (!preferences) return;
    preferences->SetSound(!preferences->IsSoundOn());
    ShowSoundIcon(preferences->IsSoundOn());
    // The click is a sample of the sound just switched on; switching off ends here without one.
    if (!preferences->IsSoundOn() || !AudioManager::instance) return;
    if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("click");
}

void SettingsMenu::OnVibrationButtonPressed() {
    Preferences* preferences = Preferences::instance;
    if (!preferences) return;
    preferences->SetVibration(!preferences->IsVibrationOn());
    if (preferences->IsVibrationOn()) StartRoutine(PreviewVibration());
}

engine::Routine SettingsMenu::PreviewVibration() {
    co_await engine::WaitSeconds{VIBRATION_PREVIEW_DELAY};
    // Switched off again meanwhile: no buzz.
    if (Preferences::instance && Preferences::instance->IsVibrationOn() && VibrationManager::instance)
        VibrationManager::instance->Medium();
}

void SettingsMenu::OnNotificationsButtonPressed() {
    Preferences* preferences = Preferences::instance;
    if (!preferences) return;
    preferences->SetNotifications(!preferences->AreNotificationsOn());
    // Quick repeated taps report only the last state, once.
    StopAllRoutines();
    // Each tap restarts the wait: taps at 0 and 0.1 seconds give one report at about 0.3 seconds.
    StartRoutine(ReportNotificationsChange());
}

engine::Routine SettingsMenu::ReportNotificationsChange() {
    co_await engine::WaitRealSeconds{NOTIFICATIONS_REPORT_DELAY};
    NotificationPreferenceListener::Notify();
}

void SettingsMenu::OnCloseClicked() { HideMenu(); }

void SettingsMenu::OnBackgroundPressed() { HideMenu(); }

void SettingsMenu::OnConsoleButtonPressed() {
    // The count is not set back here, so the fifth press and each one after it ask for the
    // console; presses without a message manager still count.
    ++consoleButtonPressCount;
    if (consoleButtonPressCount < CONSOLE_BUTTON_PRESSES || !MessageManager::instance) return;
    // Answered only in builds with the developer tools; it leaves an already visible console alone.
    MessageManager::instance->AskBoolIfAnswered("ShowLogConsole", false);
}

}  // namespace blockfall
