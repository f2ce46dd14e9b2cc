/*
 * Runs one visit to the chest room, from the chests popping in to the restart of the game scene.
 * OnShow resets the visit and has ChestRoomManager build the prizes; each accepted tap draws one
 * prize and starts a timed reveal, which pays out the gems or the skin. When the keys of a set are
 * used and the last reveal has finished, AfterSet offers either more keys for an ad or the way
 * out. Both ways out go through Leave. Parts are found by path under the menu, and most missing
 * ones are skipped.
 */
#include "src/features/chestroom/ChestRoomMenu.h"

#include <algorithm>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/Singleton.h"
#include "src/features/chestroom/ChestRoomChestController.h"
#include "src/features/chestroom/ChestRoomSpecialRewardController.h"
#include "src/features/skins/SkinsManager.h"
#include "src/gameplay/HoleController.h"
#include "src/progression/LevelManager.h"
#include "src/services/ads/AdManager.h"
#include "src/services/analytics/Analytics.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {
namespace {

constexpr float SKIN_REACH = HoleController::OPENING_RADIUS * 1.35f;  // a skin's rim reaches about this far
constexpr engine::Color OPENING_COLOR{0.10f, 0.10f, 0.16f, 1.0f};

// Covers the whole subtree, because the objects of an instantiated skin come with layers of their
// own.
void SetLayerDown(engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (const auto& child : object.Children()) SetLayerDown(*child, layer);
}

void DestroyChildren(engine::SceneObject& parent) {
    engine::World& world = parent.GetWorld();
    // Runs backwards because detaching shortens the child list. The child is detached before it is
    // destroyed, so a later search for "Tilt" under the same parent finds the new skin and not the
    // old one.
    for (int i = parent.GetChildCount() - 1; i >= 0; --i) {
        engine::SceneObject* child = parent.GetChild(i);
        child->SetParent(nullptr);
        world.Destroy(child);
    }
}

void SetText(engine::SceneObject* object, const std::string& text) {
    // Null is accepted so that callers can pass the result of a search directly.
    if (!object) return;
    if (auto* label = object->GetComponent<engine::Text>()) label->text = text;
}

// The title's two lines from its markup: "BEST<size=25>\nREWARDS</size>" → "BEST", "REWARDS", 25.
void SetTitle(engine::SceneObject* title, const std::string& markup) {
    if (!title) return;
    const size_t open = markup.find("<size=");
    // If "<size=" was not found, this search starts at npos and fails as well, so the single test
    // below covers every missing tag and leaves the title unchanged.
    const size_t close = markup.find('>', open);
    const size_t end = markup.find("</size>");
    if (open == std::string::npos || close == std::string::npos || end == std::string::npos) return;
    SetText(title->Find("Top"), markup.substr(0, open));
    std::string bottom = markup.substr(close + 1, end - close - 1);
    // The line break only separates the two lines in the markup; "Bottom" is a label of its own,
    // and the break would push its text down.
    if (!bottom.empty() && bottom.front() == '\n') bottom.erase(0, 1);
    if (engine::SceneObject* line = title->Find("Bottom"))
        if (auto* label = line->GetComponent<engine::Text>()) {
            label->text = bottom;
            // The number starts 6 characters after `open`, the length of "<size=", and ends before
            // '>'. For "<size=25>" that gives 25, and a font size of 25 * 1.6 = 40.
            label->fontSize = static_cast<float>(std::stoi(markup.substr(open + 6, close - open - 6))) * 1.6f;
        }
}

}  // namespace

ChestRoomMenu::~ChestRoomMenu() { Singleton::ClearInstance(this); }

void ChestRoomMenu::Awake() { Singleton::SetInstance(this); }

engine::SceneObject* ChestRoomMenu::Part(const std::string& path) const { return GetSceneObject().Find(path); }

ChestRoomChestController* ChestRoomMenu::Chest(int n) const {
    engine::SceneObject* chest = Part("Chests/Chest" + std::to_string(n));
    return chest ? chest->GetComponent<ChestRoomChestController>() : nullptr;
}

std::shared_ptr<const ChestRoomManager::RewardToken> ChestRoomMenu::GetPrize(int n) const {
    // The lists are empty until the first OnShow, so the bounds test also covers questions asked
    // before any visit.
    return n >= 0 && n < static_cast<int>(prizes.size()) ? prizes[static_cast<size_t>(n)] : nullptr;
}

