/*
 * Drives the challenge list and its two boxes from the state ChallengesManager holds. OnShow
 * scrolls to the top, redraws the elements through Refresh and starts a routine that reveals them
 * in turn. A tap goes through OnChallengeClicked to one of the boxes, and ShowBox records the
 * challenge in shownIndex, which the start buttons read later. After an unlock ad, OnVideoWatched
 * records the unlock before it redraws, then swaps the video box for the challenge box. Scene
 * objects are looked up by path when needed, and a missing one is skipped.
 */
#include "src/features/challenges/ChallengesMenu.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/features/challenges/ChallengesManager.h"
#include "src/services/ads/AdManager.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/framework/UiColors.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

void SetActive(engine::SceneObject& parent, const char* path, bool active) {
    if (engine::SceneObject* child = parent.Find(path)) child->SetActive(active);
}

void SetText(engine::SceneObject& parent, const char* path, const std::string& text) {
    if (engine::SceneObject* child = parent.Find(path))
        if (auto* label = child->GetComponent<engine::Text>()) label->text = text;
}

void SetColor(engine::SceneObject& parent, const char* path, engine::Color color) {
    if (engine::SceneObject* child = parent.Find(path))
        if (auto* image = child->GetComponent<engine::Image>()) image->color = color;
}

void Pop(engine::SceneObject& parent, const char* path) {
    if (engine::SceneObject* child = parent.Find(path))
        if (auto* animation = child->GetComponent<AnimatedUiElement>()) animation->Appear(true);
}

// Indices are 0-based in code and 1-based on screen: index 0 gives "Challenge #1".
std::string Title(int index) { return "Challenge #" + std::to_string(index + 1); }

}  // namespace

ChallengesMenu::~ChallengesMenu() {
    // Cleared only while it still points here, so destroying an older menu leaves a newer one
    // registered.
    if (instance == this) instance = nullptr;
}

void ChallengesMenu::Awake() { instance = this; }

engine::Color ChallengesMenu::ElementColor(int index, int count, bool finished, bool locked) {
    if (locked) {
        // The grey darkens down the list: with 15 elements, index 0 gets 0.45 + 0.25 = 0.70 and
        // index 14 gets 0.03 + 0.25 = 0.28.
        const float g = 0.45f * static_cast<float>(count - index) / static_cast<float>(count) + 0.25f;
        return {g, g, g, 1.0f};
    }
    // The two borders split the list at 40% and 60%; 15 elements give a = 6 and b = 9. The ramps
    // meet there: index 6 starts at (0, 1, 0.3), where the first ramp was heading, and index 9 at
    // (1, 1, 0). Index 14 reaches d = 5/6, so its green is still about 0.17. When a range is empty
    // its branch is never entered, which keeps the divisors above zero.
    const int a = static_cast<int>(0.4f * static_cast<float>(count));
    const int b = static_cast<int>(0.6f * static_cast<float>(count));
    engine::Color color{1.0f};
    if (index < a) {
        const float d = static_cast<float>(index) / static_cast<float>(a);
        color = {0.0f, 0.654902f + 0.345098f * d, 1.0f - 0.7f * d, 1.0f};
    } else if (index < b) {
        const float d = static_cast<float>(index - a) / static_cast<float>(b - a);
        color = {d, 1.0f, 0.3f - 0.3f * d, 1.0f};
    } else {
        const float d = static_cast<float>(index - b) / static_cast<float>(count - b);
        color = {1.0f, 1.0f - d, 0.0f, 1.0f};
    }
    const float k = finished ? FINISHED_BRIGHTNESS : 1.0f;
    return {color.r * k, color.g * k, color.b * k, color.a * k};
}

engine::SceneObject* ChallengesMenu::List() const { return GetSceneObject().Find("ScrollRect/ListParent/Challenges"); }

engine::SceneObject* ChallengesMenu::Box(const char* name) const { return GetSceneObject().Find(name); }

void ChallengesMenu::OnShow() {
    if (engine::SceneObject* parent = GetSceneObject().Find("ScrollRect/ListParent"))
        if (auto* rect = parent->GetComponent<engine::RectTransform>()) rect->anchoredPosition.y = 0.0f;  // the top
    HideBoxes();
    Refresh(true);
    // Ends a reveal still running from an earlier show, so that two of them don't work on the same
    // elements.
    StopAllRoutines();
    StartRoutine(AppearOneByOne());
}

engine::Routine ChallengesMenu::AppearOneByOne() {
    engine::SceneObject* list = List();
    if (!list) co_return;
    // Handles rather than pointers, because an element may be destroyed while the routine waits
    // between two steps.
    std::vector<engine::Handle<AnimatedUiElement>> elements;
    for (int i = 0; i < list->GetChildCount(); ++i)
        if (auto* animation = list->GetChild(i)->GetComponent<AnimatedUiElement>()) {
            // The first pass hides every animated element before the second reveals any, so later
            // ones don't stand visible while waiting for their turn.
            animation->SetInvisible(true);
            elements.emplace_back(animation);
        }
    for (const engine::Handle<AnimatedUiElement>& element : elements) {
        if (AnimatedUiElement* animation = element.Get()) animation->Appear(true);
        // The box is checked again for each element, so opening it halfway through speeds up the
        // rest of the reveal.
        co_await engine::WaitRealSeconds{IsChallengeBoxShown() ? FAST_APPEAR_INTERVAL : APPEAR_INTERVAL};
    }
}

