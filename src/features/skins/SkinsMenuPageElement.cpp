/*
 * Shows one skin as a turning 3D preview and keeps its marks in step with the skin's state.
 * SetSkin builds the preview once, then Update polls SkinsManager every frame through Refresh, so
 * a purchase or a change of worn skin shows up without any notification. ShowsLocked is the shared
 * test for marks and taps, and it also asks the pages manager whether a bought skin still awaits
 * its reveal. OnClick changes the worn skin and leaves the redraw to the next Update.
 */
#include "src/features/skins/SkinsMenuPageElement.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "src/features/skins/SkinLooks.h"
#include "src/features/skins/SkinsManager.h"
#include "src/features/skins/SkinsMenuPagesManager.h"
#include "src/gameplay/HoleController.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

constexpr int LOCKED = 0, OWNED = 1, WORN = 2;
constexpr engine::Color OPENING_COLOR{0.10f, 0.10f, 0.16f, 1.0f};

// Recursive, so it reaches objects at every depth, but only those present at the time of the call.
void SetLayerDown(engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (const auto& child : object.Children()) SetLayerDown(*child, layer);
}

void SetChild(engine::SceneObject& root, const char* name, bool active) {
    if (engine::SceneObject* child = root.Find(name)) child->SetActive(active);
}

}  // namespace

// Builds a chain under "Skin": "Tilt" holds the pack's rotation and the scale, "Turn" inside it
// holds the animated angle, and the disc and the model hang under "Turn". Keeping the two
// rotations on separate objects lets Update overwrite the angle without losing the tilt.
void SkinsMenuPageElement::SetSkin(const UnlockableSkin* skin, float scale, engine::Vec3 rotation) {
    engine::SceneObject* holder = GetSceneObject().Find("Skin");
    if (!holder) return;
    engine::World& world = GetWorld();
    engine::SceneObject& tilt = world.CreateObject("Tilt", holder);
    tilt.GetTransform().SetLocalEulerAngles(rotation);
    tilt.GetTransform().SetLocalScale(engine::Vec3(scale));
    engine::SceneObject& spin = world.CreateObject("Turn", &tilt);
    turn = engine::Handle<engine::SceneObject>(&spin);
    // The opening the skin dresses: a dark disc under it, so a preview reads as a hole.
    static const std::shared_ptr<engine::Mesh> OPENING_DISC = engine::Mesh::Disc(HoleController::OPENING_RADIUS, 48);
    // The disc mesh is static and shared by all elements, while each call makes its own material.
    // Unlit keeps the opening's colour independent of the scene's lights.
    auto openingMaterial = std::make_shared<engine::Material>(OPENING_COLOR, "SkinPreviewOpening");
    openingMaterial->lit = false;
    world.CreateObject("Opening", &spin).AddComponent<engine::MeshRenderer>(OPENING_DISC, openingMaterial);
    if (skin && skin->skinTemplate) {
        engine::SceneObject& instance = world.Instantiate(*skin->skinTemplate, &spin);
        // Drops any offset the template carries, so the model turns about the centre of the disc.
        instance.GetTransform().SetLocalPosition(engine::Vec3(0.0f));
        model = engine::Handle<engine::SceneObject>(&instance);
    }
    // Comes last because the layer is set object by object: a model added afterwards would keep
    // its own layer.
    SetLayerDown(tilt, engine::Layers::NameToLayer("UI"));
}

void SkinsMenuPageElement::Start() {
    if (skinAnimation == SkinsConfig::SkinAnimation::SWAY) turnAngle = -SWAY_ANGLE;
    // Forced, so that the marks are set from the skin's state whatever the layout left active.
    Refresh(true);
}

bool SkinsMenuPageElement::ShowsLocked() const {
    const SkinsManager* skins = SkinsManager::instance;
    const UnlockableSkin* skin = skins ? skins->FindSkin(type, id) : nullptr;
    // An unknown skin or a missing manager counts as locked, which also makes OnClick ignore the
    // element.
    if (!skin) return true;
    const SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance;
    // A purchase unlocks the skin before the highlight has run, so the pending reveal has to hide
    // the new state until then.
    return skin->locked || (pages && pages->IsAwaitingReveal(type, id));
}

