/*
 * Drives the start menu: each show refreshes the sign-in label and the bottom buttons, then brings
 * the buttons bar in after an optional delay. The bar is measured and filled from the
 * configuration on the first show and reused later. The lists bottomButtons and bottomButtonData
 * run in parallel, and click handlers find their button by its index in them. Open buttons pass
 * their press to the main UI manager or a service, while locked ones shake and show a message
 * naming the level needed. Slides of the bar share barTweener, so a new position first stops the
 * old movement.
 */
#include "src/ui/menus/StartMenu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/core/MessageManager.h"
#include "src/features/challenges/ChallengeMenuSource.h"
#include "src/features/roulette/RouletteSource.h"
#include "src/features/skins/SkinsNotificationSource.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/services/ads/AdManager.h"
#include "src/services/social/OS.h"
#include "src/services/social/SocialManager.h"
#include "src/ui/CommonUi.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/framework/UiManagerBase.h"
#include "src/ui/hud/UiTweens.h"
#include "src/ui/menus/SignInButton.h"

namespace blockfall {
namespace {

// Parts of a bottom button that show while it is open, and those that replace them while locked.
constexpr const char* UNLOCKED_PARTS[] = {"Base", "Text", "Icon", "Shine"};
constexpr const char* LOCKED_PARTS[] = {"LockedBase", "LockIcon", "LockText"};
constexpr const char* LOCKED_MESSAGE = "LockedMessage";
constexpr float LOCKED_MESSAGE_GAP = 12.0f;    // canvas units between the bar's top and the message
constexpr float LOCKED_MESSAGE_MARGIN = 8.0f;  // canvas units kept from the screen's sides
constexpr float LOCKED_MESSAGE_FADE = 0.15f;   // seconds of real time, in and out

void SetChildActive(engine::SceneObject& parent, const char* name, bool active) {
    if (engine::SceneObject* child = parent.Find(name)) child->SetActive(active);
}

// The menus are opened by method name, so the strings passed here must match what the main manager
// answers to. Without a main manager the press does nothing.
void InvokeMain(const char* method) {
    if (UiManagerBase::main) UiManagerBase::main->Invoke(method);
}

// Without a level manager the player counts as being on level 1, so a button with a lock level of
// 2 or more stays locked.
int CommonLevelNumber() { return LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 1; }

float DelayFrom(const std::any& data) {
    // any_cast matches the exact type and does not convert, so each accepted number type is tried
    // in turn. A show with 0.5, a double, is caught by the second test; an empty value or another
    // type is logged and gives no delay.
    if (const float* value = std::any_cast<float>(&data)) return *value;
    if (const double* value = std::any_cast<double>(&data)) return static_cast<float>(*value);
    if (const int* value = std::any_cast<int>(&data)) return static_cast<float>(*value);
    engine::Log::Error("The start menu's show data must be its delay in seconds; showing without delay", "StartMenu");
    return 0.0f;
}

}  // namespace

const engine::Template* StartMenu::Config::TemplateFor(BottomButton type) const {
    switch (type) {
        case BottomButton::RATE: return rateButtonTemplate;
        case BottomButton::CHALLENGE: return challengesButtonTemplate;
        case BottomButton::SKINS: return skinsButtonTemplate;
        case BottomButton::IDLE: return idleButtonTemplate;
        case BottomButton::ROULETTE: return rouletteButtonTemplate;
        case BottomButton::REWARD: return rewardButtonTemplate;
    }
    return nullptr;
}

void StartMenu::OnShow(const std::any& data) { Show(DelayFrom(data)); }

void StartMenu::OnShow() { Show(0.0f); }

void StartMenu::Show(float delay) {
    // Show stops all routines below, including a pending Rate, which then never clears its own
    // flag. Without this reset the rate button would stay dead.
    rateInProgress = false;
    if (engine::SceneObject* signIn = GetSceneObject().Find("SignInButton"))
        if (SignInButton* button = signIn->GetComponent<SignInButton>()) button->Refresh();
    // The buttons must exist before the refresh below and before BarComesIn, which keeps an empty
    // bar off the screen.
    if (!buttonsBarCreated) CreateButtonsBar();
    const int commonLevel = CommonLevelNumber();
    for (size_t i = 0; i < bottomButtons.size(); ++i)
        if (engine::SceneObject* button = bottomButtons[i].Get()) RefreshButton(*button, bottomButtonData[i], commonLevel);
    // An entrance or a locked message from the last show must not go on beside the new entrance.
    StopAllRoutines();
    StartRoutine(BarEntrance(delay));
    // The hint shows where the bar would be, so it goes where the bar comes.
    SetChildActive(GetSceneObject(), "Hint", !BarComesIn());
    if (engine::SceneObject* overlay = GetSceneObject().Find("StartOverlay"))
        overlay->SetActive(CommonUi::Config().hasStartOverlay);
    // The routine that would have hidden the message was just stopped, so it is hidden here.
    SetChildActive(GetSceneObject(), LOCKED_MESSAGE, false);
}

void StartMenu::OnHide() {
    StopAllRoutines();
    // A height of zero or more tells that the bar was measured; before that its hidden position is
    // not known.
    if (buttonsBarHeight >= 0.0f) SlideBar(GetBarHiddenY(), false);
}

engine::RectTransform* StartMenu::ButtonsBar() const {
    engine::SceneObject* bar = GetSceneObject().Find("ButtonsBar");
    return bar ? bar->GetComponent<engine::RectTransform>() : nullptr;
}

float StartMenu::GetBarY() const {
    const engine::RectTransform* bar = ButtonsBar();
    return bar ? bar->anchoredPosition.y : 0.0f;
}

void StartMenu::CreateButtonsBar() {
    // Set before anything can fail, so a menu without a bar logs its error once and not on every
    // show.
    buttonsBarCreated = true;
    // Measured while the bar still stands at its laid-out place, before any slide or SetBarY moves
    // it.
    MeasureButtonsBar();
    engine::SceneObject* bar = GetSceneObject().Find("ButtonsBar");
    if (!bar) {
        engine::Log::Error("The start menu has no \"ButtonsBar\"", "StartMenu");
        return;
    }
    // The first and the last child stay: they frame the buttons in the bar's layout.
    engine::World& world = GetWorld();
    const int childCount = bar->GetChildCount();
    // Clears the placeholders between the two frame children: of five children, indices 1 to 3 go
    // and 0 and 4 stay.
    for (int i = 1; i < childCount - 1; ++i) world.Destroy(bar->GetChild(i));
    engine::SceneObject* previous = bar->GetChild(0);
    for (const BottomButtonData& data : CommonUi::Config().startMenuBottomButtons) {
        const engine::Template* source = config.TemplateFor(data.type);
        if (!source) {
            engine::Log::Error(std::string("No template for the bottom button ") + CommonUiConfig::ButtonName(data.type),
                               "StartMenu");
            continue;
        }
        engine::SceneObject& button = world.Instantiate(*source, bar);
        // Each button goes right after the one before it, the first after the leading frame child.
        // This keeps the configured order and leaves the closing frame child last.
        if (previous) button.SetSiblingIndex(previous->GetSiblingIndex() + 1);
        previous = &button;
        // Must come before the lists grow, because BindClick takes their present size as this
        // button's index.
        BindClick(button, data.type);
        // Both lists grow together, and a type without a template enters neither, so an index
        // always means the same button in both.
        bottomButtons.emplace_back(&button);
        bottomButtonData.push_back(data);
    }
}

void StartMenu::MeasureButtonsBar() {
    engine::RectTransform* bar = ButtonsBar();
    if (!bar) return;
    buttonsBarInitialY = bar->anchoredPosition.y;
    // A bar with collapsed vertical anchors has its height in sizeDelta; a stretched one needs a layout.
    buttonsBarHeight = bar->anchorMin.y == bar->anchorMax.y ? bar->sizeDelta.y : bar->GetSize().y;
    if (!AdManager::AreAdsEnabled() || !AdManager::AreBannerAdsEnabled()) {
        // The bar takes the banner's space: 0 on a screen without cut-outs, above the cut-out's
        // margin on one with them.
        engine::SceneObject* space = GetSceneObject().Find("BottomBar");
        const auto* spaceRect = space ? space->GetComponent<engine::RectTransform>() : nullptr;
        // With the bar at 150 and a banner space 100 high, the bar comes to rest at 50. Without a
        // measurable space it rests at 0.
        buttonsBarInitialY = spaceRect ? buttonsBarInitialY - spaceRect->sizeDelta.y : 0.0f;
        if (space) space->SetActive(false);
    }
}

void StartMenu::BindClick(engine::SceneObject& button, BottomButton type) {
    engine::Handle<StartMenu> self(this);
    // The locked button's Button takes no click, but its pointer handler hears every tap.
    if (auto* events = button.GetComponent<engine::PointerEvents>()) {
        // The index this button is about to get in bottomButtons; CreateButtonsBar adds it right
        // after this call.
        const size_t index = bottomButtons.size();
        events->onClick.Add([self, index](const engine::PointerEventData&) {
            if (StartMenu* menu = self.Get()) menu->OnLockedButtonTapped(index);
        });
    }
    auto* click = button.GetComponent<engine::Button>();
    if (!click) return;
    auto bind = [&](void (StartMenu::*handler)()) {
        // The handler goes through a handle, so a click that outlives the menu does nothing.
        click->onClick.Add([self, handler] {
            if (StartMenu* menu = self.Get()) (menu->*handler)();
        });
    };
    switch (type) {
        case BottomButton::RATE: bind(&StartMenu::OnRatePressed); break;
        case BottomButton::CHALLENGE: bind(&StartMenu::OnChallengesPressed); break;
        case BottomButton::SKINS: bind(&StartMenu::OnSkinsPressed); break;
        case BottomButton::IDLE: bind(&StartMenu::OnIdlePressed); break;
        case BottomButton::ROULETTE: bind(&StartMenu::OnRoulettePressed); break;
        case BottomButton::REWARD: break;  // shows, does nothing
    }
}

int StartMenu::BadgeCount(BottomButton type) const {
    switch (type) {
        // Sources that only know yes or no give a single badge; the skins and idle sources give a
        // real count.
        case BottomButton::CHALLENGE: return ChallengeMenuSource::NotificationWanted() ? 1 : 0;
        case BottomButton::SKINS: return SkinsNotificationSource::Count();
        case BottomButton::IDLE: return MessageManager::instance ? MessageManager::instance->AskInt("IdleNotificationCount") : 0;
        case BottomButton::ROULETTE: return RouletteSource::FreeSpinReady() ? 1 : 0;
        case BottomButton::RATE:
        case BottomButton::REWARD: return 0;
    }
    return 0;
}

void StartMenu::RefreshButton(engine::SceneObject& button, const BottomButtonData& data, int commonLevel) {
    // The lock level itself is already open: with a lock level of 5, level 4 is locked and level 5
    // is not.
    const bool locked = commonLevel < data.lockLevel;
    if (engine::SceneObject* badges = button.Find("Notifications")) {
        const int count = locked ? 0 : BadgeCount(data.type);
        const int children = badges->GetChildCount();
        // A count beyond the badge objects present is cut to their number, and a negative one
        // shows none.
        const int shown = std::clamp(count, 0, children);
        // The badges fill from the end: with three children and a count of 2, children 1 and 2
        // show and child 0 is hidden.
        for (int i = 0; i < children; ++i) badges->GetChild(i)->SetActive(i >= children - shown);
    }
    for (const char* part : UNLOCKED_PARTS) SetChildActive(button, part, !locked);
    for (const char* part : LOCKED_PARTS) SetChildActive(button, part, locked);
    if (locked)
        if (engine::SceneObject* lockText = button.Find("LockText"))
            if (auto* text = lockText->GetComponent<engine::Text>()) text->text = "Level " + std::to_string(data.lockLevel);
    // Locking stops the Button's click but not the pointer handler, which is how a locked tap
    // still reaches OnLockedButtonTapped.
    if (auto* click = button.GetComponent<engine::Button>()) click->interactable = !locked;
    if (auto* group = button.GetComponent<engine::CanvasGroup>()) group->interactable = !locked;
}

void StartMenu::OnLockedButtonTapped(size_t index) {
    if (index >= bottomButtons.size() || !Ui::IsActive(GetSceneObject())) return;
    engine::SceneObject* button = bottomButtons[index].Get();
    const int lockLevel = bottomButtonData[index].lockLevel;
    // Open buttons report their taps here too, so the level is compared again and their taps end
    // here without a shake.
    if (!button || CommonLevelNumber() >= lockLevel) return;
    Shake(*button);
    // A new tap replaces the running message. Otherwise the older routine would hide the new text
    // before its time was up.
    StopRoutine(lockedMessageRoutine);
    lockedMessageRoutine = StartRoutine(ShowLockedMessage(engine::Handle<engine::SceneObject>(button), lockLevel));
}

// Gives the text on screen, or an empty string while the message is hidden or has no label.
std::string StartMenu::GetLockedMessage() const {
    const engine::SceneObject* message = GetSceneObject().Find(LOCKED_MESSAGE);
    if (!message || !message->IsActiveSelf()) return "";
    const engine::SceneObject* label = message->Find("Text");
    const auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "";
}

void StartMenu::Shake(engine::SceneObject& button) {
    // A tilt back and forth about the button's centre, dying away: the bar's layout places the
    // buttons, so the shake turns them rather than moving them.
    const CommonUiConfig::LockedButtonFeedback& feel = CommonUi::Config().lockedButton;
    engine::World& world = GetWorld();
    // The shake's own tween key, so the button's scale animations on its transform run on.
    const void* key = button.GetComponent<engine::PointerEvents>();
    if (!key) return;  // only a button that hears taps while locked shakes
    world.Tweens().Kill(key);
    // A stopped shake leaves the button tilted, so it is set upright before the next one, and also
    // when the settings switch shaking off.
    button.GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f));
    if (feel.shakeSeconds <= 0.0f || feel.shakeDegrees <= 0.0f || feel.shakeSwings <= 0) return;
    engine::Handle<engine::SceneObject> target(&button);
    const float degrees = feel.shakeDegrees;
    const float swings = static_cast<float>(feel.shakeSwings);
    // The tween runs t from 0 to 1 as the share of the shake that has passed; the setter turns it
    // into an angle.
    world.Tweens()
        .To([] { return 0.0f; },
            [target, degrees, swings](float t) {
                if (engine::SceneObject* object = target.Get()) {
                    // A sine with the given number of full swings, shrinking in a straight line to
                    // nothing at t = 1. With 10 degrees and 3 swings, the first peak is at t =
                    // 1/12 and reaches 10 * 11/12, about 9.2 degrees.
                    const float tilt = degrees * (1.0f - t) * std::sin(t * swings * 2.0f * 3.14159265f);
                    object->GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f, 0.0f, tilt));
                }
            },
            1.0f, feel.shakeSeconds)
        .SetUpdate(true)
        .SetTarget(key)
        .SetAlive([target] { return target.IsValid(); })
        .OnComplete([target] {
            if (engine::SceneObject* object = target.Get()) object->GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f));
        });
}