bool ChestRoomMenu::IsRevealed(int n) const {
    return n >= 0 && n < static_cast<int>(revealed.size()) && revealed[static_cast<size_t>(n)];
}

void ChestRoomMenu::SetButtonShown(const char* name, bool shown) {
    engine::SceneObject* button = Part(name);
    if (!button) return;
    // Hiding takes effect at once. Showing activates the button first and then starts its fade and
    // pop.
    button->SetActive(shown);
    if (!shown) return;
    if (auto* group = button->GetComponent<engine::CanvasGroup>()) Ui::FadeIn(*group, 1.0f, true);
    if (auto* pop = button->GetComponent<AnimatedUiElement>()) pop->Appear(true);
}

// ---- showing ----------------------------------------------------------------------------------------------

void ChestRoomMenu::OnShow() {
    showing = true;
    leaving = false;
    keyUsed = 0;
    keyRefilled = 0;
    pendingReveals = 0;
    clickedBlockIndexes.clear();
    lastUnlockedSkins.clear();
    prizes.assign(CHEST_COUNT, nullptr);
    revealed.assign(CHEST_COUNT, false);
    // A reveal still waiting from an earlier visit would otherwise open a chest of this one and
    // take pendingReveals, just reset, below zero.
    StopAllRoutines();
    noThanksPending = false;
    for (const char* name : {"KeyRefillButton", "NoThanksButton", "NextButton"}) SetButtonShown(name, false);
    for (int n = 0; n < CHEST_COUNT; ++n)
        if (ChestRoomChestController* chest = Chest(n)) {
            // Set before Appear and the idle loop, since both are staggered by the index; at 0.03
            // seconds per index, chest 8 pops in 0.24 seconds after chest 0.
            chest->index = n;
            chest->Init();
            chest->Appear();
            // Removes a skin won in this chest during an earlier visit.
            if (engine::SceneObject* special = Part("Chests/Chest" + std::to_string(n) + "/Reward/Special"))
                DestroyChildren(*special);
        }
    // Must come before ShowSpecialRewards, which reads the tokens built here; the other way round,
    // the bar would show the skins of the previous visit.
    if (ChestRoomManager::instance) ChestRoomManager::instance->StartSession();
    ShowSpecialRewards();
    for (const char* name : {"KeysText", "Keys"})
        if (engine::SceneObject* part = Part(name)) {
            part->SetActive(true);
            // Undoes the fade-out that AfterSet left on the key row.
            if (auto* group = part->GetComponent<engine::CanvasGroup>()) Ui::MakeVisible(*group);
        }
    ResetKeyIcons();
    StartRoutine(KeysAppearRoutine());
}

void ChestRoomMenu::ShowSpecialRewards() {
    engine::SceneObject* bar = Part("TopBar");
    engine::SceneObject* slots = Part("TopBar/SpecialRewards");
    if (!bar || !slots) return;
    std::vector<std::shared_ptr<const ChestRoomManager::SpecialReward>> specials;
    if (ChestRoomManager::instance)
        for (const auto& special : ChestRoomManager::instance->GetPossibleSpecialReward())
            if (!special->skinId.empty() && specials.size() < 2) specials.push_back(special);
    bar->SetActive(!specials.empty());
    SetTitle(Part("TopBar/Title"), specials.size() == 1 ? ONE_REWARD_TITLE : TWO_REWARDS_TITLE);
    for (int i = 0; i < slots->GetChildCount(); ++i) {
        engine::SceneObject* slot = slots->GetChild(i);
        const bool used = i < static_cast<int>(specials.size());
        slot->SetActive(used);
        engine::SceneObject* item = slot->Find("Item");
        if (!item) continue;
        // Emptied before the check for use, so a slot not needed this time also loses its old
        // skin.
        DestroyChildren(*item);
        if (!used) continue;
        float size = 100.0f;
        if (engine::SceneObject* sphere = slot->Find("ScaleSphere"))
            if (auto* rect = sphere->GetComponent<engine::RectTransform>()) size = rect->sizeDelta.x;
        PlaceSkin(*item, specials[static_cast<size_t>(i)]->skinType, specials[static_cast<size_t>(i)]->skinId, size);
        // "Tilt" is the object PlaceSkin has just created, so the sway can only start after it.
        if (auto* sway = item->GetComponent<ChestRoomSpecialRewardController>())
            sway->Animate(ChestRoomSpecialRewardController::ItemAnimation::SWAY, "Tilt");
    }
}

