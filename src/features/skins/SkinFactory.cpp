/*
 * Keeps the hole's visual in step with the worn skin by emptying the "Skin" child and
 * instantiating a template under it. Start subscribes to level starts and skin changes, then
 * dresses once so the hole has a look before either event fires.
 */
#include "src/features/skins/SkinFactory.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/features/skins/SkinLooks.h"
#include "src/features/skins/SkinsManager.h"

namespace blockfall {

void SkinFactory::Start() {
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { Dress(); });
        // Whatever the type: the hole shows the worn "hole" skin either way.
        events->AddListener<Events::Skins::SkinChanged>(this, [this](const Events::Skins::SkinChanged&) { Dress(); });
    }
    Dress();
}

void SkinFactory::Dress() {
    engine::SceneObject* parent = GetSceneObject().Find(SKIN_CHILD);
    if (!parent) return;
    engine::World& world = GetWorld();
    // Runs backwards because detaching a child shrinks the list being walked.
    for (int i = parent->GetChildCount() - 1; i >= 0; --i) {
        engine::SceneObject* child = parent->GetChild(i);
        child->SetParent(nullptr);
        world.Destroy(child);
    }
    const engine::Template* look = nullptr;
    if (SkinsManager* skins = SkinsManager::instance) {
        // With a manager but no worn skin or template, `look` stays null and the hole is left
        // bare.
        if (const UnlockableSkin* worn = skins->GetCurrentSkin(SKIN_TYPE)) look = worn->skinTemplate;
    } else {
        // Without the skins feature (tests of the playground alone) the hole keeps its default look.
        if (!defaultLook) defaultLook = &SkinLooks::CreateTemplate(world, SkinLooks::All().front());
        look = defaultLook;
    }
    if (!look) return;
    engine::SceneObject& instance = world.Instantiate(*look, parent);
    // Carries over the small lift above the ground that the template's root holds.
    instance.GetTransform().SetLocalPosition(look->Prototype().GetTransform().GetLocalPosition());
}

}  // namespace blockfall
