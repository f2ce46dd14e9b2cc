/*
 * Switches a grayscale effect on or off for the world's cameras with the C key, registered at
 * Start and released on destruction.
 */
#include "src/devtools/GrayscaleEffectManager.h"

#include "engine/render/Camera.h"
#include "engine/render/GrayscaleEffect.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/devtools/DebugShortcuts.h"

namespace blockfall {

void GrayscaleEffectManager::Start() {
    // The shortcut list is static, so the action holds a handle and does nothing once this
    // component is gone.
    engine::Handle<GrayscaleEffectManager> self(this);
    DebugShortcuts::Add(engine::Key::C, SHORTCUT_DESCRIPTION, [self] {
        if (self) self->Toggle();
    });
}

void GrayscaleEffectManager::OnDestroy() {
    DebugShortcuts::Remove(engine::Key::C);
}

void GrayscaleEffectManager::Toggle() {
    grayscale = !grayscale;
    engine::World& world = GetWorld();
    // `true` takes in inactive cameras too; those already in the wanted state are left alone.
    for (engine::Camera* camera : world.FindObjectsOfType<engine::Camera>(true)) {
        engine::GrayscaleEffect* effect = camera->GetComponent<engine::GrayscaleEffect>();
        if (grayscale && !effect)
            camera->GetSceneObject().AddComponent<engine::GrayscaleEffect>();
        else if (!grayscale && effect)
            world.Destroy(effect);
    }
}

}  // namespace blockfall