// Builds holder, "Tilt" and "Turn" in a chain, with a dark disc and the skin under "Turn". The
// pack's menu rotation sits on "Tilt" and leaves "Turn" free of it. If the skin is not found, only
// the disc is shown.
void ChestRoomMenu::PlaceSkin(engine::SceneObject& holder, const std::string& type, const std::string& id, float size) {
    const SkinsManager* skins = SkinsManager::instance;
    const UnlockableSkin* skin = skins ? skins->FindSkin(type, id) : nullptr;
    engine::World& world = GetWorld();
    const std::array<float, 3> rotation = skins ? skins->GetSkinPackMenuRotation(type) : std::array<float, 3>{};
    engine::SceneObject& tilt = world.CreateObject("Tilt", &holder);
    tilt.GetTransform().SetLocalEulerAngles({rotation[0], rotation[1], rotation[2]});
    // Scales the skin so that its rim reaches half of `size` from the centre: a size of 100 gives
    // a reach of about 50 units.
    tilt.GetTransform().SetLocalScale(engine::Vec3(size * 0.5f / SKIN_REACH));
    engine::SceneObject& turn = world.CreateObject("Turn", &tilt);
    // The disc is the same for every skin, so one mesh is built on first use and shared; the
    // material is made anew for each call.
    static const std::shared_ptr<engine::Mesh> OPENING_DISC = engine::Mesh::Disc(HoleController::OPENING_RADIUS, 48);
    auto material = std::make_shared<engine::Material>(OPENING_COLOR, "ChestRoomSkinOpening");
    material->lit = false;
    world.CreateObject("Opening", &turn).AddComponent<engine::MeshRenderer>(OPENING_DISC, material);
    if (skin && skin->skinTemplate) world.Instantiate(*skin->skinTemplate, &turn);
    // Comes last so that it also reaches the objects the skin template has just added.
    SetLayerDown(tilt, engine::Layers::NameToLayer("UI"));
}

void ChestRoomMenu::ResetKeyIcons() {
    engine::SceneObject* keys = Part("Keys");
    if (!keys) return;
    for (int i = 0; i < keys->GetChildCount(); ++i) {
        engine::SceneObject* key = keys->GetChild(i);
        if (engine::SceneObject* on = key->Find("Active")) on->SetActive(true);
        if (engine::SceneObject* off = key->Find("Inactive")) off->SetActive(false);
        // The icons are shrunk to nothing here and brought back one by one by KeysAppearRoutine,
        // so the two belong together.
        key->GetTransform().SetLocalScale(engine::Vec3(0.0f));
    }
}

engine::Routine ChestRoomMenu::KeysAppearRoutine() {
    co_await engine::WaitRealSeconds{KEY_APPEAR_DELAY};
    engine::SceneObject* keys = Part("Keys");
    // The icons follow each other at equal steps: icon 0 after one KEY_APPEAR_DELAY, icon 1 after
    // two, and so on.
    for (int i = 0; keys && i < keys->GetChildCount(); ++i) {
        engine::SceneObject* key = keys->GetChild(i);
        key->GetTransform().SetLocalScale(engine::Vec3(1.0f));
        if (auto* pop = key->GetComponent<AnimatedUiElement>()) pop->Appear(true);
        co_await engine::WaitRealSeconds{KEY_APPEAR_DELAY};
    }
}

// ---- opening chests ------------------------------------------------------------------------------------

