/*
 * Ties the singleton registration to the component's life, from Awake to the destructor.
 */
#include "src/services/platform/AudioManager.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "src/core/Singleton.h"
#include "src/services/platform/SfxManager.h"

namespace blockfall {

AudioManager::~AudioManager() { Singleton::ClearInstance(this); }

void AudioManager::Awake() { Singleton::SetInstance(this); }

// Looked up at each call, so every call without one logs again and callers must handle null.
SfxManager* AudioManager::Sfx() const {
    SfxManager* sfx = GetComponent<SfxManager>();
    if (!sfx) engine::Log::Error("AudioManager: no SfxManager on the same object", "AudioManager");
    return sfx;
}

}  // namespace blockfall
