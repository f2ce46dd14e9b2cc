/*
 * Emits one burst from each particle system that GetComponentsInChildren finds, when the object
 * starts; nothing here repeats it.
 */
#include "src/features/idle/ConfettiBurst.h"

#include "engine/render/ParticleSystem.h"
#include "engine/scene/SceneObject.h"

namespace blockfall {

void ConfettiBurst::OnStart() {
    for (engine::ParticleSystem* system : GetSceneObject().GetComponentsInChildren<engine::ParticleSystem>())
        system->Emit(PARTICLES_PER_SYSTEM);
}

}  // namespace blockfall
