/*
 * Decides which screens and counters are up as a level moves from ready to played, won, failed or
 * restarted. Awake answers queries by name, Init subscribes to the progression and idle events,
 * and OnInit sorts the level into challenge, bonus or common and puts up its first screens. The
 * flags set there, wasChallenge and wasBonusLevel, steer the event handlers afterwards, while
 * levelOver tells the skins menu whether closing it returns to the level or restarts the scene.
 * Delayed screens run as routines that wait in real time, and some check the game state again
 * after the wait. A win in a challenge leaves its number for the next OnInit, which reopens the
 * challenges menu.
 */
#include "src/ui/UiManager.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/Singleton.h"
#include "src/features/challenges/ChallengeMenuSource.h"
#include "src/features/roadmap/RoadMapSource.h"
#include "src/gameplay/GameManager.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/services/ads/AdManager.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "src/ui/endscreens/BonusWinMenu.h"
#include "src/ui/endscreens/FailMenu.h"
#include "src/ui/endscreens/WinMenu.h"
#include "src/ui/framework/Flash.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/framework/WaitOverlay.h"
#include "src/ui/hud/GemGroup.h"
#include "src/ui/hud/KeyGroup.h"
#include "src/ui/hud/ProgressBar.h"
#include "src/ui/hud/ScoreGroup.h"
#include "src/ui/menus/BonusLevelGroup.h"
#include "src/ui/menus/InGameMenu.h"
#include "src/ui/menus/StartMenu.h"
#include "src/ui/settings/MessageBox.h"
#include "src/ui/settings/RateOffer.h"
#include "src/ui/settings/SettingsMenu.h"