void ChestRoomMenu::OnChestClicked(int n) {
    // Taps are refused outside a visit and once the set's keys are used, until a refill sets
    // keyUsed back to 0.
    if (!showing || leaving || n < 0 || n >= CHEST_COUNT || keyUsed >= KEYS_PER_SET) return;
    if (std::find(clickedBlockIndexes.begin(), clickedBlockIndexes.end(), n) != clickedBlockIndexes.end()) return;
    ChestRoomManager* manager = ChestRoomManager::instance;
    ChestRoomChestController* chest = Chest(n);
    // Both are checked before the draw because GetReward spends a key; a missing chest must not
    // cost the player one.
    if (!manager || !chest) return;
    std::shared_ptr<const ChestRoomManager::RewardToken> prize = manager->GetReward();
    if (!prize) return;  // nothing left to draw: reported by the manager, the chest stays shut
    // The tap is recorded only after a successful draw, so a chest that got no prize does not
    // count as clicked.
    clickedBlockIndexes.push_back(n);
    prizes[static_cast<size_t>(n)] = prize;
    ++keyUsed;
    // Keys go out from the first icon on: the first tap makes keyUsed 1 and switches icon 0 to its
    // inactive look.
    if (engine::SceneObject* keys = Part("Keys"); keys && keyUsed - 1 < keys->GetChildCount()) {
        engine::SceneObject* key = keys->GetChild(keyUsed - 1);
        if (engine::SceneObject* on = key->Find("Active")) on->SetActive(false);
        if (engine::SceneObject* off = key->Find("Inactive")) off->SetActive(true);
    }
    for (int other = 0; other < CHEST_COUNT; ++other)
        if (other != n)
            if (ChestRoomChestController* waiting = Chest(other)) waiting->StopIdle();
    const float revealAfter = chest->Open(prize->GetType() == ChestRoomManager::RewardType::SPECIAL);
    // Counted before the routine starts, because AfterSet depends on knowing how many opened
    // chests have yet to show their prize.
    ++pendingReveals;
    StartRoutine(OpenRoutine(n, revealAfter));
}

engine::Routine ChestRoomMenu::OpenRoutine(int n, float revealAfter) {
    co_await engine::WaitRealSeconds{revealAfter};
    Reveal(n);
    --pendingReveals;
    // Quick taps let several of these run at once. If the last key is used while two chests are
    // still opening, the first to finish lowers the count to 1 and nothing happens; the second
    // brings it to 0 and ends the set.
    if (keyUsed >= KEYS_PER_SET && pendingReveals == 0) AfterSet();
}

void ChestRoomMenu::Reveal(int n) {
    const std::shared_ptr<const ChestRoomManager::RewardToken> prize = GetPrize(n);
    engine::SceneObject* reward = Part("Chests/Chest" + std::to_string(n) + "/Reward");
    if (!prize || !reward) return;
    revealed[static_cast<size_t>(n)] = true;
    reward->SetActive(true);
    engine::SceneObject* special = reward->Find("Special");
    engine::SceneObject* gem = reward->Find("Gem");
    // The type also decides which static_cast below is valid: SpecialReward when true,
    // CommonReward otherwise.
    const bool isSpecial = prize->GetType() == ChestRoomManager::RewardType::SPECIAL;
    if (special) special->SetActive(isSpecial);
    if (gem) gem->SetActive(!isSpecial);
    if (auto* pop = reward->GetComponent<AnimatedUiElement>()) pop->Appear(true);
    if (isSpecial) {
        const auto& skin = static_cast<const ChestRoomManager::SpecialReward&>(*prize);
        // A special token without a skin has nothing to unlock or draw, so it ends here and pays
        // nothing.
        if (skin.skinId.empty() || !special) return;
        if (SkinsManager* skins = SkinsManager::instance)
            if (SkinChallenge* challenge = skins->FindChallenge(skin.skinType, skin.skinId)) challenge->SetProgress(1);
        // One entry per skin type: if two skins of the same type are won in a visit, the later one
        // replaces the earlier and is the one Leave puts on.
        lastUnlockedSkins[skin.skinType] = skin.skinId;
        DestroyChildren(*special);
        float size = 110.0f;
        if (auto* rect = special->GetComponent<engine::RectTransform>()) size = rect->sizeDelta.x;
        PlaceSkin(*special, skin.skinType, skin.skinId, size);
        if (auto* sway = special->GetComponent<ChestRoomSpecialRewardController>())
            sway->Animate(ChestRoomSpecialRewardController::ItemAnimation::SWAY, "Tilt");
        return;
    }
    const int value = static_cast<const ChestRoomManager::CommonReward&>(*prize).value;
    SetText(gem ? gem->Find("Text") : nullptr, std::to_string(value));
    // The particles start at the middle of the gem icon on screen, or at the origin if the icon is
    // missing; the gems are paid either way.
    engine::Vec3 from(0.0f);
    if (engine::SceneObject* icon = gem ? gem->Find("Icon") : nullptr)
        if (auto* rect = icon->GetComponent<engine::RectTransform>()) from = engine::Vec3(rect->GetScreenRect().Center(), 0.0f);
    if (EventManager* events = EventManager::instance) {
        events->Call(Events::UI::AddGemParticlesWorld(from, value / GEM_PARTICLE_DIVISOR));
        events->Call(Events::Progression::AddGems(value));
    }
    Analytics::OnEarnGems(value, Analytics::GemSource::CHEST);
}

