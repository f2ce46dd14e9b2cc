// The settings switches (stored in the preferences, with their sound, haptic and notification
// side effects), the hidden console button, and the star-rating dialog.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/files/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "sdk/launcher/Launcher.h"
#include "src/core/App.h"
#include "src/core/MessageManager.h"
#include "src/devtools/DebugConsole.h"
#include "src/features/notifications/NotificationPreferenceListener.h"
#include "src/persistence/Preferences.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/ToggleButton.h"
#include "src/ui/settings/RateOffer.h"
#include "src/ui/settings/SettingsMenu.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

class SettingsTest : public GameUiFixture {
protected:
    void SetUp() override {
        StartGame();
        Ui().Invoke("ShowSettingsMenu");
        Settle();
    }
    SettingsMenu& Menu() { return *Ui().Get<SettingsMenu>(); }
    int ClicksPlaying() {
        int clicks = 0;
        for (const engine::AudioSource* source : AudioManager::instance->Sfx()->GetSources())
            clicks += source->IsPlaying() && source->GetClip() && source->GetClip()->GetName() == "click";
        return clicks;
    }
    static int Vibrations(const engine::LogCapture& log) {
        int count = 0;
        for (const std::string& line : log.Messages(engine::LogLevel::Info)) count += line.starts_with("Haptics: vibrate");
        return count;
    }
};

TEST_F(SettingsTest, TheSwitchesShowAndStoreThePreferences) {
    Preferences::instance->SetVibration(false);
    Ui().Invoke("HideSettingsMenu");
    Ui().Invoke("ShowSettingsMenu");
    Settle();
    auto switchAt = [this](const char* path) { return Object(path).GetComponent<ToggleButton>(); };
    EXPECT_TRUE(switchAt("SettingsMenu/Panel/Sound/SoundButton")->IsOn());
    EXPECT_FALSE(switchAt("SettingsMenu/Panel/Vibration/VibrationButton")->IsOn());
    EXPECT_TRUE(switchAt("SettingsMenu/Panel/Notifications/NotificationsButton")->IsOn());

    Tap(Object("SettingsMenu/Panel/Sound/SoundButton"));
    EXPECT_FALSE(Preferences::instance->IsSoundOn());
    EXPECT_FALSE(switchAt("SettingsMenu/Panel/Sound/SoundButton")->IsOn()) << "the switch flips with it";
    Preferences::Flush();
    const engine::KeyValueStore stored(std::filesystem::path(data.String()) / "config" / engine::KeyValueStore::FILE_NAME);
    EXPECT_EQ(stored.GetInt("sound").value_or(-1), 0);
}

TEST_F(SettingsTest, TurningSoundOnClicksAndTurningItOffIsSilent) {
    ASSERT_TRUE(Preferences::instance->IsSoundOn());
    Menu().OnSoundButtonPressed();
    EXPECT_FALSE(Preferences::instance->IsSoundOn());
    EXPECT_EQ(ClicksPlaying(), 0);
    Menu().OnSoundButtonPressed();
    EXPECT_TRUE(Preferences::instance->IsSoundOn());
    EXPECT_EQ(ClicksPlaying(), 1);
}

TEST_F(SettingsTest, VibrationOnBuzzesAfterATenthUnlessSwitchedOffMeanwhile) {
    engine::LogCapture log;
    Menu().OnVibrationButtonPressed();  // off
    Menu().OnVibrationButtonPressed();  // on
    RunSeconds(0.05f);
    Menu().OnVibrationButtonPressed();  // off again within 0.1 s
    RunSeconds(0.3f);
    EXPECT_EQ(Vibrations(log), 0);

    Menu().OnVibrationButtonPressed();  // on
    RunSeconds(0.05f);
    EXPECT_EQ(Vibrations(log), 0) << "not before 0.1 s";
    RunSeconds(0.1f);
    EXPECT_EQ(Vibrations(log), 1);
}

class RecordingNotifications : public NotificationPreferenceListener {
public:
    RecordingNotifications() { instance = this; }
    void OnPreferenceChanged() override {
        ++reports;
        lastState = Preferences::instance->AreNotificationsOn();
    }
    int reports = 0;
    bool lastState = true;
};

