#pragma once
// The island's object pool; its first entry is the confetti burst shown where a unit was built.
#include "src/core/ObjectPool.h"

namespace blockfall {

class IdlePool : public ObjectPool {
public:
    static constexpr int CONFETTI_ENTRY = 0;
    static constexpr float CONFETTI_LIFETIME = 2.5f;  // seconds of real time before a burst goes back

    static inline IdlePool* instance = nullptr;

    ~IdlePool() override;

    // A confetti burst under `parent`, returned to the pool by itself; null without the entry.
    engine::SceneObject* GetConfetti(engine::SceneObject* parent);

protected:
    void Awake() override;
    // The island is part of the game scene, which loads after the loading queue: it fills at once.
    void Start() override { InitPool(); }
    std::string LoadingStepName() const override { return "IdlePool"; }
};

}  // namespace blockfall