void ChestRoomMenu::AfterSet() {
    for (const char* name : {"KeysText", "Keys"})
        if (engine::SceneObject* part = Part(name))
            if (auto* group = part->GetComponent<engine::CanvasGroup>()) Ui::FadeOut(*group);
    // Only the way onward is offered when the refills are used up, ads are off, or every chest has
    // been clicked, since more keys would then have nothing to open.
    if (keyRefilled >= MAX_REFILLS || !App::AreAdsEnabled() || clickedBlockIndexes.size() >= CHEST_COUNT) {
        SetButtonShown("NextButton", true);
    } else {
        SetButtonShown("KeyRefillButton", true);
        // The button to decline comes later than the offer. The flag and the routine handle let a
        // refill cancel it while it is still waiting.
        noThanksPending = true;
        noThanks = StartRoutine(NoThanksRoutine());
    }
    for (int n = 0; n < CHEST_COUNT; ++n)
        if (ChestRoomChestController* chest = Chest(n)) chest->ResumeIdle();
}

engine::Routine ChestRoomMenu::NoThanksRoutine() {
    co_await engine::WaitRealSeconds{NO_THANKS_DELAY};
    // Checked after the wait, because a refill may have withdrawn the offer in the meantime.
    if (!noThanksPending) co_return;
    noThanksPending = false;
    SetButtonShown("NoThanksButton", true);
}

void ChestRoomMenu::OnKeyRefillButtonPressed() {
    if (!showing || leaving || !AdManager::instance) return;
    // The ad finishes some time later, when the menu may be destroyed or already left; the handle
    // and the test inside the callback cover both, and no keys are given then.
    engine::Handle<ChestRoomMenu> self(this);
    AdManager::instance->ShowRewardedAd(REFILL_AD_ZONE, [self] {
        ChestRoomMenu* menu = self.Get();
        if (!menu || !menu->showing || menu->leaving) return;
        ++menu->keyRefilled;
        // Only the count of the set starts over. clickedBlockIndexes is kept, so chests opened
        // before the refill cannot be opened again.
        menu->keyUsed = 0;
        menu->noThanksPending = false;
        if (menu->noThanks.IsSet()) menu->StopRoutine(menu->noThanks);
        menu->noThanks = {};
        menu->SetButtonShown("KeyRefillButton", false);
        menu->SetButtonShown("NoThanksButton", false);
        // Refills the manager's stored keys, from which the next taps are paid; keyUsed above only
        // counts taps for this menu.
        if (EventManager::instance) EventManager::instance->Call<Events::ChestRoom::RefillKey>();
        for (const char* name : {"KeysText", "Keys"})
            if (engine::SceneObject* part = menu->Part(name))
                if (auto* group = part->GetComponent<engine::CanvasGroup>()) Ui::FadeIn(*group);
        menu->ResetKeyIcons();
        menu->StartRoutine(menu->KeysAppearRoutine());
    }, [] {});  // a failed ad leaves the offer as it is
}

void ChestRoomMenu::OnNoThanksButtonPressed() { Leave(); }

void ChestRoomMenu::OnNextButtonPressed() {
    if (engine::SceneObject* next = Part("NextButton"))
        if (auto* pop = next->GetComponent<AnimatedUiElement>()) pop->Disappear(true);
    Leave();
}

void ChestRoomMenu::Leave() {
    // The first call clears `showing`, so a second press, or a press of the other button, cannot
    // restart the scene twice.
    if (!showing || leaving) return;
    leaving = true;
    showing = false;
    if (SkinsManager* skins = SkinsManager::instance)
        for (const auto& [type, id] : lastUnlockedSkins) skins->SetCurrentSkin(type, id);
    if (LevelManager::instance) LevelManager::instance->OnChestRoomJustClosed();
    if (EventManager::instance) EventManager::instance->Call<Events::UI::WorldNoLongerOccluded>();
    if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
}

}  // namespace blockfall
