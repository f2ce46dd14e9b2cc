/*
 * Reveals the parts of a win screen one after another on real-time waits, then leaves through a
 * level restart. OnShow finds and hides the parts, reads the gem count and starts ShowSequence,
 * which brings them back in order. The claim and the decline share the `showing` flag: whichever
 * clears it first wins, and the other then does nothing. A claim pays out only in the ad's
 * callback and restarts after a delay, while a decline restarts at once.
 */
#include "src/ui/endscreens/BonusWinMenu.h"

#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "src/progression/GemManager.h"
#include "src/services/ads/AdManager.h"
#include "src/ui/endscreens/EndScreenActions.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/hud/UiLookup.h"
#include "src/ui/hud/UiTweens.h"

namespace blockfall {
namespace {

constexpr float BANNER_DELAY = 0.5f;            // seconds after the screen shows
constexpr float BANNER_SCALE_DURATION = 0.2f;   // seconds
constexpr float BANNER_TEXTS_DELAY = 0.5f;      // seconds after the banner
constexpr float COLLECTED_DELAY = 0.6f + 0.3f;  // seconds after the screen shows
constexpr float CLAIM_DELAY = 0.5f;             // seconds after the collected gems
constexpr float NO_THANKS_DELAY = 3.0f;         // seconds after the claim button

engine::CanvasGroup* GroupOf(engine::SceneObject* object) {
    return object ? object->GetComponent<engine::CanvasGroup>() : nullptr;
}

void HideNow(engine::SceneObject* object) {
    if (!object) return;
    if (engine::CanvasGroup* group = GroupOf(object))
        Ui::MakeInvisible(*group);
    else
        object->SetActive(false);
}

// Exactly one of the two flags handed to Ui::Show is true, picked by `fade`; without a canvas
// group, `fade` just leaves out the appear animation.
void ShowAnimated(engine::SceneObject* object, bool fade = false) {
    if (!object) return;
    if (engine::CanvasGroup* group = GroupOf(object)) {
        Ui::Show(*group, fade, !fade);
        return;
    }
    object->SetActive(true);
    if (!fade) Ui::PlayAppearAnimation(*object);
}

}  // namespace

BonusWinMenu::~BonusWinMenu() {
    // A second screen that never became the instance must not clear the first one's pointer.
    if (instance == this) instance = nullptr;
}

void BonusWinMenu::OnShow() {
    if (!instance) instance = this;
    showing = true;
    // Ends a sequence or a delayed restart left from an earlier showing, which would otherwise act
    // on this one.
    StopAllRoutines();
    const engine::SceneObject& root = GetSceneObject();
    banner = UiLookup::FindObject(root, "Banner");
    texts = UiLookup::FindObject(root, "Banner/Texts");
    collectedGroup = UiLookup::FindObject(root, "CollectedGroup");
    claimButton = UiLookup::FindObject(root, "ClaimButton");
    noThanksButton = UiLookup::FindObject(root, "NoThanksButton");
    for (engine::SceneObject* part : {banner.Get(), texts.Get(), claimButton.Get(), noThanksButton.Get(), collectedGroup.Get()})
        HideNow(part);
    collectedGems = GemManager::instance ? GemManager::instance->GetCurrentLevelCollectedGemCount() : 0;
    if (engine::SceneObject* collected = collectedGroup.Get())
        UiLookup::SetText(*collected, "GemGroup/Text", std::to_string(collectedGems));
    StartRoutine(ShowSequence());
}

// Each wait starts where the last one ended: banner at 0.5 s, its texts at 1.0 s, gems at 1.4 s,
// claim at 1.9 s and the decline button at 4.9 s.
engine::Routine BonusWinMenu::ShowSequence() {
    co_await engine::WaitRealSeconds{BANNER_DELAY};
    if (engine::SceneObject* bannerObject = banner.Get()) {
        ShowAnimated(bannerObject);
        bannerObject->GetTransform().SetLocalScale(engine::Vec3(0.0f, 0.0f, 1.0f));
        UiTweens::ScaleTo(*bannerObject, engine::Vec3(1.0f), BANNER_SCALE_DURATION, engine::Ease::InQuad);
    }
    co_await engine::WaitRealSeconds{BANNER_TEXTS_DELAY};
    if (engine::SceneObject* bannerTexts = texts.Get()) bannerTexts->SetActive(true);
    // The texts' wait is already spent, so only 0.9 - 0.5 = 0.4 s remain.
    co_await engine::WaitRealSeconds{COLLECTED_DELAY - BANNER_TEXTS_DELAY};
    ShowAnimated(collectedGroup.Get());
    co_await engine::WaitRealSeconds{CLAIM_DELAY};
    if (engine::SceneObject* claim = claimButton.Get()) {
        UiLookup::SetText(*claim, "Text", "CLAIM x" + std::to_string(CLAIM_MULTIPLIER));
        ShowAnimated(claim);
    }
    co_await engine::WaitRealSeconds{NO_THANKS_DELAY};
    ShowAnimated(noThanksButton.Get(), true);
}

void BonusWinMenu::OnClaimPressed() {
    if (!showing || !AdManager::instance) return;
    // The ad may outlast this screen, so the callback holds a handle and looks the menu up again
    // instead of capturing `this`.
    engine::Handle<BonusWinMenu> self(this);
    AdManager::instance->ShowRewardedAd(BONUS_LEVEL_ZONE, [self] {
        BonusWinMenu* menu = self.Get();
        // Checked again because the player may have declined, or another claim may have paid out,
        // since the ad was requested.
        if (!menu || !menu->showing) return;
        menu->showing = false;
        // The gems swallowed in the level were added one by one already: the claim adds the rest.
        const int extra = (CLAIM_MULTIPLIER - 1) * menu->collectedGems;
        // With 10 gems collected, (5 - 1) * 10 = 40 are granted here, for 50 in all; with none,
        // GrantGems returns without doing anything.
        EndScreenActions::GrantGems(extra, Analytics::GemSource::BONUS_AD);
        if (engine::SceneObject* claim = menu->claimButton.Get()) EndScreenActions::FlyGems(*claim, CLAIM_PARTICLE_COUNT);
        HideNow(menu->claimButton.Get());
        HideNow(menu->noThanksButton.Get());
        // Keeps a still waiting ShowSequence from bringing the decline button back. It has to come
        // before the restart routine starts, or it would stop that one too.
        menu->StopAllRoutines();
        menu->StartRoutine(menu->RestartAfter(RESTART_AFTER_CLAIM_DELAY));
    }, nullptr);
}

void BonusWinMenu::OnNoThanksPressed() {
    if (!showing) return;
    // Cleared before leaving, so an ad callback that arrives later grants nothing.
    showing = false;
    EndScreenActions::RestartLevel();
}

engine::Routine BonusWinMenu::RestartAfter(float seconds) {
    co_await engine::WaitRealSeconds{seconds};
    EndScreenActions::RestartLevel();
}

}  // namespace blockfall
