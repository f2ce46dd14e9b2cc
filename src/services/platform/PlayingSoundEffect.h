#pragma once
// The handle of a sound being played. It acts on its source only while that source still plays
// this very sound: once the source has been taken for another sound, the handle does nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

namespace engine {
class AudioClip;
}

namespace blockfall {

class PlayingSoundEffect {
public:
    PlayingSoundEffect() = default;  // the handle of nothing: every operation is a no-op
    PlayingSoundEffect(std::string id, std::shared_ptr<engine::AudioClip> clip, engine::AudioSource& source, float volume);

    std::string id;
    std::shared_ptr<engine::AudioClip> clip;
    engine::Handle<engine::AudioSource> source;
    float volume = 0.0f;          // the volume it was started with
    float volumeModifier = 1.0f;

    // True while its source has not been given another sound since (whether or not it still sounds).
    bool IsValid() const { return Current() != nullptr; }
    bool IsPlaying() const;
    void SetPitch(float pitch) const;  // acts on the source; the handle itself does not change
    void SetLoop(bool loop) const;
    // The source while it still belongs to this sound, else null.
    engine::AudioSource* Current() const;

private:
    uint64_t playCount = 0;  // the source's play count when this sound started
};

}  // namespace blockfall
