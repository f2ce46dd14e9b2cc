#pragma once
// The world's audio: holds the process's audio device open while the world lives, knows every
// audio source that has played, and at the end of each frame ends the sounds whose time is up and
// applies volume and mixer changes to the channels.
#include <memory>
#include <vector>

#include "engine/scene/World.h"

namespace engine {

class AudioDevice;
class AudioSource;

class AudioSystem : public WorldExtension {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    // Null when no audio output could be opened at all; sources then keep time silently.
    AudioDevice* GetDevice() const { return device.get(); }
    const std::vector<AudioSource*>& GetSources() const { return sources; }
    int PlayingCount() const;

private:
    friend class AudioSource;
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);

    World& world;
    int hookId = 0;
    std::shared_ptr<AudioDevice> device;
    std::vector<AudioSource*> sources;
};

}  // namespace engine