TEST_F(SettingsTest, QuickNotificationTapsReportTheLastStateOnce) {
    RecordingNotifications notifications;
    Menu().OnNotificationsButtonPressed();
    RunSeconds(0.1f);
    Menu().OnNotificationsButtonPressed();
    Menu().OnNotificationsButtonPressed();
    RunSeconds(0.15f);
    EXPECT_EQ(notifications.reports, 0) << "0.2 s after the last tap";
    RunSeconds(0.1f);
    EXPECT_EQ(notifications.reports, 1);
    EXPECT_FALSE(notifications.lastState);
}

TEST_F(SettingsTest, TheConsoleButtonOpensTheLogConsoleFromItsFifthPress) {
    // The developer tools answer the console query where they are built in; elsewhere a stand-in does.
    int opened = 0;
    if (DebugConsole::IsAvailable()) {
        DebugConsole::SetVisible(false);
    } else {
        MessageManager::instance->Listen("ShowLogConsole", [&opened] {
            ++opened;
            return true;
        });
    }
    auto consoleOpened = [&opened] { return DebugConsole::IsAvailable() ? DebugConsole::IsVisible() : opened > 0; };
    for (int press = 1; press <= 4; ++press) Tap(Object("SettingsMenu/Panel/ConsoleButton"));
    EXPECT_FALSE(consoleOpened());
    Tap(Object("SettingsMenu/Panel/ConsoleButton"));
    EXPECT_TRUE(consoleOpened()) << "the fifth press";
    EXPECT_EQ(Menu().GetConsoleButtonPressCount(), 5);
    EXPECT_TRUE(Ui().IsActive<SettingsMenu>());
    if (DebugConsole::IsAvailable()) DebugConsole::SetVisible(false);
}

// ---- rating dialog ----------------------------------------------------------------------------------

class RateOfferTest : public GameUiFixture {
protected:
    sdk::LauncherSettings savedLauncher;
    std::filesystem::path openedLog;

    void SetUp() override {
        StartGame();
        App::currentConfig.targetStore = Store::GOOGLE_PLAY;
        // The desktop's link opener is a script that notes each link it is given.
        openedLog = data.Path() / "opened.txt";
        const std::filesystem::path opener = data.Path() / "opener.sh";
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << openedLog.string() << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        savedLauncher = sdk::Launcher::GetSettings();
        sdk::LauncherSettings settings = savedLauncher;
        settings.opener = opener.string();
        sdk::Launcher::SetSettings(settings);
    }
    void TearDown() override {
        sdk::Launcher::ReapOpeners(true);
        sdk::Launcher::SetSettings(savedLauncher);
    }
    RateOffer& Offer() { return *Ui().Get<RateOffer>(); }
    std::string OpenedLinks() {
        sdk::Launcher::ReapOpeners(true);
        std::ifstream in(openedLog);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(RateOfferTest, TheRateButtonWaitsForAStarAndTheCloseButtonForThreeSeconds) {
    Ui().Show(&Offer());
    engine::SceneObject& rate = Object("RateOffer/Box/RateButton");
    engine::CanvasGroup& close = *Object("RateOffer/Box/CloseButton").GetComponent<engine::CanvasGroup>();
    EXPECT_FALSE(rate.GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(rate.Find("LightMask")->IsActiveSelf());
    EXPECT_FALSE(close.GetSceneObject().IsActiveSelf());

    Settle();
    Tap(Object("RateOffer/Box/Stars/Star2"));
    EXPECT_EQ(Offer().GetSelectedRating(), 2);
    EXPECT_TRUE(Object("RateOffer/Box/Stars/Star2/Active").IsActiveSelf());
    EXPECT_FALSE(Object("RateOffer/Box/Stars/Star3/Active").IsActiveSelf());
    EXPECT_TRUE(rate.GetComponent<engine::Button>()->interactable);
    EXPECT_TRUE(rate.Find("LightMask")->IsActiveSelf());

    RunSeconds(2.5f);
    EXPECT_TRUE(close.GetSceneObject().IsActiveSelf());
    EXPECT_FLOAT_EQ(close.alpha, 1.0f);
}

TEST_F(RateOfferTest, OnlyARatingAboveThreeOpensTheStorePage) {
    for (const int stars : {3, 4}) {
        SCOPED_TRACE(std::to_string(stars) + " stars");
        Ui().Show(&Offer());
        Offer().OnStarClicked(stars - 1);
        Offer().OnRateClicked();
        EXPECT_FALSE(Ui().IsOnStack(&Offer())) << "the dialog closes either way";
        const std::string opened = OpenedLinks();
        EXPECT_EQ(opened.find("market://details?id=") != std::string::npos, stars > 3) << opened;
    }
}

}  // namespace
}  // namespace menustest
