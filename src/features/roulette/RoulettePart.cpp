/*
 * Shows one wheel segment by switching between its gem and skin objects and by colouring an
 * overlay once it is won. ShowSkin builds a fresh model under "Skin/Item", scaled by the reach
 * measured from the template's meshes, and both Show methods first remove the previous model. The
 * overlay is led by flashTime: SetUsed fixes its state at once, while Flash starts a timer that
 * Update carries from white to the used colour.
 */
#include "src/features/roulette/RoulettePart.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/features/skins/SkinsManager.h"
#include "src/features/skins/UnlockableSkin.h"

namespace blockfall {
namespace {

constexpr float SKIN_FILL = 0.5f;  // of the "SkinScaleHelper" width: the radius the model reaches

void SetActive(engine::SceneObject& root, const char* path, bool active) {
    if (engine::SceneObject* child = root.Find(path)) child->SetActive(active);
}

// Sets the layer on each object in turn down the tree, so call it after the last child has been
// added.
void SetLayerDown(engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (int i = 0; i < object.GetChildCount(); ++i) SetLayerDown(*object.GetChild(i), layer);
}

// How far a template's meshes reach from its centre across the ground plane (0: no visual).
float Reach(const engine::Template& look) {
    const engine::SceneObject& root = look.Prototype();
    // Measuring in the root's space cancels the root's own position, rotation and scale.
    const engine::Mat4 toRoot = glm::inverse(root.GetTransform().LocalToWorldMatrix());
    float reach = 0.0f;
    for (const engine::MeshRenderer* renderer : root.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (!renderer->GetMesh() || renderer->GetMesh()->positions.empty()) continue;
        const engine::Bounds box = renderer->GetMesh()->LocalBounds();
        const engine::Mat4 matrix = toRoot * renderer->GetTransform().LocalToWorldMatrix();
        for (float x : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) {
                // Takes the four corners at the box's middle height, so its height does not count.
                // For a box centred on the root with extents 3 and 4 across the ground, the reach
                // is 5.
                const engine::Vec3 corner = box.center + box.extents * engine::Vec3(x, 0.0f, z);
                const engine::Vec3 at(matrix * engine::Vec4(corner, 1.0f));
                reach = std::max(reach, std::hypot(at.x, at.z));
            }
    }
    return reach;
}

}  // namespace

void RoulettePart::ShowGems(int count) {
    engine::SceneObject& root = GetSceneObject();
    ClearSkin();
    SetActive(root, "Skin", false);
    SetActive(root, "Gem", true);
    if (engine::SceneObject* text = root.Find("Gem/Count"))
        if (auto* label = text->GetComponent<engine::Text>()) label->text = std::to_string(count);
}

void RoulettePart::ClearSkin() {
    engine::SceneObject* item = GetSceneObject().Find("Skin/Item");
    if (!item) return;
    // Goes from the last child to the first because detaching shortens the list. Detaching before
    // Destroy empties the item at once, whenever the object itself is freed.
    for (int i = item->GetChildCount() - 1; i >= 0; --i) {
        engine::SceneObject* child = item->GetChild(i);
        child->SetParent(nullptr);
        GetWorld().Destroy(child);
    }
}

void RoulettePart::ShowSkin(const std::string& packId, const UnlockableSkin& skin) {
    engine::SceneObject& root = GetSceneObject();
    ClearSkin();
    SetActive(root, "Gem", false);
    SetActive(root, "Skin", true);
    engine::SceneObject* item = root.Find("Skin/Item");
    if (!item || !skin.skinTemplate) return;
    float width = 80.0f;
    if (engine::SceneObject* helper = root.Find("Skin/SkinScaleHelper"))
        if (auto* rect = helper->GetComponent<engine::RectTransform>()) width = rect->sizeDelta.x;
    const float reach = Reach(*skin.skinTemplate);
    engine::World& world = GetWorld();
    // The extra parent carries the pack's rotation and the fitting scale, so the model beneath it
    // keeps the rotation of its template.
    engine::SceneObject& tilt = world.CreateObject("Tilt", item);
    std::array<float, 3> rotation{0.0f, 0.0f, 0.0f};
    if (SkinsManager* skins = SkinsManager::instance) rotation = skins->GetSkinPackMenuRotation(packId);
    tilt.GetTransform().SetLocalEulerAngles({rotation[0], rotation[1], rotation[2]});
    // With a width of 80 and a reach of 2 the scale is 0.5 * 80 / 2 = 20, so the model extends 40
    // units from its centre. A template without meshes has a reach of 0 and keeps a scale of 1,
    // which avoids dividing by zero.
    tilt.GetTransform().SetLocalScale(engine::Vec3(reach > 0.0f ? SKIN_FILL * width / reach : 1.0f));
    engine::SceneObject& instance = world.Instantiate(*skin.skinTemplate, &tilt);
    instance.GetTransform().SetLocalPosition(engine::Vec3(0.0f));
    SetLayerDown(tilt, engine::Layers::NameToLayer("UI"));
}

void RoulettePart::SetUsed(bool used) {
    // Ends a flash under way, as Update would otherwise go on painting over the colour set here.
    flashTime = -1.0f;
    engine::SceneObject* overlay = GetSceneObject().Find("UsedOverlay");
    if (!overlay) return;
    overlay->SetActive(used);
    if (auto* image = overlay->GetComponent<engine::Image>()) image->color = USED_COLOR;
}

void RoulettePart::Flash() {
    // SetUsed clears flashTime, so it has to come before the timer starts. Calling Update straight
    // away replaces the grey it has just set with transparent white, so no grey frame shows before
    // the flash.
    SetUsed(true);
    flashTime = 0.0f;
    Update();
}

void RoulettePart::Update() {
    if (flashTime < 0.0f) return;
    engine::SceneObject* overlay = GetSceneObject().Find("UsedOverlay");
    auto* image = overlay ? overlay->GetComponent<engine::Image>() : nullptr;
    if (!image) return;
    const engine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    // The phases meet at 0.05 s and 0.15 s and end at 0.65 s. At 0.025 s the white is half opaque,
    // and at 0.4 s t is 0.5, giving a grey of 0.6 with an alpha of 0.85.
    if (flashTime < FLASH_IN_SECONDS) {
        image->color = engine::Color(1.0f, 1.0f, 1.0f, flashTime / FLASH_IN_SECONDS);
    } else if (flashTime < FLASH_IN_SECONDS + FLASH_HOLD_SECONDS) {
        image->color = white;
    } else {
        const float t = std::min((flashTime - FLASH_IN_SECONDS - FLASH_HOLD_SECONDS) / FLASH_OUT_SECONDS, 1.0f);
        image->color = white + (USED_COLOR - white) * t;
        if (t >= 1.0f) {
            // Returns before the time is added below, so flashTime stays at -1 and the overlay
            // keeps the used colour.
            flashTime = -1.0f;
            return;
        }
    }
    flashTime += GetWorld().GetTime().unscaledDeltaTime;
}

engine::Vec2 RoulettePart::GemIconScreenPosition() const {
    const engine::SceneObject* icon = GetSceneObject().Find("Gem/Icon");
    // Falls back to the segment's own position when the icon is missing, so the gems still have a
    // point to start from.
    return engine::Vec2((icon ? icon : &GetSceneObject())->GetTransform().GetPosition());
}

engine::Vec2 RoulettePart::SkinScreenPosition() const {
    const engine::SceneObject* skin = GetSceneObject().Find("Skin");
    return engine::Vec2((skin ? skin : &GetSceneObject())->GetTransform().GetPosition());
}

}  // namespace blockfall
