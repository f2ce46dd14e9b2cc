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
#include "sdk/review/InAppReview.h"
#include "src/core/App.h"
#include "src/core/MessageManager.h"
#include "src/devtools/DebugConsole.h"
#include "src/features/notifications/NotificationPreferenceListener.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/GameSaveManager.h"
#include "src/persistence/Preferences.h"
#include "src/progression/OfferManager.h"
#include "src/services/social/OS.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/ToggleButton.h"
#include "src/ui/settings/MessageBox.h"
#include "src/ui/settings/RateOffer.h"
#include "src/ui/settings/SettingsMenu.h"
#include "tests/services/social/SocialTestSupport.h"
#include "engine/ui/Text.h"
#include "src/ui/framework/UiIcons.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

// Checks the settings menu and the rating card through a running game, by taps and by direct calls
// to their handlers. A settings test starts with the menu open, changes a switch and follows it to
// the preference and then to its side effect: a click, a logged vibration or a notification
// report. Several effects are delayed, so the tests step time to just before and just after the
// limit. The rating tests set up a store and a link opener for each case, and read the saved offer
// file to see whether the player still counts as unasked.
class SettingsTest : public GameUiFixture {
protected:
    void SetUp() override {
        StartGame();
        Ui().Invoke("ShowSettingsMenu");
        Settle();
    }
    SettingsMenu& Menu() { return *Ui().Get<SettingsMenu>(); }
    // Adds one for each effects source that is playing the clip named "click". Sources without a
    // clip are skipped before the name is read.
    int ClicksPlaying() {
        int clicks = 0;
        for (const engine::AudioSource* source : AudioManager::instance->Sfx()->GetSources())
            clicks += source->IsPlaying() && source->GetClip() && source->GetClip()->GetName() == "click";
        return clicks;
    }
    // Counts vibrations by the info lines they log, so the capture has to be in place before the
    // first press.
    static int Vibrations(const engine::LogCapture& log) {
        int count = 0;
        for (const std::string& line : log.Messages(engine::LogLevel::Info)) count += line.starts_with("Haptics: vibrate");
        return count;
    }
};

TEST_F(SettingsTest, TheSwitchesShowAndStoreThePreferences) {
    // Changed behind the open menu's back. It is closed and opened again below so that its
    // switches take up the new value.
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
    // The icon is fetched once and read again after the menu reopens, so both readings are of the
    // same object.
    const auto* icon = Object("SettingsMenu/Panel/Sound/IconCircle/Icon").GetComponent<engine::Icon>();
    EXPECT_EQ(icon->GetCodePoint(), UiIcons::VOLUME_OFF) << "the speaker falls silent with it";
    Ui().Invoke("HideSettingsMenu");
    Ui().Invoke("ShowSettingsMenu");
    EXPECT_EQ(icon->GetCodePoint(), UiIcons::VOLUME_OFF) << "and stays so when the menu opens again";
    // Writes the preferences out first, as the store below reads the file and not the live values.
    Preferences::Flush();
    const engine::KeyValueStore stored(std::filesystem::path(data.String()) / "config" / engine::KeyValueStore::FILE_NAME);
    // Off is stored as 0. The fallback of -1 keeps a missing key from passing as off.
    EXPECT_EQ(stored.GetInt("sound").value_or(-1), 0);
}

TEST_F(SettingsTest, TurningSoundOnClicksAndTurningItOffIsSilent) {
    ASSERT_TRUE(Preferences::instance->IsSoundOn());
    // Called directly and not tapped, so the clicks counted are those of the handler.
    Menu().OnSoundButtonPressed();
    EXPECT_FALSE(Preferences::instance->IsSoundOn());
    EXPECT_EQ(ClicksPlaying(), 0);
    Menu().OnSoundButtonPressed();
    EXPECT_TRUE(Preferences::instance->IsSoundOn());
    // One click, played after the sound is back on: it lets the player hear that the switch
    // worked.
    EXPECT_EQ(ClicksPlaying(), 1);
}

