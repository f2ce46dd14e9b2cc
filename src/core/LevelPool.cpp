/*
 * Publishes the pool through Singleton and turns a fixed entry index into a pooled object.
 */
#include "src/core/LevelPool.h"

#include "engine/core/Log.h"
#include "src/core/Singleton.h"

namespace blockfall {

LevelPool::~LevelPool() { Singleton::ClearInstance(this); }

void LevelPool::Init() { Singleton::SetInstance(this); }

engine::SceneObject* LevelPool::GetEntry(int index, engine::SceneObject* parent) {
    const PooledTemplate* entry = GetPooledTemplate(index);
    // Catches an index outside pooledTemplates; a null template inside a valid entry is reported
    // by GetObject.
    if (!entry) {
        engine::Log::Error("LevelPool has no entry " + std::to_string(index), ToString());
        return nullptr;
    }
    return GetObject(entry->objectTemplate, parent);
}

}  // namespace blockfall
