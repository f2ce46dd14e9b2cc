#pragma once
// A sound player on a scene object: plays its clip at a volume, a pitch and with or without
// looping, on a mixing channel of its own, routed to a mixer group.
//
// Whether it plays is decided by the frame loop's clock (World time), not by the device: a sound
// started at time t with length L and pitch p plays until t + L / p even on the silent driver, so
// headless runs are deterministic. Pitch is real: the clip is resampled, so a higher pitch is both
// higher and shorter.
#include <cstdint>
#include <memory>

#include "engine/scene/Component.h"

namespace engine {

class AudioClip;
class AudioMixerGroup;
class AudioSystem;
class PcmBuffer;

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    void SetClip(std::shared_ptr<AudioClip> clip);  // heard from the next Play
    const std::shared_ptr<AudioClip>& GetClip() const { return clip; }
    void SetVolume(float value);  // 0..1; a playing sound changes at once
    float GetVolume() const { return volume; }
    // Clamped to AudioClip::MIN_PITCH..MAX_PITCH; a playing sound goes on from where it is at the new speed.
    void SetPitch(float value);
    float GetPitch() const { return pitch; }
    void SetLoop(bool value);  // a playing sound goes on from where it is
    bool IsLooping() const { return loop; }
    void SetOutputGroup(std::shared_ptr<AudioMixerGroup> group) { output = std::move(group); }
    const std::shared_ptr<AudioMixerGroup>& GetOutputGroup() const { return output; }

    void Play();  // from the start of the clip; a missing or undecodable clip is logged and not played
    void Stop();
    bool IsPlaying() const;
    double GetTime() const;  // seconds into the clip (within the current loop)
    // The volume that reaches the mix: own volume times the output group's gains.
    float GetEffectiveVolume() const;
    // Number of Play calls so far: tells one sound on this source from the next.
    uint64_t GetPlayCount() const { return playCount; }

protected:
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct ChunkView;

    void Register();
    void Detach();       // the audio system goes away before this source
    void Refresh();      // end of frame: ends finished sounds, applies volume changes
    void Finish();
    void StartChannel();  // (re)starts the device channel at segmentStartPosition
    void ApplyVolume();
    void Resegment();     // a new segment starts now from the current position
    double Now() const;
    double PositionAt(double now) const;

    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioMixerGroup> output;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;

    AudioSystem* system = nullptr;
    int channel = -1;
    bool playing = false;
    double clipLength = 0.0;            // seconds at pitch 1
    double segmentStartTime = 0.0;      // world time the current pitch and loop setting took effect
    double segmentStartPosition = 0.0;  // clip seconds played by then
    std::unique_ptr<ChunkView> view;    // what the channel plays
    int appliedVolume = -1;             // the channel's volume on SDL_mixer's 0..128 scale
    uint64_t playCount = 0;
};

}  // namespace engine