void SkinsMenuPageElement::Update() {
    // Unscaled time keeps the previews moving when the game's time is slowed or stopped.
    const float delta = GetWorld().GetTime().unscaledDeltaTime;
    Refresh(false);
    if (engine::SceneObject* glow = GetSceneObject().Find("SelectionGlow"))
        if (auto* group = glow->GetComponent<engine::CanvasGroup>()) {
            const float target = shownState == WORN ? 1.0f : 0.0f;
            const float step = SELECTION_GLOW_ALPHA_CHANGE_SPEED * delta;
            // Moves in a straight line and clamps at the target: at speed 4 a full fade takes 0.25
            // seconds, and a long frame can't push alpha outside 0 to 1.
            group->alpha = group->alpha < target ? std::min(target, group->alpha + step) : std::max(target, group->alpha - step);
        }
    engine::SceneObject* spin = turn.Get();
    if (!spin) return;
    switch (skinAnimation) {
        case SkinsConfig::SkinAnimation::NONE: break;
        case SkinsConfig::SkinAnimation::ROTATE: {
            // About the skin's own axis: a ring turns like a plate, however the pack tilts it.
            const float speed = shownState == LOCKED ? BALL_ROTATION_SPEED_LOCKED : BALL_ROTATION_SPEED_UNLOCKED;
            // The remainder keeps the angle under 360, so it doesn't lose precision in a menu left
            // open. At 60 degrees per second a full turn takes 6 seconds.
            turnAngle = std::fmod(turnAngle + speed * delta, 360.0f);
            spin->GetTransform().SetLocalEulerAngles({0.0f, turnAngle, 0.0f});
            break;
        }
        case SkinsConfig::SkinAnimation::SWAY: {
            swayTime += delta;
            // One cycle out and back lasts 6 seconds. At 1.5 seconds t = 0.5, eased = 0.5 and the
            // angle is 0; at 3 seconds t = 1 and the angle is +15; at 4.5 seconds it passes 0
            // again, and at 6 it wraps to -15 without a jump.
            const float t = std::fmod(swayTime, 2.0f * SWAY_DURATION) / SWAY_DURATION;  // 0..2: out, back
            const float x = t < 1.0f ? t : 2.0f - t;
            const float eased = x < 0.5f ? 2.0f * x * x : 1.0f - 2.0f * (1.0f - x) * (1.0f - x);  // in-out-quad
            spin->GetTransform().SetLocalEulerAngles({0.0f, -SWAY_ANGLE + 2.0f * SWAY_ANGLE * eased, 0.0f});
            break;
        }
    }
}

void SkinsMenuPageElement::Refresh(bool force) {
    const SkinsManager* skins = SkinsManager::instance;
    if (!skins) return;
    const UnlockableSkin* skin = skins->FindSkin(type, id);
    const bool locked = ShowsLocked();
    const UnlockableSkin* worn = SkinsManager::instance->GetCurrentSkin(type);
    // Locked is tested first, so a skin that is current but not yet revealed still shows as
    // locked. Past that test skin can't be null, since ShowsLocked returns true for a missing one.
    const int state = locked ? LOCKED : (worn == skin ? WORN : OWNED);
    const bool isNew = !locked && skin && skin->IsNew();
    engine::SceneObject& root = GetSceneObject();
    // Runs every frame, so the child searches and the tint are limited to real changes of state.
    if (force || state != shownState) {
        shownState = state;
        SetChild(root, "CheckMark", state == WORN);
        SetChild(root, "LockOverlay", state == LOCKED);
        SetChild(root, "Ad", state == LOCKED);
        SetChild(root, "Glow", state != LOCKED);
        if (engine::SceneObject* face = root.Find("Face"))
            if (auto* image = face->GetComponent<engine::Image>()) image->color.a = state == LOCKED ? LOCKED_ALPHA : 1.0f;
        SetTint(state == LOCKED ? LOCKED_TINT : 1.0f);
    }
    // Kept outside the state check because a skin can stop being new without that check firing;
    // the comparison avoids setting the same value each frame.
    if (engine::SceneObject* mark = root.Find("Notification"); mark && mark->IsActiveSelf() != isNew) mark->SetActive(isNew);
}

void SkinsMenuPageElement::SetTint(float brightness) {
    // The field starts at -1, which no real brightness matches, so the first call goes through.
    if (std::abs(tint - brightness) < 1e-4f) return;
    tint = brightness;
    engine::SceneObject* instance = model.Get();
    if (!instance) return;
    for (engine::MeshRenderer* renderer : instance->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        engine::Color color = renderer->GetColor();
        // Replaces the colour with a grey of the given brightness and keeps the renderer's alpha:
        // 0.22 gives the silhouette, 1 gives white.
        renderer->SetColor(engine::Color(brightness, brightness, brightness, color.a));
    }
    // Animators hold a brightness of their own, so they are given the same value as the renderers.
    for (SkinAnimator* animator : instance->GetComponentsInChildren<SkinAnimator>(true)) animator->brightness = brightness;
}

void SkinsMenuPageElement::OnClick() {
    SkinsManager* skins = SkinsManager::instance;
    SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance;
    // Taps are ignored during a buy, which keeps the worn skin from changing while the highlight
    // runs.
    if (!skins || (pages && pages->IsBuyInProgress()) || ShowsLocked()) return;
    const UnlockableSkin* skin = skins->FindSkin(type, id);
    if (skins->GetCurrentSkin(type) == skin) {
        if (UiManagerBase::main) UiManagerBase::main->Invoke("HideSkinsMenu");
        return;
    }
    skins->SetCurrentSkin(type, id);
    // Wearing a skin can end its "NEW" state, so the badges are refreshed along with the tabs.
    if (pages) pages->RefreshTabs();
}

}  // namespace blockfall