TEST_F(SettingsTest, VibrationOnBuzzesAfterATenthUnlessSwitchedOffMeanwhile) {
    engine::LogCapture log;
    // Vibration is on at first, so the first press turns it off and the second on, which starts
    // the 0.1 s wait.
    Menu().OnVibrationButtonPressed();  // off
    Menu().OnVibrationButtonPressed();  // on
    RunSeconds(0.05f);
    Menu().OnVibrationButtonPressed();  // off again within 0.1 s
    // Runs to 0.35 s after the switch went on, well past the 0.1 s, so a buzz that was only late
    // would show up.
    RunSeconds(0.3f);
    EXPECT_EQ(Vibrations(log), 0);

    Menu().OnVibrationButtonPressed();  // on
    RunSeconds(0.05f);
    EXPECT_EQ(Vibrations(log), 0) << "not before 0.1 s";
    // Now 0.15 s after the switch went on. Exactly one also shows that the buzz cancelled above
    // has not come back.
    RunSeconds(0.1f);
    EXPECT_EQ(Vibrations(log), 1);
}

// Takes the listener's place for one test by making itself the shared instance. It reads the
// preference at the moment of the report, so lastState is what a real listener would see then.
class RecordingNotifications : public NotificationPreferenceListener {
public:
    RecordingNotifications() { instance = this; }
    void OnPreferenceChanged() override {
        ++reports;
        lastState = Preferences::instance->AreNotificationsOn();
    }
    int reports = 0;
    // Starts as true, so a false can only come from a report.
    bool lastState = true;
};

TEST_F(SettingsTest, QuickNotificationTapsReportTheLastStateOnce) {
    RecordingNotifications notifications;
    // Three taps from on: off at 0 s, then on and off again at 0.1 s. Each tap starts the 0.2 s
    // wait afresh.
    Menu().OnNotificationsButtonPressed();
    RunSeconds(0.1f);
    Menu().OnNotificationsButtonPressed();
    Menu().OnNotificationsButtonPressed();
    // Now 0.25 s after the first tap but only 0.15 s after the last. A wait counted from the first
    // tap would have reported already.
    RunSeconds(0.15f);
    EXPECT_EQ(notifications.reports, 0) << "0.2 s after the last tap";
    // 0.25 s after the last tap, the three taps have become a single report of the final state,
    // off.
    RunSeconds(0.1f);
    EXPECT_EQ(notifications.reports, 1);
    EXPECT_FALSE(notifications.lastState);
}

