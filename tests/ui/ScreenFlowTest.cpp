// The game's screen flow around a level: what may start a level, where the back key goes, the
// in-level menu with its restart and skip buttons, and the screens a verdict brings up.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/ui/hud/ProgressBar.h"
#include "src/ui/endscreens/BonusWinMenu.h"
#include "src/ui/endscreens/FailMenu.h"
#include "src/ui/endscreens/WinMenu.h"
#include "src/ui/framework/Flash.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/framework/WaitOverlay.h"
#include "src/ui/hud/GemGroup.h"
#include "src/ui/hud/KeyGroup.h"
#include "src/ui/menus/BonusLevelGroup.h"
#include "src/ui/menus/InGameMenu.h"
#include "src/ui/menus/SkipLevelButton.h"
#include "src/ui/menus/StartMenu.h"
#include "src/ui/settings/MessageBox.h"
#include "src/ui/settings/RateOffer.h"
#include "src/ui/settings/SettingsMenu.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

using State = GameManager::State;

// Plays the real game through the fixture with touches, back key presses and measured stretches of
// game time, then reads the UI stack, the level state and the events reported. Every test begins
// with StartGame, and those that need a running level go on with TouchLevel. The stack is what
// ties the screens together: what lies on it decides whether a touch may start the level and who
// gets the back key. The skip button tests swap the ad request for a recorder, so a test chooses
// when an ad answers and with what.
class ScreenFlowTest : public GameUiFixture {};

TEST_F(ScreenFlowTest, ALevelStartsWithTheStartMenuAndTheCountersOffTheStack) {
    StartGame();
    // The whole list is compared, so a gem or key group pushed onto the stack would fail here,
    // even though both are showing.
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"StartMenu", "ProgressBar", "ScoreGroup"}));
    ASSERT_NE(Ui().gemGroup, nullptr);
    ASSERT_NE(Ui().keyGroup, nullptr);
    EXPECT_TRUE(Ui().gemGroup->IsShowing());
    EXPECT_TRUE(Ui().keyGroup->IsShowing());

    TouchLevel();
    EXPECT_EQ(LevelState(), State::PLAYING) << "the counters beside the stack do not hold the start back";
    RunSeconds(0.3f);
    EXPECT_FALSE(Ui().IsActive<StartMenu>());
}

TEST_F(ScreenFlowTest, OnlyStartFlowElementsOnTheStackLetATouchStartTheLevel) {
    StartGame();
    // Off the screen, the pointer is over no UI: only the stack decides.
    game->GetScriptedInput().PointerMove({-50.0f, -50.0f});
    // One frame lets the scripted move take effect before the first query.
    game->RunFrame();
    // The baseline: what a fresh level has on the stack permits a start, so a refusal below comes
    // from the element the case adds.
    ASSERT_TRUE(Ui().CanStartGame());

    struct Case {
        const char* name;
        std::function<UiElement*(UiManager&)> element;
        // Handed to Show. The two verdict screens get the event that would bring them up, the
        // other elements an empty value.
        std::any data;
        bool canStart;
    };
    const std::vector<Case> cases = {
        {"in-level menu", [](UiManager& ui) { return ui.Get<InGameMenu>(); }, {}, true},
        {"bonus badge", [](UiManager& ui) { return ui.Get<BonusLevelGroup>(); }, {}, true},
        {"settings menu", [](UiManager& ui) { return ui.Get<SettingsMenu>(); }, {}, false},
        {"message box", [](UiManager& ui) { return ui.Get<MessageBox>(); }, {}, false},
        {"rating dialog", [](UiManager& ui) { return ui.Get<RateOffer>(); }, {}, false},
        {"wait overlay", [](UiManager& ui) { return ui.Get<WaitOverlay>(); }, {}, false},
        {"fail screen", [](UiManager& ui) { return ui.Get<FailMenu>(); }, std::any(Events::Progression::Fail(40, false)), false},
        {"win screen", [](UiManager& ui) { return ui.Get<WinMenu>(); }, std::any(Events::Progression::Win(0, false, 0)), false},
    };
    for (const Case& c : cases) {
        UiElement* element = c.element(Ui());
        ASSERT_NE(element, nullptr) << c.name;
        // No frame runs between showing, asking and hiding, so the answer has to change with the
        // stack at once and not on a later update.
        Ui().Show(element, false, false, 1.0f, c.data);
        EXPECT_EQ(Ui().CanStartGame(), c.canStart) << c.name;
        // The named query has to agree with the direct call.
        EXPECT_EQ(MessageManager::instance->AskBool("CanStartGame"), c.canStart) << c.name << " through the query";
        Ui().Hide(element, false, false);
        // Asked after each case, because an element left behind would make the following cases
        // fail for the wrong reason.
        EXPECT_TRUE(Ui().CanStartGame()) << "after hiding the " << c.name;
    }
}

