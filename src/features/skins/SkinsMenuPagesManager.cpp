/*
 * Runs the open skins menu: which pack and page are current, what the buttons show, and the course
 * of a purchase. The page index is read from the current pack's scroller and not stored here, and
 * page changes lead through OnPageChange to UpdateButtons. A buy takes effect at once in
 * SkinsManager; buyInProgress and revealId then hold back input and the new look while the
 * Highlight routine plays. FinishBuy ends that state, either at the end of the routine or early
 * when the menu closes. SkinsMenu must have built the packs before the first OnOpen.
 */
#include "src/features/skins/SkinsMenuPagesManager.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiParticleSystem.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/core/Singleton.h"
#include "src/features/skins/SkinsManager.h"
#include "src/features/skins/SkinsMenu.h"
#include "src/features/skins/SkinsMenuPageElement.h"
#include "src/features/skins/SkinsMenuTabButton.h"
#include "src/features/skins/SkinsNotificationController.h"
#include "src/progression/GemManager.h"
#include "src/services/ads/AdManager.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/platform/VibrationManager.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/framework/UiKit.h"

namespace blockfall {
namespace {

constexpr int CHEST_KEYS = 3;
// In real seconds, so the keys pop in even while game time stands still.
constexpr float KEY_POP_DELAY = 0.1f;  // seconds before the first key and between keys

// The tween can outlast the object, so its callbacks hold a handle and SetAlive ties it to that
// handle. Only x and y take the given scale; z ends at 1.
void SetScale(engine::SceneObject& object, float scale, float seconds) {
    engine::World& world = object.GetWorld();
    engine::Handle<engine::SceneObject> target(&object);
    world.Tweens()
        .To([target] { return target ? target->GetTransform().GetLocalScale() : engine::Vec3(1.0f); },
            [target](engine::Vec3 s) {
                if (target) target->GetTransform().SetLocalScale(s);
            },
            engine::Vec3(scale, scale, 1.0f), seconds)
        .SetEase(engine::Ease::OutQuad)
        .SetUpdate(true)
        .SetTarget(&object)
        .SetAlive([target] { return target.IsValid(); });
}

// An object without a rect gives (0, 0), so callers get a usable point either way.
engine::Vec2 ScreenCentre(const engine::SceneObject& object) {
    const auto* rect = object.GetComponent<engine::RectTransform>();
    return rect ? rect->GetScreenRect().Center() : engine::Vec2(0.0f);
}

// Accepts null, so callers can pass the result of Find directly.
void SetText(engine::SceneObject* object, const std::string& text) {
    if (!object) return;
    if (auto* label = object->GetComponent<engine::Text>()) label->text = text;
}

}  // namespace

SkinsMenuPagesManager::~SkinsMenuPagesManager() { Singleton::ClearInstance(this); }

void SkinsMenuPagesManager::Awake() { Singleton::SetInstance(this); }

engine::SceneObject* SkinsMenuPagesManager::MenuPart(const char* path) const {
    const SkinsMenu* menu = SkinsMenu::instance;
    // Null when the menu or the part is missing, so each use has to test the result.
    return menu ? menu->GetSceneObject().Find(path) : nullptr;
}

engine::ScrollRect* SkinsMenuPagesManager::CurrentScroller() const {
    engine::SceneObject* packs = MenuPart("Panel/Skins");
    // Relies on packs being named by their ids; before a type is chosen or with an unknown one
    // there may be no match, and callers then fall back to page 0.
    engine::SceneObject* pack = packs ? packs->Find(currentSkinType) : nullptr;
    return pack ? pack->GetComponent<engine::ScrollRect>() : nullptr;
}

engine::SceneObject* SkinsMenuPagesManager::FindElement(const std::string& type, const std::string& id) const {
    engine::SceneObject* packs = MenuPart("Panel/Skins");
    engine::SceneObject* content = packs ? packs->Find(type + "/Content") : nullptr;
    if (!content) return nullptr;
    // Pages are searched in order and the first element named by this id wins. Null makes the
    // highlight skip the element and keep its timing.
    for (const auto& page : content->Children())
        if (engine::SceneObject* element = page->Find(id)) return element;
    return nullptr;
}

int SkinsMenuPagesManager::GetPageIndex() const {
    const engine::ScrollRect* scroller = CurrentScroller();
    return scroller ? scroller->GetPage() : 0;
}

int SkinsMenuPagesManager::GetPageCount() const {
    return SkinsManager::instance ? SkinsManager::instance->GetPageCount(currentSkinType) : 0;
}

bool SkinsMenuPagesManager::IsAwaitingReveal(const std::string& type, const std::string& id) const {
    // The two conditions end at different moments: Highlight clears revealId at the reveal, while
    // buyInProgress stays set until FinishBuy.
    return buyInProgress && !revealId.empty() && revealType == type && revealId == id;
}

int SkinsMenuPagesManager::GetLockedSkinCount(int pageIndex) const {
    return SkinsManager::instance
               ? static_cast<int>(SkinsManager::instance->GetLockedSkins(currentSkinType, pageIndex).size())
               : 0;
}

// ---- opening, packs and pages ----------------------------------------------------------------------

void SkinsMenuPagesManager::OnOpen() {
    SkinsManager* skins = SkinsManager::instance;
    if (!skins) return;
    // Only the first opening subscribes and picks pack 0. Later ones keep the pack and page the
    // player left and just refresh them, so no scroller gets a second listener.
    if (!initialized) {
        initialized = true;
        buyInProgress = false;
        // The listener holds a handle and not this, so a page change that arrives after this
        // object is gone does nothing.
        engine::Handle<SkinsMenuPagesManager> self(this);
        if (engine::SceneObject* packs = MenuPart("Panel/Skins"))
            for (const auto& pack : packs->Children())
                if (auto* scroller = pack->GetComponent<engine::ScrollRect>()) {
                    scroller->onPageChanged.Add([self](int) {
                        if (SkinsMenuPagesManager* pages = self.Get()) pages->OnPageChange(false);
                    });
                    subscribed.emplace_back(scroller);
                }
        SetSkinType(skins->GetSkinPackId(0));
    } else {
        OnPageChange(true);
    }
    // Needed after both branches: it alone passes justOpened to the badges, which the call inside
    // SetSkinType doesn't.
    RefreshTabs(true);
    if (EventManager::instance) EventManager::instance->Call(Events::Skins::SkinPreviewStart(currentSkinType));
}

void SkinsMenuPagesManager::OnClose() { FinishBuy(); }

void SkinsMenuPagesManager::OnDisable() {
    // A menu closed (or a scene torn down) during the highlight: the skin was bought and unlocked
    // when the gems were charged; only the show is cut short.
    FinishBuy();
}

void SkinsMenuPagesManager::SetSkinType(const std::string& type) {
    // Compared before the assignment below, which would make the two equal.
    const bool changed = type != currentSkinType;
    currentSkinType = type;
    // The order matters: MakeCircles counts pages of the current type, so the type is set first,
    // and OnPageChange then sets the alpha of the new circles.
    MakeCircles();
    if (engine::SceneObject* packs = MenuPart("Panel/Skins"))
        for (const auto& pack : packs->Children()) pack->SetActive(pack->GetName() == type);
    if (engine::SceneObject* content = MenuPart(("Panel/Skins/" + type + "/Content").c_str()))
        Ui::PlayAppearAnimation(*content);
    OnPageChange(true);
    RefreshTabs();
    // Announces a preview only for a real change of pack.
    if (changed && initialized && EventManager::instance)
        EventManager::instance->Call(Events::Skins::SkinPreviewStart(type));
}

void SkinsMenuPagesManager::OnTabClicked(int index) {
    const SkinsManager* skins = SkinsManager::instance;
    if (!skins) return;
    const std::string type = skins->GetSkinPackId(index);
    // An empty id means there is no pack to switch to. A tap on the current tab is dropped, so it
    // neither replays the appear animation nor returns to page 1.
    if (type.empty() || type == currentSkinType) return;
    SetSkinType(type);
    // Jumps without scrolling, since the pack has just appeared, and page 0 also starts the pop-in
    // of its skins.
    SetPage(0, false);
}

void SkinsMenuPagesManager::MakeCircles() {
    engine::SceneObject* holder = MenuPart("Panel/PageIndicator/Circles");
    if (!holder) return;
    for (const auto& circle : circles)
        if (engine::SceneObject* object = circle.Get()) {
            // Detached first, so the holder has no old circles left when the new ones are added
            // below.
            object->SetParent(nullptr);
            GetWorld().Destroy(object);
        }
    circles.clear();
    // One circle per page in page order; OnPageChange relies on circle i standing for page i.
    for (int i = 0; i < GetPageCount(); ++i) {
        engine::Image& disc = UiKit::Disc(*holder, "Circle" + std::to_string(i + 1),
                                          UiKit::Layout::Centered({18.0f, 18.0f}), engine::Color(0.22f, 0.25f, 0.45f, 1.0f));
        circles.emplace_back(&disc.GetSceneObject());
    }
}

void SkinsMenuPagesManager::OnPageChange(bool force) {
    // Read from the scroller on every call, so swipes and button presses end in the same state.
    const int page = GetPageIndex();
    for (size_t i = 0; i < circles.size(); ++i)
        if (engine::SceneObject* circle = circles[i].Get())
            if (auto* image = circle->GetComponent<engine::Image>()) {
                const float alpha = static_cast<int>(i) == page ? CIRCLE_ALPHA_CURRENT : CIRCLE_ALPHA_OTHER;
                image->color.a = alpha;  // at once: the circles are small
            }
    (void)force;
    UpdateButtons();
}

void SkinsMenuPagesManager::SetPage(int index, bool animated) {
    // Without a scroller for the current pack nothing moves, and the steps below still run.
    if (engine::ScrollRect* scroller = CurrentScroller()) scroller->SetPage(index, animated);
    if (index == 0 && SkinsMenu::instance) {
        // The page's skins pop in one after another.
        engine::SceneObject* page = MenuPart(("Panel/Skins/" + currentSkinType + "/Content/1").c_str());
        if (page) {
            engine::Handle<engine::SceneObject> target(page);
            // The lambda captures nothing and takes the handle as a parameter on purpose.
            // Parameters are copied into the coroutine's frame, while captures live in the lambda
            // object, which is gone after this statement although the routine runs on.
            StartRoutine([](engine::Handle<engine::SceneObject> target) -> engine::Routine {
                if (!target) co_return;
                const int count = target->GetChildCount();
                // The handle is tested before each step because the page may be destroyed during a
                // wait; the loop then ends quietly.
                for (int i = 0; i < count && target; ++i) {
                    if (auto* pop = target->GetChild(i)->GetComponent<AnimatedUiElement>()) pop->Appear(true);
                    co_await engine::WaitRealSeconds{APPEAR_STEP};
                }
            }(target));
        }
    }
    // Called directly and not left to the scroller's event, so circles and buttons are brought up
    // to date even if no page change is reported.
    OnPageChange(false);
}

// Does no range check of its own; UpdateButtons hides the "next" button on the last page and the
// "previous" button on the first.
void SkinsMenuPagesManager::SetNextPage() { SetPage(GetPageIndex() + 1); }

void SkinsMenuPagesManager::SetPreviousPage() { SetPage(GetPageIndex() - 1); }

// ---- buttons ------------------------------------------------------------------------------------------

void SkinsMenuPagesManager::UpdateButtons() {
    // Works everything out afresh from the managers, so it can be called after any change of page,
    // gems or buy state.
    const SkinsManager* skins = SkinsManager::instance;
    if (!skins) return;
    const int page = GetPageIndex();
    const bool chestPage = skins->IsChestRoomPage(page);
    engine::SceneObject* buy = MenuPart("Panel/Buttons/BuyButton");
    engine::SceneObject* ad = MenuPart("Panel/Buttons/AdButton");
    if (buy) {
        const int price = skins->GetSkinPrice(currentSkinType, page);
        // The button disappears when there is nothing to buy: on a chest room page, when every
        // skin on the page is unlocked, or when the page isn't for sale.
        const bool shown = !chestPage && GetLockedSkinCount(page) > 0 && price != SkinsManager::NOT_FOR_SALE;
        buy->SetActive(shown);
        // Includes shown, so a hidden button is never affordable. With a price of 200 and 150 gems
        // the button stays visible but dimmed and can't be pressed.
        const bool affordable = shown && GemManager::instance && GemManager::instance->GetGemCount() >= price;
        SetText(buy->Find("DarkMask/GemGroup/Text"), std::to_string(price));
        // A running buy blocks presses without dimming: alpha below follows the price alone.
        if (auto* button = buy->GetComponent<engine::Button>()) button->interactable = affordable && !buyInProgress;
        if (auto* group = buy->GetComponent<engine::CanvasGroup>()) {
            group->alpha = affordable ? 1.0f : BUTTON_DISABLED_ALPHA;
            group->blocksRaycasts = !buyInProgress;
        }
        if (auto* pop = buy->GetComponent<AnimatedUiElement>())
            pop->SetImportance(affordable ? AnimatedUiElement::Importance::SUPER : AnimatedUiElement::Importance::NORMAL);
    }
    if (ad) {
        ad->SetActive(!chestPage && App::AreAdsEnabled());
        std::string reward = "+";  // built step by step: GCC 12 warns falsely (-Wrestrict) about "+" + string
        reward += std::to_string(AD_GEMS);
        SetText(ad->Find("GemGroup/Text"), reward);
    }
    SetChestGroupShown(chestPage);
    if (engine::SceneObject* previous = MenuPart("Panel/PageNavigationButtons/PreviousButton"))
        previous->SetActive(page > 0);
    // With 3 pages "next" is shown on pages 0 and 1. With no pages the test is 0 < -1, so both
    // arrows are hidden.
    if (engine::SceneObject* next = MenuPart("Panel/PageNavigationButtons/NextButton"))
        next->SetActive(page < GetPageCount() - 1);
}

void SkinsMenuPagesManager::SetChestGroupShown(bool shown) {
    engine::SceneObject* group = MenuPart("Panel/ChestGroup");
    if (!group) return;
    group->SetActive(shown);
    // Nobody answering the question counts as no keys, and all icons then show their inactive
    // side.
    const int keys = MessageManager::instance ? MessageManager::instance->AskIntIfAnswered("KeyCount", 0) : 0;
    // Icons fill from the left: with 2 keys, icons 0 and 1 show "Active" and icon 2 shows
    // "Inactive". The smaller of the two counts guards a layout with fewer icons than keys.
    if (engine::SceneObject* icons = group->Find("Keys"))
        for (int i = 0; i < std::min(CHEST_KEYS, icons->GetChildCount()); ++i) {
            engine::SceneObject* key = icons->GetChild(i);
            if (engine::SceneObject* on = key->Find("Active")) on->SetActive(i < keys);
            if (engine::SceneObject* off = key->Find("Inactive")) off->SetActive(i >= keys);
        }
    // UpdateButtons calls this repeatedly, so the pop-in starts only on the change from hidden to
    // shown. The flag is updated at the end for that reason.
    if (shown && !chestGroupShown) {
        engine::Handle<engine::SceneObject> target(group);
        StartRoutine([](engine::Handle<engine::SceneObject> target) -> engine::Routine {
            if (!target) co_return;
            if (engine::SceneObject* text = target->Find("Text"))
                if (auto* pop = text->GetComponent<AnimatedUiElement>()) pop->Appear(true);
            co_await engine::WaitRealSeconds{KEY_POP_DELAY};
            // Looked up after the wait and not carried across it, since the group may be gone by
            // then.
            engine::SceneObject* icons = target ? target->Find("Keys") : nullptr;
            for (int i = 0; icons && i < icons->GetChildCount(); ++i) {
                if (auto* pop = icons->GetChild(i)->GetComponent<AnimatedUiElement>()) pop->Appear(true);
                co_await engine::WaitRealSeconds{KEY_POP_DELAY};
                // Tested before the loop condition runs again, because that condition reads icons,
                // which belongs to the group.
                if (!target) co_return;
            }
        }(target));
    }
    chestGroupShown = shown;
}

void SkinsMenuPagesManager::RefreshTabs(bool justOpened) {
    SkinsMenu* menu = SkinsMenu::instance;
    if (!menu) return;
    // Tabs are matched by pack id and not by index, so the result doesn't depend on their order.
    for (SkinsMenuTabButton* tab : menu->GetSceneObject().GetComponentsInChildren<SkinsMenuTabButton>(true))
        tab->SetActive(tab->packId == currentSkinType);
    for (SkinsNotificationController* badge :
         menu->GetSceneObject().GetComponentsInChildren<SkinsNotificationController>(true))
        badge->Refresh(justOpened);
}

// ---- buying -------------------------------------------------------------------------------------------

void SkinsMenuPagesManager::OnBuyButtonPressed() {
    SkinsManager* skins = SkinsManager::instance;
    // Stops a second press from charging again while the first purchase is still being shown.
    if (!skins || buyInProgress) return;
    const int page = GetPageIndex();
    // Charged and unlocked in one step: whatever happens to the menu now, the skin is owned.
    const std::optional<SkinsManager::Purchase> purchase = skins->Buy(currentSkinType, page);
    // Nothing was bought, so no state has changed and the buttons stay as they are.
    if (!purchase) return;
    // Set in the same call as the purchase, so the elements' next Update already sees the pending
    // reveal and doesn't show the skin early.
    buyInProgress = true;
    revealType = currentSkinType;
    // The last pick is the bought skin and those before it are only flashed. The list must hold at
    // least one entry.
    revealId = purchase->picks.back();
    for (const char* path : {"Panel/Buttons/BuyButton", "Panel/Buttons/AdButton"})
        if (engine::SceneObject* button = MenuPart(path)) {
            // Both buttons animate out and stop taking touches at once, so neither can be pressed
            // on its way out. FinishBuy brings them back.
            if (auto* pop = button->GetComponent<AnimatedUiElement>()) pop->Disappear(true);
            if (auto* group = button->GetComponent<engine::CanvasGroup>()) group->blocksRaycasts = false;
        }
    RefreshTabs();
    // Highlight takes both arguments by value: the routine outlives this call and its local
    // purchase, and the current type could change meanwhile.
    StartRoutine(Highlight(purchase->picks, currentSkinType));
}

engine::Routine SkinsMenuPagesManager::Highlight(std::vector<std::string> picks, std::string type) {
    const float m = HIGHLIGHT_PACE;
    // Stops before the last pick: for A, B, C it flashes A and B and leaves C to the reveal.
    // Writing i + 1 < size also avoids wrapping below zero, which size - 1 would do on an empty
    // list.
    for (size_t i = 0; i + 1 < picks.size(); ++i) {
        if (VibrationManager::instance) VibrationManager::instance->Selection();
        engine::SceneObject* element = FindElement(type, picks[i]);
        if (element) SetScale(*element, HIGHLIGHT_SCALE, HIGHLIGHT_UP * m);
        co_await engine::WaitRealSeconds{HIGHLIGHT_HOLD * m};
        // Searched again after the wait, because a pointer kept across it could refer to a
        // destroyed element.
        element = FindElement(type, picks[i]);
        if (element) SetScale(*element, 1.0f, HIGHLIGHT_DOWN * m);
        co_await engine::WaitRealSeconds{HIGHLIGHT_GAP * m};
    }
    // A single pick had no flashes before it, so it is revealed without this pause.
    if (picks.size() > 1) co_await engine::WaitRealSeconds{BEFORE_REVEAL};
    if (engine::SceneObject* element = FindElement(type, picks.back())) {
        if (engine::SceneObject* effect = MenuPart("Panel/Effects/BuyEffect"))
            if (auto* particles = effect->GetComponent<engine::UiParticleSystem>())
                particles->Emit(ScreenCentre(*element), REVEAL_PARTICLES);
    }
    if (VibrationManager::instance) VibrationManager::instance->Heavy();
    revealId.clear();  // the element shows its skin as owned and new from now on
    // The buy still counts as running here, so buttons and taps stay blocked while the particles
    // play.
    co_await engine::WaitRealSeconds{AFTER_REVEAL};
    FinishBuy();
}

void SkinsMenuPagesManager::FinishBuy() {
    // Remembered before the flag is cleared; it decides whether there is anything to restore.
    const bool wasRunning = buyInProgress;
    buyInProgress = false;
    revealId.clear();
    revealType.clear();
    // Makes repeated calls cheap: when OnClose has ended the buy, a following OnDisable stops here
    // and animates nothing.
    if (!wasRunning) return;
    // Elements left mid-highlight go back to their size.
    if (engine::SceneObject* packs = MenuPart("Panel/Skins"))
        for (SkinsMenuPageElement* element : packs->GetComponentsInChildren<SkinsMenuPageElement>(true))
            element->GetTransform().SetLocalScale(engine::Vec3(1.0f));
    // Comes after buyInProgress is cleared, or the buy button would stay disabled, and before the
    // loop below, which needs to know which buttons are active now.
    UpdateButtons();
    // A button that UpdateButtons has just hidden, such as after the page's last skin was bought,
    // isn't animated back in. Nor is one in a closed menu.
    for (const char* path : {"Panel/Buttons/BuyButton", "Panel/Buttons/AdButton"})
        if (engine::SceneObject* button = MenuPart(path); button && button->IsActiveInHierarchy())
            if (auto* pop = button->GetComponent<AnimatedUiElement>()) pop->Appear(true);
    RefreshTabs();
}

void SkinsMenuPagesManager::OnAdButtonPressed() {
    if (buyInProgress || !AdManager::instance) return;
    // The reward may arrive after the menu is gone, so the callback holds a handle.
    engine::Handle<SkinsMenuPagesManager> self(this);
    AdManager::instance->ShowRewardedAd(
        AD_ZONE,
        [self] {
            SkinsMenuPagesManager* pages = self.Get();
            if (EventManager::instance) {
                // Doesn't depend on this object: the gems are given even if the menu was destroyed
                // while the ad was showing.
                EventManager::instance->Call(Events::Progression::AddGems(AD_GEMS));
                // The particles start from the ad button, or from (0, 0) when the menu or the
                // button is missing.
                engine::Vec2 at(0.0f);
                if (pages)
                    if (engine::SceneObject* button = pages->MenuPart("Panel/Buttons/AdButton")) at = ScreenCentre(*button);
                EventManager::instance->Call(Events::UI::AddGemParticlesWorld(engine::Vec3(at, 0.0f), AD_GEM_PARTICLES));
            }
            Analytics::OnEarnGems(AD_GEMS, Analytics::GemSource::AD);
            if (pages) {
                // The added gems may have made the page's price affordable, so the buy button is
                // worked out again.
                pages->UpdateButtons();
                pages->RefreshTabs();
            }
        },
        {});
}

}  // namespace blockfall