TEST_F(SettingsTest, TheConsoleButtonOpensTheLogConsoleFromItsFifthPress) {
    // The developer tools answer the console query where they are built in; elsewhere a stand-in does.
    int opened = 0;
    if (DebugConsole::IsAvailable()) {
        // Hidden first, so that seeing it later is the work of the presses.
        DebugConsole::SetVisible(false);
    } else {
        // Returning true answers the query. The counter is a local taken by reference, so the
        // listener may only be called while this test runs.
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
    // Visibility is static and outlives the game, so the console is hidden again for the tests
    // that follow.
    if (DebugConsole::IsAvailable()) DebugConsole::SetVisible(false);
}

// ---- rating dialog ----------------------------------------------------------------------------------

class RateOfferTest : public GameUiFixture {
protected:
    // The desktop's link opener is a script that notes each link it is given; the store apps are
    // installed unless a case says otherwise.
    std::optional<socialtest::RecordingOpener> opener;

    void SetUp() override {
        // Set before StartGame so that it already holds while the game comes up.
        rateOfferDue = true;
        StartGame();
        // Pins the interstitial answer to no, so that it cannot differ from test to test.
        OfferManager::instance->SetInterstitialQuery([] { return false; });
        opener.emplace(std::vector<std::string>{OS::MYKET_PACKAGE, OS::CAFE_BAZAAR_PACKAGE});
    }
    void TearDown() override { opener.reset(); }
    RateOffer& Offer() { return *Ui().Get<RateOffer>(); }
    // A player who has not answered the card yet.
    void AskAgain() {
        OfferManager::instance->shouldTryToShowRateOffer = true;
        // Saved as well as set, because RatingStillWanted reads the file and not the manager.
        OfferManager::instance->Save();
    }
    bool CardUp() { return Ui().IsOnStack(&Offer()); }
    // The offer as offers.bin holds it.
    bool RatingStillWanted() {
        // Flushed first, or the file could still hold the state from before the last save.
        GameSaveManager::instance->Flush();
        GameSave save(GameSave::Type::READ, -1);
        save.Load(OfferManager::SAVE_FILE_NAME);
        return OfferManager::SaveData::Read(save).shouldTryToShowRateOffer;
    }
};

TEST_F(RateOfferTest, TheCardIsTheAskingAndOnlyAnAnswerSpendsIt) {
    // Whatever the store, level 4 brings the card and nothing else: no store page, no review, no notice.
    const struct {
        Store store;
        bool reviewAvailable;
        bool storeAppInstalled;
    } cases[] = {{Store::UNDEFINED, true, true}, {Store::GOOGLE_PLAY, false, true}, {Store::MYKET, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("store " + std::to_string(int(c.store)));
        socialtest::StoreScope store(c.store, {.available = c.reviewAvailable});
        // Replacing the opener also empties its list of links, so the check below sees only this
        // case.
        opener.emplace(c.storeAppInstalled ? std::vector<std::string>{OS::MYKET_PACKAGE} : std::vector<std::string>{});
        // The count is static and runs on across cases and tests, so only the difference from here
        // means anything.
        const int reviews = sdk::InAppReview::GetShownCount();
        PlayCommonLevel(4);
        Settle();
        ASSERT_TRUE(CardUp());
        EXPECT_FALSE(Ui().CanStartGame()) << "the card keeps touches from the level";
        EXPECT_FALSE(Ui().IsOnStack(Ui().Get<MessageBox>()));
        EXPECT_EQ(sdk::InAppReview::GetShownCount(), reviews);
        EXPECT_TRUE(opener->Links().empty());
        EXPECT_TRUE(RatingStillWanted()) << "shown, not yet answered";

        // Too early: the card refuses the key until the close button's delay has passed, and the
        // offer stays unanswered.
        PressBack();
        EXPECT_TRUE(CardUp()) << "the back key waits for the close button";
        RunSeconds(RateOffer::CLOSE_BUTTON_DELAY);
        PressBack();
        EXPECT_FALSE(CardUp()) << "then it closes the card";
        EXPECT_FALSE(RatingStillWanted()) << "closing is an answer";
        // The next level must not bring the card back, now that closing it has been saved as an
        // answer.
        PlayCommonLevel(5);
        Settle();
        EXPECT_FALSE(CardUp()) << "asked once";
        // Makes the offer open again for the next case and, after the last one, for the close
        // button part below.
        AskAgain();
    }
    // The close button answers like the back key.
    PlayCommonLevel(6);
    Settle();
    ASSERT_TRUE(CardUp());
    RunSeconds(RateOffer::CLOSE_BUTTON_DELAY);
    Tap(Object("RateOffer/Box/CloseButton"));
    EXPECT_FALSE(CardUp());
    EXPECT_FALSE(RatingStillWanted());
}

TEST_F(RateOfferTest, TheRateButtonWaitsForAStarAndTheCloseButtonForThreeSeconds) {
    Ui().Show(&Offer());
    // The references are kept throughout, so the same button and close group are compared before
    // and after the star is chosen.
    engine::SceneObject& rate = Object("RateOffer/Box/RateButton");
    engine::CanvasGroup& close = *Object("RateOffer/Box/CloseButton").GetComponent<engine::CanvasGroup>();
    EXPECT_FALSE(rate.GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(rate.Find("LightMask")->IsActiveSelf());
    EXPECT_FALSE(close.GetSceneObject().IsActiveSelf());

    Settle();
    // Choosing star 2 lights that star, leaves star 3 dark and unlocks the rate button.
    Tap(Object("RateOffer/Box/Stars/Star2"));
    EXPECT_EQ(Offer().GetSelectedRating(), 2);
    EXPECT_TRUE(Object("RateOffer/Box/Stars/Star2/Active").IsActiveSelf());
    EXPECT_FALSE(Object("RateOffer/Box/Stars/Star3/Active").IsActiveSelf());
    EXPECT_TRUE(rate.GetComponent<engine::Button>()->interactable);
    EXPECT_TRUE(rate.Find("LightMask")->IsActiveSelf());

    // Added to the time Settle and the tap have already used, this passes the three seconds and
    // leaves the close button fully faded in.
    RunSeconds(2.5f);
    EXPECT_TRUE(close.GetSceneObject().IsActiveSelf());
    EXPECT_FLOAT_EQ(close.alpha, 1.0f);
}

// Four stars are enough to go on and three are not. Google Play shows the in-app review if there
// is one and opens its market page otherwise. Myket opens its comment page even when a review is
// available, or shows a message if its app is missing. With no store set, five stars lead nowhere.
TEST_F(RateOfferTest, ARatingAboveThreeGoesToTheStoresReviewOrRatingPage) {
    const struct {
        Store store;
        bool reviewAvailable;
        bool storeAppInstalled;
        int stars;
        // How many more reviews this case should show, not the running total.
        int reviews;
        std::vector<std::string> links;
        // Empty means that no message box may appear.
        std::string message;
    } cases[] = {
        {Store::GOOGLE_PLAY, true, true, 5, 1, {}, ""},
        {Store::GOOGLE_PLAY, true, true, 3, 0, {}, ""},
        {Store::GOOGLE_PLAY, false, true, 4, 0, {"market://details?id=com.korvane.blockfall"}, ""},
        {Store::MYKET, true, true, 4, 0, {"myket://comment?id=com.korvane.blockfall"}, ""},
        {Store::MYKET, true, false, 5, 0, {}, OS::MYKET_MISSING_MESSAGE},
        {Store::CAFE_BAZAAR, true, true, 2, 0, {}, ""},
        {Store::UNDEFINED, true, true, 5, 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("store " + std::to_string(int(c.store)) + ", " + std::to_string(c.stars) + " stars");
        socialtest::StoreScope store(c.store, {.available = c.reviewAvailable});
        opener.emplace(c.storeAppInstalled ? std::vector<std::string>{OS::MYKET_PACKAGE} : std::vector<std::string>{});
        // The case before has used the offer up. Without this, the check that rating is an answer
        // would pass on the old value.
        AskAgain();
        const int reviews = sdk::InAppReview::GetShownCount();
        Ui().Show(&Offer());
        Settle();
        Tap(Object("RateOffer/Box/Stars/Star" + std::to_string(c.stars)));
        Tap(Object("RateOffer/Box/RateButton"));
        RunSeconds(0.2f);
        EXPECT_FALSE(CardUp()) << "the card closes either way";
        EXPECT_FALSE(RatingStillWanted()) << "rating is an answer";
        EXPECT_EQ(sdk::InAppReview::GetShownCount(), reviews + c.reviews);
        EXPECT_EQ(opener->Links(), c.links);
        MessageBox& box = *Ui().Get<MessageBox>();
        // Checks both directions: a box that should be there, and none where no message is
        // expected.
        EXPECT_EQ(Ui().IsOnStack(&box), !c.message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(box.GetMessage(), c.message);
        }
        // Hidden in every round, shown or not, so that a message cannot linger into the next case.
        box.Hide();
        Settle();
    }
}

}  // namespace
}  // namespace menustest