TEST_F(ScreenFlowTest, ATouchOnTheLevelIsRefusedWhileTheSettingsMenuIsOpen) {
    StartGame();
    // Waits out the start delay first. Otherwise the refusal below could come from the delay and
    // not from the open menu.
    ASSERT_TRUE(game->RunUntil([] { return HoleController::instance->IsStartDelayOver(); }, 120));
    Tap(Object("StartMenu/SettingsButton"));
    ASSERT_TRUE(Ui().IsActive<SettingsMenu>());
    // The settings take the start menu's place: StartMenu is gone from the list and comes back
    // only when they close.
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"ProgressBar", "ScoreGroup", "SettingsMenu"}));

    // The tap lands on the panel, so two things could go wrong: the level starts, or the menu
    // closes as if its background had been touched.
    TapAt(ScreenCentre());
    EXPECT_EQ(LevelState(), State::READY_TO_PLAY);
    EXPECT_TRUE(Ui().IsActive<SettingsMenu>()) << "the panel is not the dim background";

    Settle();
    Tap(Object("SettingsMenu/Panel/CloseButton"));
    RunSeconds(0.3f);
    EXPECT_FALSE(Ui().IsActive<SettingsMenu>());
    EXPECT_TRUE(Ui().IsActive<StartMenu>());
    // The same level now starts, which shows that the refusal ended with the menu.
    TouchLevel();
    EXPECT_EQ(LevelState(), State::PLAYING);
}

TEST_F(ScreenFlowTest, TheBackKeyGoesToTheTopmostElementThatTakesIt) {
    StartGame();
    Ui().Invoke("ShowSettingsMenu");
    // Shown after the settings and therefore above them, which makes it the first to get the key.
    Ui().Invoke("ShowMessage", std::string("No connection"));
    ASSERT_EQ(Ui().Get<MessageBox>()->GetMessage(), "No connection");

    PressBack();
    EXPECT_FALSE(Ui().IsOnStack(Ui().Get<MessageBox>())) << "the message box is on top";
    EXPECT_TRUE(Ui().IsOnStack(Ui().Get<SettingsMenu>()));

    Ui().Invoke("OnAdRequested");
    PressBack();
    EXPECT_TRUE(Ui().IsOnStack(Ui().Get<SettingsMenu>())) << "the wait overlay swallows the key";
    EXPECT_FALSE(GameManager::instance->backgroundRequested);
    // The overlay has to go before the next press, or it would swallow that one too.
    Ui().Invoke("OnAdRequestOver");

    PressBack();
    EXPECT_FALSE(Ui().IsOnStack(Ui().Get<SettingsMenu>()));
    EXPECT_TRUE(Ui().IsOnStack(Ui().Get<StartMenu>())) << "closing the settings brings the start menu back";
    EXPECT_FALSE(GameManager::instance->backgroundRequested);

    // The fourth press finds only the start menu and the counters. None of them takes the key, so
    // it falls through to the request to go to the background.
    PressBack();
    EXPECT_TRUE(GameManager::instance->backgroundRequested) << "no shown element takes it";
}

