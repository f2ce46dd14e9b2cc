#pragma once
// The game's UI manager (the main one): decides which screens and counters are up before, during
// and after a level, switches between the start menu and the feature menus, and answers the
// game's questions about the UI ("CanStartGame", "HandleBackButtonPress", "IsPointerOverUi").
//
// Menus of features that are assembled only in some builds ("SkinsMenu", "ChallengesMenu",
// "RouletteMenu", "ChestRoomMenu", "ChallengeStartMenu") are found by their object names under the
// canvas; their operations are registered only when their menu is there.
#include <string>

#include "engine/core/Object.h"
#include "engine/scene/Routine.h"
#include "engine/tween/TweenHandle.h"
#include "src/core/Events.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {

class GemGroup;
class KeyGroup;

class UiManager : public UiManagerBase {
public:
    static constexpr float START_MENU_DELAY = 0.3f;           // seconds before the bottom bar slides in
    static constexpr float CHALLENGE_START_MENU_DELAY = 0.3f; // seconds of real time
    static constexpr float BONUS_BADGE_DELAY = 0.2f;          // seconds of real time
    static constexpr float BONUS_BADGE_DURATION = 2.0f;       // seconds of real time
    static constexpr float IN_GAME_MENU_DELAY = 0.5f;         // seconds of real time after the start
    static constexpr float FAIL_MENU_DELAY = 0.6f;            // seconds of real time after the fail
    static constexpr float FLASH_ALPHA = 0.75f;
    static constexpr float FLASH_DURATION = 0.3f;             // seconds of real time
    static constexpr engine::Color WIN_FLASH_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::Color FAIL_FLASH_COLOUR{0.95f, 0.12f, 0.15f, 0.6f};  // its alpha times FLASH_ALPHA
    static constexpr float WAIT_OVERLAY_FADE_SPEED = 2.5f;

    static constexpr const char* SKINS_MENU = "SkinsMenu";
    static constexpr const char* CHALLENGES_MENU = "ChallengesMenu";
    static constexpr const char* ROULETTE_MENU = "RouletteMenu";
    static constexpr const char* CHEST_ROOM_MENU = "ChestRoomMenu";
    static constexpr const char* CHALLENGE_START_MENU = "ChallengeStartMenu";

    static inline UiManager* instance = nullptr;

    ~UiManager() override;

    // The level's first touch may start it: the base rule, and only start-flow elements are shown.
    bool CanStartGame() const;
    bool IsChestRoomVisible() const;
    bool IsBonusWinMenuVisible() const;
    void ShowStartMenu(float delay);
    void ShowFlash(engine::Color colour = WIN_FLASH_COLOUR);

    // Operations also callable by name (Invoke).
    void ShowSettingsMenu();
    void HideSettingsMenu();
    void ShowSkinsMenu();
    void HideSkinsMenu();
    void ShowChallengesMenu();
    void HideChallengesMenu();
    void ShowRouletteMenu();
    void HideRouletteMenu();
    void ShowChestRoomMenu();
    void OnRoadMapHide();
    void OnAdRequested();
    void OnAdRequestOver();
    void ShowChallengeAfterSceneLoad(int challengeNumber);
    void ShowMessage(const std::string& text);

    GemGroup* gemGroup = nullptr;
    KeyGroup* keyGroup = nullptr;
    int challengeToShowAfterSceneLoad = -1;  // 1-based; −1 = none
    bool wasBonusLevel = false;
    bool wasChallenge = false;
    bool bonusLevelIndicatorDisappeared = false;
    bool levelOver = false;

protected:
    void Awake() override;
    void Init() override;
    void OnInit() override;

private:
    void RegisterQueries();
    void RegisterMenuMethods();
    void Subscribe();
    void OnStart();
    void OnFail(const Events::Progression::Fail& record);
    void OnRevive();
    void OnWin(const Events::Progression::Win& record);
    void OnRestart();
    void OnIdleInit();
    void OnIdleClosed();
    // The optional feature menu of that object name under the canvas, or null (silently).
    UiElement* FeatureMenu(const char* objectName) const;
    bool IsStartFlowElement(const UiElement* element) const;
    // The in-level menu (skip and restart) belongs to common levels, and only with ads on.
    bool OffersInGameMenu() const;
    void ShowCounters(bool gems, bool keys);
    void HideCounters(bool gems, bool keys);
    engine::Routine ShowChallengeStartMenuLater(float delay);
    engine::Routine RunBonusBadge();
    engine::Routine ShowInGameMenuLater();
    engine::Routine ShowFailMenuLater(Events::Progression::Fail record);

    engine::TweenHandle flashTweener;
    bool subscribed = false;
};

}  // namespace blockfall
