#pragma once
// The game's pool for level objects: gems, gem pickup effects, keys and blocks, by fixed entry index.
#include <string>

#include "src/core/ObjectPool.h"

namespace blockfall {

class LevelPool : public ObjectPool {
public:
    static constexpr int GEM_ENTRY = 0;
    static constexpr int GEM_PICKUP_CIRCLE_ENTRY = 1;  // effect shown where a gem is picked up
    static constexpr int KEY_ENTRY = 2;
    static constexpr int CUBE_ENTRY = 3;

    static inline LevelPool* instance = nullptr;  // published by Init, during loading

    ~LevelPool() override;

    engine::SceneObject* GetGem(engine::SceneObject* parent) { return GetEntry(GEM_ENTRY, parent); }
    engine::SceneObject* GetGemPickupCircle(engine::SceneObject* parent) {
        return GetEntry(GEM_PICKUP_CIRCLE_ENTRY, parent);
    }
    engine::SceneObject* GetKey(engine::SceneObject* parent) { return GetEntry(KEY_ENTRY, parent); }
    engine::SceneObject* GetCube(engine::SceneObject* parent) { return GetEntry(CUBE_ENTRY, parent); }

protected:
    void Init() override;
    std::string LoadingStepName() const override { return "LevelPool"; }

private:
    engine::SceneObject* GetEntry(int index, engine::SceneObject* parent);
};

}  // namespace blockfall