TEST_F(ScreenFlowTest, TheInLevelMenuFollowsTheStartOnlyWithAdsOn) {
    for (const bool ads : {true, false}) {
        StartGame();
        // Set after the game is up and before the touch, so this round's value is in force when
        // the level starts.
        App::currentConfig.ads = ads;
        TouchLevel();
        RunSeconds(0.4f);
        EXPECT_FALSE(Ui().IsActive<InGameMenu>()) << "not before 0.5 s";
        // 0.4 s and 0.3 s make 0.7 s, past the 0.5 s mark. With ads off the menu must still be
        // missing by then.
        RunSeconds(0.3f);
        EXPECT_EQ(Ui().IsActive<InGameMenu>(), ads) << "ads " << ads;
        if (ads) {
            EXPECT_TRUE(Object("InGameMenu/RestartButton").IsActiveInHierarchy());
            EXPECT_FALSE(Object("InGameMenu/SkipButton").IsActiveInHierarchy()) << "no rewarded ad is ready";
        }
    }
}

TEST_F(ScreenFlowTest, TheRestartButtonReplaysTheSameLevel) {
    StartGame();
    const int level = LevelManager::instance->GetCommonLevelNumber();
    TouchLevel();
    // Longer than the 0.5 s the in-level menu takes to appear, so its button can be tapped.
    RunSeconds(0.7f);
    ASSERT_TRUE(Ui().IsActive<InGameMenu>());
    Tap(Object("InGameMenu/RestartButton"));
    EXPECT_EQ(CountEvents("Events.Progression.Restart"), 1);
    // Checked before waiting, so the ready level found below is one reached through a transition.
    ASSERT_TRUE(SceneTransitionManager::instance->IsTransitioning());
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    // A replay does not run on by itself: the level waits for a touch again.
    EXPECT_EQ(LevelState(), State::READY_TO_PLAY);
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), level);
    EXPECT_TRUE(Ui().IsActive<StartMenu>());
}

TEST_F(ScreenFlowTest, AFailShowsTheFailScreenAfterAMomentAndAWinShowsTheWinScreenWithAFlash) {
    StartGame();
    TouchLevel();
    RunSeconds(0.7f);
    EventManager::instance->Call(Events::Progression::Fail(35, true));
    // 0.5 s falls short of the 0.6 s delay, and the further 0.2 s below make 0.7 s, just past it.
    RunSeconds(0.5f);
    EXPECT_FALSE(Ui().IsActive<FailMenu>()) << "0.6 s after the fail";
    // The in-level menu leaves before the fail screen arrives, so its buttons are gone during the
    // wait.
    EXPECT_FALSE(Ui().IsOnStack(Ui().Get<InGameMenu>()));
    RunSeconds(0.2f);
    EXPECT_TRUE(Ui().IsActive<FailMenu>());

    // A fresh level, so the win is not reported on top of the fail.
    RestartLevel();
    TouchLevel();
    EventManager::instance->Call(Events::Progression::Win(0, false, 0));
    // Read straight after the event with no time run: unlike the fail screen, the win screen has
    // no delay.
    EXPECT_TRUE(Ui().IsActive<WinMenu>());
    EXPECT_TRUE(Ui().levelOver);
    engine::CanvasGroup* flash = Ui().Get<Flash>()->GetComponent<engine::CanvasGroup>();
    EXPECT_TRUE(flash->GetSceneObject().IsActiveSelf());
    // Has to be read before a frame runs, as the fade lowers the value from there.
    EXPECT_FLOAT_EQ(flash->alpha, UiManager::FLASH_ALPHA);
    // The flash must let touches through to the win screen it covers.
    EXPECT_FALSE(flash->blocksRaycasts);
    RunSeconds(0.4f);
    EXPECT_FALSE(flash->GetSceneObject().IsActiveSelf()) << "faded out in 0.3 s";
    // After a win the progress bar leaves the stack, while the gem counter, which is not on it,
    // stays in view.
    EXPECT_FALSE(Ui().IsOnStack(Ui().Get<ProgressBar>()));
    EXPECT_TRUE(Ui().gemGroup->IsShowing());
}