engine::Routine StartMenu::ShowLockedMessage(engine::Handle<engine::SceneObject> button, int lockLevel) {
    engine::SceneObject* message = GetSceneObject().Find(LOCKED_MESSAGE);
    if (!message) co_return;
    const CommonUiConfig& config = CommonUi::Config();
    if (engine::SceneObject* label = message->Find("Text"))
        if (auto* text = label->GetComponent<engine::Text>()) text->text = config.LockedMessage(lockLevel);
    // Above the tapped button, kept on the screen: the bar is centred at the bottom and lays its
    // buttons out from its left edge.
    auto* rect = message->GetComponent<engine::RectTransform>();
    const engine::RectTransform* bar = ButtonsBar();
    const auto* buttonRect = button ? button->GetComponent<engine::RectTransform>() : nullptr;
    const auto* rootRect = GetSceneObject().GetComponent<engine::RectTransform>();
    if (rect && bar && buttonRect) {
        // Turns the button's place, counted from the bar's left edge, into one counted from the
        // centre: 100 in a bar 600 wide gives -200.
        float x = buttonRect->anchoredPosition.x - bar->sizeDelta.x * 0.5f;
        if (rootRect) {
            // How far the message may move from the centre to either side. A root 720 wide and a
            // message 400 wide leave 160 less the margin, so 152, and -200 becomes -152. A message
            // wider than the root gets 0 and stays centred.
            const float room = std::max(0.0f, (rootRect->GetRect().Width() - rect->sizeDelta.x) * 0.5f - LOCKED_MESSAGE_MARGIN);
            x = std::clamp(x, -room, room);
        }
        rect->anchoredPosition = engine::Vec2(x, bar->anchoredPosition.y + buttonsBarHeight + LOCKED_MESSAGE_GAP);
    }
    message->SetActive(true);
    auto* group = message->GetComponent<engine::CanvasGroup>();
    if (group) {
        // The fade of an earlier tap may still be running on this group; it is stopped so that the
        // new one starts from 0 undisturbed.
        GetWorld().Tweens().Kill(group);
        group->alpha = 0.0f;
        UiTweens::FadeTo(*group, 1.0f, LOCKED_MESSAGE_FADE).SetTarget(group);
    }
    co_await engine::WaitRealSeconds{config.lockedButton.messageSeconds};
    if (group) {
        UiTweens::FadeTo(*group, 0.0f, LOCKED_MESSAGE_FADE).SetTarget(group);
        // Waits out the fade, since deactivating the message at once would cut it off.
        co_await engine::WaitRealSeconds{LOCKED_MESSAGE_FADE};
    }
    message->SetActive(false);
}

