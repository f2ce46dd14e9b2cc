#pragma once
// The settings panel: sound, vibration and notification switches stored in the preferences, a
// close button, and a hidden console button that opens the in-game log console from its fifth press.
#include "engine/core/Object.h"
#include "engine/scene/Routine.h"
#include "src/ui/framework/UiElement.h"

namespace blockfall {

class ToggleButton;

class SettingsMenu : public UiElement {
public:
    static constexpr float VIBRATION_PREVIEW_DELAY = 0.1f;        // seconds of game time
    static constexpr float NOTIFICATIONS_REPORT_DELAY = 0.2f;     // seconds of real time
    static constexpr int CONSOLE_BUTTON_PRESSES = 5;              // presses before the console opens

    void OnShow() override;
    // The back key closes the menu.
    bool HandleBackButton() override;

    void OnSoundButtonPressed();
    void OnVibrationButtonPressed();
    void OnNotificationsButtonPressed();
    void OnCloseClicked();
    void OnBackgroundPressed();
    void OnConsoleButtonPressed();

    int GetConsoleButtonPressCount() const { return consoleButtonPressCount; }

protected:
    void Awake() override;

private:
    engine::Routine PreviewVibration();
    engine::Routine ReportNotificationsChange();
    ToggleButton* FindSwitch(const char* row, const char* button) const;
    // The sound row's icon: a speaker with waves while the sound is on, a silent one while off.
    void ShowSoundIcon(bool on);

    engine::Handle<ToggleButton> soundButton;
    engine::Handle<ToggleButton> vibrationButton;
    engine::Handle<ToggleButton> notificationsButton;
    int consoleButtonPressCount = 0;
};

}  // namespace blockfall