TEST_F(ScreenFlowTest, FeatureMenusThatAreNotPartOfTheCanvasAreNotFound) {
    StartGame();
    // Has to exist before the call, as the error line is the only trace of an unknown name: Invoke
    // carries on without throwing.
    engine::LogCapture log;
    for (const char* name : {"ShowAtticMenu"}) {
        Ui().Invoke(name);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string("UI method \"") + name + "\" not found")) << name;
    }
    // The skins menu is part of the canvas: the query finds it.
    EXPECT_NE(MessageManager::instance->AskSceneObject("SkinsMenu"), nullptr);
    EXPECT_TRUE(Ui().IsActive<StartMenu>()) << "nothing changed";
}

// ---- skip button ------------------------------------------------------------------------------------

class SkipButtonTest : public GameUiFixture {
protected:
    // The two ways an ad can answer, kept uncalled until a test picks one.
    struct Request {
        std::function<void()> onSuccess, onFailure;
    };
    // Holds one entry for each press that got as far as asking for an ad, in order. It belongs to
    // the fixture, so an answer can still be given after the level it came from is gone.
    std::vector<Request> requests;

    // Looks the button up anew on each call, so it also works after a restart, and installs the
    // recorder before handing the button out. Press the button only through this method, or the
    // request would go past the recorder. Calling it again keeps the requests already noted.
    SkipLevelButton& Skip() {
        SkipLevelButton* button = Object("InGameMenu/SkipButton").GetComponent<SkipLevelButton>();
        button->requestRewardedAd = [this](const std::string& zone, std::function<void()> success,
                                           std::function<void()> failure) {
            EXPECT_EQ(zone, "skip-level");
            requests.push_back({std::move(success), std::move(failure)});
        };
        return *button;
    }
    float TimeScale() { return game->GetWorld().GetTime().timeScale; }
};

TEST_F(SkipButtonTest, IsIgnoredUnlessTheLevelIsBeingPlayed) {
    StartGame();
    // The handler is called directly, so the result does not hang on whether the button is
    // visible.
    Skip().OnPressed();
    EXPECT_TRUE(requests.empty()) << "before the start";
    TouchLevel();
    EventManager::instance->Call(Events::Progression::Fail(50, true));
    Skip().OnPressed();
    EXPECT_TRUE(requests.empty()) << "during the fail's slow motion";
}

TEST_F(SkipButtonTest, ASecondTapWhileTheAdIsUpIsIgnoredAndAWatchedAdSkips) {
    StartGame();
    TouchLevel();
    Skip().OnPressed();
    Skip().OnPressed();
    // Two presses, one request: the second came while the first was unanswered.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FLOAT_EQ(TimeScale(), SkipLevelButton::AD_TIME_SCALE);
    requests[0].onSuccess();
    // Time is back to normal as soon as the answer arrives, without a frame in between.
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_EQ(CountEvents("Events.Progression.SkipLevel"), 1);
    requests[0].onFailure();  // a second answer to the same request changes nothing
    EXPECT_EQ(CountEvents("Events.Progression.SkipLevel"), 1);
}

TEST_F(SkipButtonTest, AFailedAdOnlyRestoresTime) {
    StartGame();
    TouchLevel();
    Skip().OnPressed();
    // at() throws if the press made no request, so the test fails cleanly instead of reading past
    // the end.
    requests.at(0).onFailure();
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(Skip().IsSkipPending());
    EXPECT_EQ(CountEvents("Events.Progression.SkipLevel"), 0);
}

TEST_F(SkipButtonTest, ALevelStartWhileTheAdIsPendingRestoresTimeAndDropsTheLateAnswer) {
    StartGame();
    TouchLevel();
    Skip().OnPressed();
    ASSERT_EQ(requests.size(), 1u);
    // The request is still open here, so the new level itself has to restore time and forget the
    // pending skip.
    RestartLevel();
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(Skip().IsSkipPending());
    // The old callback still runs, but must neither report a skip nor move the new level out of
    // its waiting state.
    requests[0].onSuccess();
    EXPECT_EQ(CountEvents("Events.Progression.SkipLevel"), 0) << "the answer belonged to the level before";
    EXPECT_EQ(LevelState(), State::READY_TO_PLAY);
}

}  // namespace
}  // namespace menustest