namespace blockfall {
namespace {

// At once: no fade, no animation.
constexpr bool NO_FADE = false;
constexpr bool FADE = true;
// In the Show and Hide calls the fade flag comes first and the animation flag second. Both are
// plain bools, so swapped arguments would still compile.
constexpr bool NOT_ANIMATED = false;
constexpr bool ANIMATED = true;

// Searches depth first: a child's whole subtree is tried before its next sibling, and the first
// match wins when names repeat. The root itself is not compared, and a destroyed child is skipped
// together with everything below it. Inactive objects are found too.
engine::SceneObject* FindDescendant(const engine::SceneObject& root, const std::string& name) {
    for (const auto& child : root.Children()) {
        if (child->IsDestroyed()) continue;
        if (child->GetName() == name) return child.get();
        if (engine::SceneObject* found = FindDescendant(*child, name)) return found;
    }
    return nullptr;
}

void RaiseWorldOccluded(bool occluded) {
    if (!EventManager::instance) return;
    if (occluded)
        EventManager::instance->Call<Events::UI::WorldOccluded>();
    else
        EventManager::instance->Call<Events::UI::WorldNoLongerOccluded>();
}

// Turns the 0-based index into the 1-based number that challengeToShowAfterSceneLoad holds, so
// index 2 gives 3. Without a challenge source the result is 0, which OnWin treats as no challenge.
int ActiveChallengeNumber() {
    return ChallengeSource::instance ? ChallengeSource::instance->GetActiveChallengeIndex() + 1 : 0;
}

// With no game manager the answer is false for every state, so the delayed menus that ask here
// stay down.
bool IsLevelState(GameManager::State state) { return GameManager::instance && GameManager::instance->GetState() == state; }

void SoftRestart() {
    if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
}

}  // namespace

UiManager::~UiManager() { Singleton::ClearInstance(this); }

void UiManager::Awake() {
    Singleton::SetInstance(this);
    RegisterQueries();
}

void UiManager::RegisterQueries() {
    MessageManager* queries = MessageManager::instance;
    if (!queries) return;
    // The answers below capture this handle rather than a bare pointer and test it on each call,
    // so a question asked after the manager is gone gets null or false.
    engine::Handle<UiManager> self(this);
    queries->Listen("SkinsMenu", [self]() -> engine::SceneObject* {
        // Looks from the manager's own object down at any depth, whereas FeatureMenu starts at the
        // canvas and returns the UiElement instead of the object.
        return self ? FindDescendant(self->GetSceneObject(), SKINS_MENU) : nullptr;
    });
    queries->Listen("CanStartGame", [self] { return self && self->CanStartGame(); });
    // The island, while open, takes the back key before the screens of the level behind it.
    queries->Listen("HandleBackButtonPress", [self] {
        // The island's answer is stored first, and the || below then skips this manager when it is
        // true, so one press of the back key is not handled twice.
        const bool island = MessageManager::instance &&
                            MessageManager::instance->AskBoolIfAnswered("IdleHandleBackButtonPress", false);
        return island || (self && self->HandleBackButtonPress());
    });
    queries->Listen("IsPointerOverUi", [self] { return self && Ui::IsPointerOverUIObject(self->GetWorld()); });
}

// The names registered here do not depend on the canvas. Those of the feature menus wait for
// RegisterMenuMethods, which OnInit calls once there is a canvas to search.
void UiManager::Init() {
    RegisterMethod("ShowSettingsMenu", [this] { ShowSettingsMenu(); });
    RegisterMethod("HideSettingsMenu", [this] { HideSettingsMenu(); });
    RegisterMethod("OnRoadMapHide", [this] { OnRoadMapHide(); });
    RegisterMethod("OnAdRequested", [this] { OnAdRequested(); });
    RegisterMethod("OnAdRequestOver", [this] { OnAdRequestOver(); });
    RegisterMethod<int>("ShowChallengeAfterSceneLoad", [this](int number) { ShowChallengeAfterSceneLoad(number); });
    RegisterMethod<std::string>("ShowMessage", [this](std::string text) { ShowMessage(text); });
    RegisterMethod("ShowRateOffer", [this] { Show<RateOffer>(); });
    Subscribe();
}

void UiManager::Subscribe() {
    EventManager* events = EventManager::instance;
    // A second subscription would run each handler twice per event. The flag is set only after the
    // event manager was found, so a call that came too early can be repeated.
    if (!events || subscribed) return;
    subscribed = true;
    events->AddListener<Events::Progression::Start>(this, [this] { OnStart(); });
    // A generic lambda has no single signature to deduce from, so the std::function type spells
    // out that this listener takes the record.
    events->AddListener<Events::Progression::Fail>(
        this, std::function<void(const Events::Progression::Fail&)>([this](const auto& record) { OnFail(record); }));
    events->AddListener<Events::Progression::Win>(
        this, std::function<void(const Events::Progression::Win&)>([this](const auto& record) { OnWin(record); }));
    events->AddListener<Events::Progression::Revive>(this, [this] { OnRevive(); });
    events->AddListener<Events::Progression::Restart>(this, [this] { OnRestart(); });
    events->AddListener<Events::Idle::Init>(this, [this] { OnIdleInit(); });
    events->AddListener<Events::Idle::Closed>(this, [this] { OnIdleClosed(); });
}

void UiManager::RegisterMenuMethods() {
    // A feature's menu operations exist only once its menu is part of the canvas; until then their
    // names answer "not found".
    if (FeatureMenu(SKINS_MENU)) {
        RegisterMethod("ShowSkinsMenu", [this] { ShowSkinsMenu(); });
        RegisterMethod("HideSkinsMenu", [this] { HideSkinsMenu(); });
    }
    if (FeatureMenu(CHALLENGES_MENU)) {
        RegisterMethod("ShowChallengesMenu", [this] { ShowChallengesMenu(); });
        RegisterMethod("HideChallengesMenu", [this] { HideChallengesMenu(); });
    }
    if (FeatureMenu(ROULETTE_MENU)) {
        RegisterMethod("ShowRouletteMenu", [this] { ShowRouletteMenu(); });
        RegisterMethod("HideRouletteMenu", [this] { HideRouletteMenu(); });
    }
    // The chest room registers only a show operation; this class has no matching hide.
    if (FeatureMenu(CHEST_ROOM_MENU)) RegisterMethod("ShowChestRoomMenu", [this] { ShowChestRoomMenu(); });
}

// Gives null when there is no canvas, no such object, a destroyed one, or one without a UiElement,
// so callers test the result. Nothing is cached: each call searches again, and a menu destroyed in
// the meantime is not handed out.
UiElement* UiManager::FeatureMenu(const char* objectName) const {
    if (!canvas) return nullptr;
    engine::SceneObject* object = canvas->GetSceneObject().Find(objectName);
    return object && !object->IsDestroyed() ? object->GetComponent<UiElement>() : nullptr;
}

// ---- level start ----------------------------------------------------------------------------------

void UiManager::OnInit() {
    UiManagerBase::OnInit();
    // Without a canvas nothing below runs: the level flags, the counters and the pending challenge
    // number all keep their former values.
    if (!canvas) return;
    // A flash still fading at this point would go on changing its group while the new level's
    // screens are being set up.
    GetWorld().Tweens().Kill(flashTweener);
    RegisterMenuMethods();
    engine::SceneObject& canvasObject = canvas->GetSceneObject();
    if (engine::SceneObject* inventory = canvasObject.Find("Inventory")) inventory->SetActive(true);
    if (engine::SceneObject* effects = canvasObject.Find("InventoryEffects")) effects->SetActive(true);
    engine::SceneObject* gems = canvasObject.Find("Inventory/Gems");
    engine::SceneObject* keys = canvasObject.Find("Inventory/Keys");
    // Both pointers are assigned even when the object is absent, so a counter from an earlier
    // canvas is replaced by null instead of lingering. ShowCounters and HideCounters accept null.
    gemGroup = gems ? gems->GetComponent<GemGroup>() : nullptr;
    keyGroup = keys ? keys->GetComponent<KeyGroup>() : nullptr;
    if (gemGroup) gemGroup->Init();
    if (keyGroup) keyGroup->Init();
    // Both counters start hidden, and each kind of level below brings up only what it needs. When
    // the road map is to be shown they stay down until OnRoadMapHide.
    HideCounters(true, true);

    wasChallenge = ChallengeSource::IsChallengeActive();
    if (wasChallenge) {
        // A challenge is never a bonus level, whatever the level before it was.
        wasBonusLevel = false;
        HideCounters(false, true);
        Show<ProgressBar>(NO_FADE, NOT_ANIMATED);
        StartRoutine(ShowChallengeStartMenuLater(CHALLENGE_START_MENU_DELAY));
        RaiseWorldOccluded(false);
    } else {
        wasBonusLevel = LevelManager::instance && LevelManager::instance->IsBonusLevel();
        // A bonus level gets the badge, the gems and the score, but neither the progress bar nor
        // the start menu.
        if (wasBonusLevel) {
            StartRoutine(RunBonusBadge());
            ShowCounters(true, false);
            HideCounters(false, true);
            Show<ScoreGroup>();
        } else if (!RoadMapSource::ShouldShow()) {
            OnRoadMapHide();  // else the road map calls it when the player closes it
        }
    }

    // This has to follow the branches above: OnRoadMapHide reads the pending number to leave out
    // the start menu, and ShowChallengesMenu takes down the counters that it raised. A pending 3
    // becomes index 2, which is opened only if that challenge is not finished. The number is
    // cleared even when the menu is absent, so it is used for one load at most.
    if (challengeToShowAfterSceneLoad != -1) {
        const int index = challengeToShowAfterSceneLoad - 1;
        if (FeatureMenu(CHALLENGES_MENU)) {
            ShowChallengesMenu();
            if (!ChallengeMenuSource::Finished(index)) ChallengeMenuSource::OpenChallenge(index);
        }
        challengeToShowAfterSceneLoad = -1;
    }
    levelOver = false;
}

void UiManager::OnRoadMapHide() {
    // With the challenges menu about to open, the start menu would only be in its way.
    const bool challengeMenuPending = challengeToShowAfterSceneLoad != -1 && FeatureMenu(CHALLENGES_MENU);
    // Only the start menu depends on the pending challenge; the progress bar, score and counters
    // come up either way.
    if (!challengeMenuPending) ShowStartMenu(START_MENU_DELAY);
    Show<ProgressBar>();
    Show<ScoreGroup>();
    ShowCounters(true, true);
}

engine::Routine UiManager::ShowChallengeStartMenuLater(float delay) {
    if (delay > 0.0f) co_await engine::WaitRealSeconds{delay};
    // The player may have begun the level during the wait, so the state is read after it. A delay
    // of zero or less skips the wait but not this check.
    if (!IsLevelState(GameManager::State::READY_TO_PLAY)) co_return;
    if (UiElement* menu = FeatureMenu(CHALLENGE_START_MENU)) Show(menu);
}

engine::Routine UiManager::RunBonusBadge() {
    // The flag is shared with OnWin so that only one of them takes the badge down. If nothing
    // intervenes it is hidden after 0.2 + 2.0 = 2.2 seconds; after a win at 1 second OnWin has
    // already hidden it and set the flag, and the last step here does nothing.
    bonusLevelIndicatorDisappeared = false;
    co_await engine::WaitRealSeconds{BONUS_BADGE_DELAY};
    Show<BonusLevelGroup>();
    co_await engine::WaitRealSeconds{BONUS_BADGE_DURATION};
    if (!bonusLevelIndicatorDisappeared) {
        Hide<BonusLevelGroup>();
        bonusLevelIndicatorDisappeared = true;
    }
}

// ---- level events -----------------------------------------------------------------------------------

void UiManager::OnStart() {
    // A challenge has its own start menu and no in-level menu, so nothing further applies to it.
    if (wasChallenge) {
        if (UiElement* menu = FeatureMenu(CHALLENGE_START_MENU)) Hide(menu);
        return;
    }
    Hide<StartMenu>();
    if (OffersInGameMenu()) StartRoutine(ShowInGameMenuLater());
}

bool UiManager::OffersInGameMenu() const {
    return !wasChallenge && !wasBonusLevel && AdManager::AreAdsEnabled();
}

engine::Routine UiManager::ShowInGameMenuLater() {
    co_await engine::WaitRealSeconds{IN_GAME_MENU_DELAY};
    // Half a second is enough to fail or win, and without this check the in-level menu would then
    // appear over an end screen.
    if (IsLevelState(GameManager::State::PLAYING)) Show<InGameMenu>(FADE);
}

void UiManager::OnFail(const Events::Progression::Fail& record) {
    ShowFlash(FAIL_FLASH_COLOUR);
    Hide<InGameMenu>(FADE);
    StartRoutine(ShowFailMenuLater(record));
}

// The record is taken by value so that the routine keeps its own copy. A reference to the event's
// record could dangle by the time the wait ends.
engine::Routine UiManager::ShowFailMenuLater(Events::Progression::Fail record) {
    co_await engine::WaitRealSeconds{FAIL_MENU_DELAY};
    Show<FailMenu>(FADE, ANIMATED, 1.0f, std::any(record));
}

// Uses the same condition as the start of a level, but brings the in-level menu back at once,
// without the half-second wait.
void UiManager::OnRevive() {
    if (OffersInGameMenu()) Show<InGameMenu>(FADE);
    Hide<FailMenu>(FADE, ANIMATED);
}

void UiManager::OnWin(const Events::Progression::Win& record) {
    // From here until the next OnInit, closing the skins menu restarts the scene instead of
    // returning to the start menu.
    levelOver = true;
    Hide<InGameMenu>(FADE);
    // The badge may still be up when the level is won early. It goes without a fade, and the flag
    // keeps RunBonusBadge from hiding it again.
    if (wasBonusLevel && !bonusLevelIndicatorDisappeared) {
        Hide<BonusLevelGroup>(NO_FADE, NOT_ANIMATED);
        bonusLevelIndicatorDisappeared = true;
    }
    ShowFlash();
    if (wasChallenge) {
        ChallengeMenuSource::EndAttempt();
        // Index 2 is stored as 3, and the next OnInit subtracts 1 again. A result of 0 leaves the
        // pending number as it was.
        if (const int number = ActiveChallengeNumber(); number > 0) challengeToShowAfterSceneLoad = number;
    }
    // The bonus menu is shown without the win record and the counters are left as they are. OnInit
    // clears wasBonusLevel for a challenge, so the two cases do not overlap.
    if (wasBonusLevel) {
        Hide<ScoreGroup>(FADE);
        Show<BonusWinMenu>(FADE, ANIMATED);
        return;
    }
    Hide<ProgressBar>(FADE);
    Hide<ScoreGroup>(FADE);
    Show<WinMenu>(FADE, ANIMATED, 1.0f, std::any(record));
    if (!wasChallenge) ShowCounters(true, true);
}

// Requests that arrive while a transition is running are dropped.
void UiManager::OnRestart() {
    // The in-level restart button: the same level again, behind the transition overlay.
    if (SceneTransitionManager::instance && !SceneTransitionManager::instance->IsTransitioning()) SoftRestart();
}

// Everything goes at once, without fade or animation. The gem counter is left alone, which is why
// OnIdleClosed brings back only the keys.
void UiManager::OnIdleInit() {
    Hide<StartMenu>(NO_FADE, NOT_ANIMATED);
    Hide<ScoreGroup>(NO_FADE, NOT_ANIMATED);
    HideCounters(false, true);
    Hide<ProgressBar>(NO_FADE, NOT_ANIMATED);
}

void UiManager::OnIdleClosed() {
    ShowStartMenu(START_MENU_DELAY);
    Show<ScoreGroup>();
    ShowCounters(false, true);
    Show<ProgressBar>();
}

// ---- queries ----------------------------------------------------------------------------------------

bool UiManager::IsStartFlowElement(const UiElement* element) const {
    // The challenge start menu is recognised by its object name, the others by their type. A new
    // screen that may be up while the player starts a level must be added here, or CanStartGame
    // will refuse.
    return IsElementOfType<StartMenu>(element) || IsElementOfType<ScoreGroup>(element) ||
           IsElementOfType<InGameMenu>(element) || IsElementOfType<BonusLevelGroup>(element) ||
           IsElementOfType<ProgressBar>(element) ||
           (element && element->GetSceneObject().GetName() == CHALLENGE_START_MENU);
}

bool UiManager::CanStartGame() const {
    // The base rule can only forbid. After it, a single other element on the stack, such as the
    // settings menu, blocks the start, while an empty stack allows it.
    if (!UiManagerBase::CanStartGame()) return false;
    for (const UiElement* element : GetStack())
        if (!IsStartFlowElement(element)) return false;
    return true;
}

bool UiManager::IsChestRoomVisible() const {
    const UiElement* menu = FeatureMenu(CHEST_ROOM_MENU);
    return menu && Ui::IsActive(menu->GetSceneObject());
}

bool UiManager::IsBonusWinMenuVisible() const { return IsActive<BonusWinMenu>(); }

// ---- screens ----------------------------------------------------------------------------------------

void UiManager::ShowCounters(bool gems, bool keys) {
    // The counters are shown beside the stack, not on it: they stay up while a level may start.
    if (gems && gemGroup) gemGroup->Show();
    if (keys && keyGroup) keyGroup->Show();
}

void UiManager::HideCounters(bool gems, bool keys) {
    if (gems && gemGroup) gemGroup->Hide();
    if (keys && keyGroup) keyGroup->Hide();
}

// The delay travels as a float inside std::any, so whoever unpacks it must ask for exactly that
// type.
void UiManager::ShowStartMenu(float delay) { Show<StartMenu>(NO_FADE, ANIMATED, 1.0f, std::any(delay)); }

void UiManager::ShowFlash(engine::Color colour) {
    Flash* flash = Get<Flash>();
    if (!flash) return;
    // The colour's alpha multiplies with the group's: a fail flash starts at 0.6 x 0.75 = 0.45, a
    // win flash at 1.0 x 0.75 = 0.75.
    if (auto* image = flash->GetComponent<engine::Image>()) image->color = colour;
    engine::CanvasGroup& group = GroupOf(*flash);
    engine::World& world = GetWorld();
    // The former flash must stop before a new one begins. Its tween would keep writing the same
    // alpha and, on completing, switch the object off in the middle of the new flash. A fade
    // running on the group would compete for the alpha in the same way.
    world.Tweens().Kill(flashTweener);
    Ui::StopFade(group);
    flash->GetSceneObject().SetActive(true);
    group.alpha = FLASH_ALPHA;
    group.blocksRaycasts = false;  // a flash never takes a touch
    // The tween can outlive the flash object, so its callbacks hold a handle and test it on each
    // use.
    engine::Handle<engine::CanvasGroup> target(&group);
    // Fades linearly from 0.75 to 0 in 0.3 seconds, passing 0.375 halfway, and then deactivates
    // the object.
    flashTweener = world.Tweens()
                       .To([target] { return target ? target->alpha : 0.0f; },
                           [target](float alpha) {
                               if (target) target->alpha = alpha;
                           },
                           0.0f, FLASH_DURATION)
                       .SetEase(engine::Ease::Linear)
                       .SetUpdate(true)
                       .SetTarget(&group)
                       .SetAlive([target] { return target.IsValid(); })
                       .OnComplete([target] {
                           if (target) target->GetSceneObject().SetActive(false);
                       });
}

void UiManager::ShowSettingsMenu() {
    Hide<StartMenu>();
    Show<SettingsMenu>();
}

void UiManager::HideSettingsMenu() {
    ShowStartMenu(0.0f);
    Hide<SettingsMenu>();
}

// Can be opened from the start menu or from the win menu, so both are hidden. The ad hidden at the
// end is shown again by HideSkinsMenu, and the two calls must stay paired.
void UiManager::ShowSkinsMenu() {
    Hide<WinMenu>(NO_FADE, NOT_ANIMATED);
    Hide<StartMenu>(NO_FADE, NOT_ANIMATED);
    Hide<ProgressBar>(NO_FADE, NOT_ANIMATED);
    Hide<ScoreGroup>(NO_FADE, NOT_ANIMATED);
    if (UiElement* menu = FeatureMenu(SKINS_MENU)) Show(menu);
    ShowCounters(true, false);
    HideCounters(false, true);
    if (TesselAdManager::instance) TesselAdManager::instance->HideAd();
}

void UiManager::HideSkinsMenu() {
    // Before the restart too: a panel left transparent would stay so on every later show.
    if (TesselAdManager::instance) TesselAdManager::instance->ShowAd();
    // After a win there is no level to return to, so the scene restarts and none of the start
    // screens below are put back.
    if (levelOver) {
        SoftRestart();
        return;
    }
    ShowStartMenu(0.0f);
    if (UiElement* menu = FeatureMenu(SKINS_MENU)) Hide(menu, NO_FADE, NOT_ANIMATED);
    Show<ProgressBar>();
    Show<ScoreGroup>();
    // A bonus level runs without the key counter, so it is not brought up here.
    if (!wasBonusLevel) ShowCounters(false, true);
}

void UiManager::ShowChallengesMenu() {
    Hide<StartMenu>();
    if (UiElement* menu = FeatureMenu(CHALLENGES_MENU)) Show(menu);
    HideCounters(true, true);
    // Listeners are told that the world is covered; HideChallengesMenu sends the opposite event.
    RaiseWorldOccluded(true);
}

void UiManager::HideChallengesMenu() {
    // A start menu that is already active only replays its appearance; otherwise it is shown in
    // the normal way with no delay.
    if (StartMenu* start = Get<StartMenu>(); start && IsActive<StartMenu>())
        Ui::PlayAppearAnimation(start->GetSceneObject());
    else
        ShowStartMenu(0.0f);
    if (UiElement* menu = FeatureMenu(CHALLENGES_MENU)) Hide(menu);
    ShowCounters(true, true);
    RaiseWorldOccluded(false);
}

void UiManager::ShowRouletteMenu() {
    Hide<StartMenu>();
    if (UiElement* menu = FeatureMenu(ROULETTE_MENU)) Show(menu, FADE, ANIMATED);
    // Only the keys go down. The gem counter is not touched here or in HideRouletteMenu, so it
    // keeps whatever state it had.
    HideCounters(false, true);
    Hide<ProgressBar>(FADE);
    Hide<ScoreGroup>(FADE);
    if (TesselAdManager::instance) TesselAdManager::instance->HideAd();
}

void UiManager::HideRouletteMenu() {
    ShowStartMenu(0.0f);
    if (UiElement* menu = FeatureMenu(ROULETTE_MENU)) Hide(menu, FADE, ANIMATED);
    ShowCounters(false, true);
    Show<ProgressBar>(FADE);
    Show<ScoreGroup>(FADE);
    if (TesselAdManager::instance) TesselAdManager::instance->ShowAd();
}

void UiManager::ShowChestRoomMenu() {
    // Both the start menu and the win menu are taken down below, so the room can be opened before
    // a level or after one. Gems stay visible and keys do not.
    if (UiElement* menu = FeatureMenu(CHEST_ROOM_MENU)) Show(menu);
    Hide<StartMenu>(NO_FADE, NOT_ANIMATED);  // up when a tester opens the room at a level start
    ShowCounters(true, false);
    HideCounters(false, true);
    Hide<ProgressBar>(NO_FADE, NOT_ANIMATED);
    Hide<ScoreGroup>(NO_FADE, NOT_ANIMATED);
    Hide<WinMenu>(NO_FADE, NOT_ANIMATED);
    RaiseWorldOccluded(true);
}

void UiManager::OnAdRequested() { Show<WaitOverlay>(FADE, ANIMATED, WAIT_OVERLAY_FADE_SPEED); }

void UiManager::OnAdRequestOver() { Hide<WaitOverlay>(FADE, ANIMATED, WAIT_OVERLAY_FADE_SPEED); }

// Only stores the 1-based number, and nothing opens until the next OnInit. A later call replaces
// an earlier one, and -1 cancels it.
void UiManager::ShowChallengeAfterSceneLoad(int challengeNumber) { challengeToShowAfterSceneLoad = challengeNumber; }

void UiManager::ShowMessage(const std::string& text) {
    // The text is set only after the box is shown, and is dropped when Show returns none.
    if (MessageBox* box = Show<MessageBox>()) box->ShowMessage(text);
}

}  // namespace blockfall