void ChallengesMenu::Refresh(bool popMarks) {
    const ChallengesManager* manager = ChallengesManager::instance;
    engine::SceneObject* list = List();
    if (!list || !manager) return;
    const int count = list->GetChildCount();
    for (int i = 0; i < count; ++i) {
        engine::SceneObject& element = *list->GetChild(i);
        const Challenge* challenge = manager->GetChallenge(i);
        // An element without a challenge behind it is drawn as locked. The video state is asked
        // for only when the element is open, so the lock and the video mark never show together.
        const bool locked = !challenge || manager->IsLocked(i);
        const bool finished = challenge && challenge->finished;
        const bool videoLocked = !locked && manager->IsVideoLocked(i);
        const engine::Color color = ElementColor(i, count, finished, locked);
        SetColor(element, "Button/Base", color);
        SetColor(element, "Button/Lip", UiColors::Darker(color));
        SetActive(element, "Lock", locked);
        SetActive(element, "NumberLayout/Number", !locked);
        SetActive(element, "NumberLayout/NumberShadow", !locked);
        SetText(element, "NumberLayout/Number", std::to_string(i + 1));
        SetActive(element, "NumberLayout/Video", videoLocked);
        SetActive(element, "CheckMark", finished);
        // Marks pop when the menu opens; a redraw while it is already up passes false and leaves
        // their animation alone.
        if (popMarks) {
            if (videoLocked) Pop(element, "NumberLayout/Video");
            if (finished) Pop(element, "CheckMark");
        }
    }
}

void ChallengesMenu::OnChallengeClicked(int index) {
    const ChallengesManager* manager = ChallengesManager::instance;
    // The null check comes first, so IsLocked and IsVideoLocked are asked only about an index that
    // has a challenge.
    if (!manager || !manager->GetChallenge(index) || manager->IsLocked(index)) return;
    if (manager->IsVideoLocked(index))
        ShowVideoBox(index);
    else
        ShowChallenge(index);
}

void ChallengesMenu::ShowBox(const char* name, int index) {
    engine::SceneObject* box = Box(name);
    if (!box) return;
    // Set only once the box is found, and kept when the boxes hide; it names the last box shown,
    // not whether one is open now.
    shownIndex = index;
    SetText(*box, "Box/TopBar/Title", Title(index));
    if (auto* group = box->GetComponent<engine::CanvasGroup>()) Ui::Show(*group, false, true);
}

// Doesn't check the locks itself: OnChallengeClicked does so before calling, and OnVideoWatched
// calls it after completing the unlock.
void ChallengesMenu::ShowChallenge(int index) {
    const ChallengesManager* manager = ChallengesManager::instance;
    if (!manager || !manager->GetChallenge(index)) return;
    // Both boxes close first, so the challenge box and the video box are not open together. The
    // description is filled in before ShowBox makes the box visible.
    HideBoxes();
    if (engine::SceneObject* box = Box(BOX)) SetText(*box, "Box/Description", manager->GetChallengeDescription(index));
    ShowBox(BOX, index);
}

void ChallengesMenu::ShowVideoBox(int index) {
    HideBoxes();
    ShowBox(VIDEO_BOX, index);
}

void ChallengesMenu::HideBoxes() {
    for (const char* name : {BOX, VIDEO_BOX})
        if (engine::SceneObject* box = Box(name))
            if (auto* group = box->GetComponent<engine::CanvasGroup>()) Ui::Hide(*group, false, false);
}

bool ChallengesMenu::IsChallengeBoxShown() const {
    const engine::SceneObject* box = Box(BOX);
    return box && Ui::IsActive(*box);
}

bool ChallengesMenu::IsVideoBoxShown() const {
    const engine::SceneObject* box = Box(VIDEO_BOX);
    return box && Ui::IsActive(*box);
}

void ChallengesMenu::OnStartPressed() {
    // shownIndex is -1 until a box has been shown, and then there is nothing to start.
    if (ChallengesManager* manager = ChallengesManager::instance; manager && shownIndex >= 0)
        manager->StartChallenge(shownIndex);
}

void ChallengesMenu::OnVideoStartPressed() {
    // Copied now, because shownIndex may name another challenge by the time the ad reports back.
    const int index = shownIndex;
    if (index < 0) return;
    // With ads switched off no ad can ever be watched: the challenge opens without one.
    if (!AdManager::AreAdsEnabled()) {
        OnVideoWatched(index);
        return;
    }
    if (!AdManager::instance) return;
    // The ad may finish after this menu is destroyed, so the callback holds a handle instead of
    // `this`.
    engine::Handle<ChallengesMenu> self(this);
    AdManager::instance->ShowRewardedAd(
        UNLOCK_ZONE,
        [self, index] {
            if (ChallengesMenu* menu = self.Get()) menu->OnVideoWatched(index);
        },
        nullptr);
}

void ChallengesMenu::OnVideoWatched(int index) {
    ChallengesManager* manager = ChallengesManager::instance;
    if (!manager) return;
    // Must come before Refresh, which reads the lock state back from the manager to decide on the
    // video mark.
    manager->CompleteVideoUnlock(index);
    HideBoxes();
    Refresh(false);
    ShowChallenge(index);
}

bool ChallengesMenu::HandleBackButton() {
    OnBackPressed();
    return true;
}

void ChallengesMenu::OnBackPressed() {
    // An open box closes first, so the back key steps out of it rather than out of the menu.
    if (IsChallengeBoxShown() || IsVideoBoxShown()) {
        HideBoxes();
        return;
    }
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("click");
    if (UiManagerBase::main) UiManagerBase::main->Invoke("HideChallengesMenu");
}

}  // namespace blockfall
