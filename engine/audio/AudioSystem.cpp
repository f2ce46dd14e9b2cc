/*
 * Connects the world's sources to the shared device and to the end-of-frame hook. The list holds
 * plain pointers, so both sides clean up: a dying source unregisters itself, and a dying system
 * detaches the sources that remain.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"

namespace engine {

AudioSystem::AudioSystem(World& owner) : world(owner), device(AudioDevice::Acquire()) {
    // After rendering: this frame's Play, Stop and mixer changes are all in by then.
    hookId = world.AddHook(FrameHook::END_OF_FRAME, [this] {
        for (AudioSource* source : sources) source->Refresh();
    });
}

AudioSystem::~AudioSystem() {
    // The hook captures this, so it goes before anything it uses.
    world.RemoveHook(hookId);
    // Detach gives channels back through the device, which is still held until the members are
    // destroyed.
    for (AudioSource* source : sources) source->Detach();
    sources.clear();
}

int AudioSystem::PlayingCount() const {
    return static_cast<int>(std::count_if(sources.begin(), sources.end(), [](const AudioSource* s) { return s->IsPlaying(); }));
}

void AudioSystem::Register(AudioSource& source) {
    sources.push_back(&source);
    // A source with channel -1 skips its mixer calls and keeps time by the clock.
    source.channel = device ? device->AllocateChannel() : -1;
}

void AudioSystem::Unregister(AudioSource& source) {
    std::erase(sources, &source);
    if (device && source.channel >= 0) device->ReleaseChannel(source.channel);
    source.channel = -1;
}

}  // namespace engine