void StartMenu::SetBarY(float y) {
    // A slide still running would overwrite the position set here on its next step.
    GetWorld().Tweens().Kill(barTweener);
    if (engine::RectTransform* bar = ButtonsBar()) bar->anchoredPosition.y = y;
}

void StartMenu::SlideBar(float targetY, bool in) {
    engine::RectTransform* bar = ButtonsBar();
    if (!bar) return;
    engine::World& world = GetWorld();
    world.Tweens().Kill(barTweener);
    // An entrance starts from the hidden place wherever the bar was. A slide out starts from where
    // the bar is now, so a menu closed halfway through its entrance does not jump.
    if (in) bar->anchoredPosition.y = GetBarHiddenY();
    engine::Handle<engine::RectTransform> rect(bar);
    barTweener = world.Tweens()
                     .To([rect] { return rect ? rect->anchoredPosition.y : 0.0f; },
                         [rect](float y) {
                             if (rect) rect->anchoredPosition.y = y;
                         },
                         targetY, BAR_SLIDE_DURATION)
                     .SetEase(in ? engine::Ease::OutQuad : engine::Ease::InQuad)
                     .SetUpdate(true)
                     .SetTarget(bar)
                     .SetAlive([rect] { return rect.IsValid(); });
}

engine::Routine StartMenu::BarEntrance(float delay) {
    if (delay > 0.0f) {
        // Keeps the bar out of sight during the delay; otherwise it would stand where the last
        // show left it.
        SetBarY(GetBarHiddenY());
        co_await engine::WaitRealSeconds{delay};
    }
    if (BarComesIn())
        SlideBar(GetBarShownY(), true);
    else
        SetBarY(GetBarHiddenY());
}

