/*
 * Each OnStart emits PARTICLES_PER_SYSTEM particles from the systems in the object's hierarchy,
 * keeping no state between bursts.
 */
#include "src/features/idle/IslandConfetti.h"

#include "engine/render/ParticleSystem.h"
#include "engine/scene/SceneObject.h"

namespace blockfall {

void IslandConfetti::OnStart() {
    for (engine::ParticleSystem* system : GetSceneObject().GetComponentsInChildren<engine::ParticleSystem>())
        system->Emit(PARTICLES_PER_SYSTEM);
}

}  // namespace blockfall
