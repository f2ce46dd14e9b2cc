/*
 * Takes confetti objects from the pool's entry at CONFETTI_ENTRY and queues each one it obtains
 * for recycling after CONFETTI_LIFETIME, while Awake and the destructor register and clear the
 * singleton instance.
 */
#include "src/features/idle/IdlePool.h"

#include "src/core/Singleton.h"

namespace blockfall {

IdlePool::~IdlePool() {
    Singleton::ClearInstance(this);
}

void IdlePool::Awake() {
    Singleton::SetInstance(this);
}

engine::SceneObject* IdlePool::GetConfetti(engine::SceneObject* parent) {
    const PooledTemplate* entry = GetPooledTemplate(CONFETTI_ENTRY);
    if (!entry || !entry->objectTemplate) return nullptr;
    engine::SceneObject* confetti = GetObject(entry->objectTemplate, parent);
    if (confetti) Recycle(confetti, CONFETTI_LIFETIME, true);
    return confetti;
}

}  // namespace blockfall