bool StartMenu::BarComesIn() const {
    // Needs the buttons to have been created already; a bar left with no buttons stays hidden at
    // any level.
    return CommonLevelNumber() >= CommonUi::Config().startMenuMinLevel && !bottomButtons.empty();
}

void StartMenu::OnSettingsPressed() { InvokeMain("ShowSettingsMenu"); }
void StartMenu::OnSkinsPressed() { InvokeMain("ShowSkinsMenu"); }
void StartMenu::OnChallengesPressed() { InvokeMain("ShowChallengesMenu"); }
void StartMenu::OnRoulettePressed() { InvokeMain("ShowRouletteMenu"); }

void StartMenu::OnIdlePressed() {
    if (MessageManager::instance) MessageManager::instance->AskVoid("ShowIdle");
}

void StartMenu::OnSharePressed() {
    if (SocialManager::instance) SocialManager::instance->ShareSimple();
}

void StartMenu::OnSocialPressed() {
    if (SocialManager::instance) SocialManager::instance->OpenInstagram();
    // The offer counts as accepted on the press itself; no result of opening the page is waited
    // for.
    if (OfferManager::instance) OfferManager::instance->OnInstagramOfferAccepted();
}

void StartMenu::OnRatePressed() {
    // Presses during the delay are dropped, so one page opens however often the button is tapped.
    if (rateInProgress) return;
    rateInProgress = true;
    StartRoutine(Rate());
}

engine::Routine StartMenu::Rate() {
    co_await engine::WaitSeconds{RATE_DELAY};
    OS::OpenRatePage(false);
    // Cleared after the page was asked for, so the button works again without the menu being shown
    // anew.
    rateInProgress = false;
}

}  // namespace blockfall
