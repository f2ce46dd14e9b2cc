/*
 * Tracks a sound as segments of constant pitch: a start time and a start position from which
 * PositionAt computes where the clip is now. Play, SetPitch and SetLoop begin a new segment and
 * call StartChannel to make the mixing channel follow it. The channel only carries the sound; with
 * none, the same arithmetic still decides when playback ends. The first successful Play registers
 * the source with the world's AudioSystem, which assigns the channel and calls Refresh at the end
 * of each frame.
 */
#include "engine/audio/AudioSource.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

// A chunk that points into samples it keeps alive; freeing it also halts any channel playing it.
struct AudioSource::ChunkView {
    // Mix_QuickLoad_RAW doesn't copy the samples, so they must outlive the chunk.
    std::shared_ptr<const PcmBuffer> buffer;
    Mix_Chunk* chunk = nullptr;

    ChunkView(std::shared_ptr<const PcmBuffer> samples, int startFrame) : buffer(std::move(samples)) {
        const std::span<const int16_t> all = buffer->Samples();
        // Converts frames to interleaved samples: frame 100 of a stereo buffer starts at sample
        // 200.
        const size_t start = static_cast<size_t>(startFrame) * static_cast<size_t>(buffer->Channels());
        // SDL_mixer only reads the samples; its API is not const-correct.
        auto* bytes = reinterpret_cast<Uint8*>(const_cast<int16_t*>(all.data() + start));
        chunk = Mix_QuickLoad_RAW(bytes, static_cast<Uint32>((all.size() - start) * sizeof(int16_t)));
    }
    // The destructor body runs before the members are destroyed, so the chunk is gone before its
    // samples can be.
    ~ChunkView() {
        if (chunk) Mix_FreeChunk(chunk);
    }
    ChunkView(const ChunkView&) = delete;
    ChunkView& operator=(const ChunkView&) = delete;
};

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    // Dropping the view first stops the channel from reading the samples before Unregister gives
    // it back.
    view.reset();
    if (system) system->Unregister(*this);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> value) { clip = std::move(value); }

void AudioSource::SetVolume(float value) {
    volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (playing) ApplyVolume();
}

void AudioSource::SetPitch(float value) {
    const float clamped = std::isnan(value) ? 1.0f : std::clamp(value, AudioClip::MIN_PITCH, AudioClip::MAX_PITCH);
    if (clamped == pitch) return;
    if (!IsPlaying()) {
        pitch = clamped;
        return;
    }
    // The position so far must be computed at the old pitch. After 2 s at pitch 1, a switch to
    // pitch 2 starts the new segment at 2.0; with the new pitch already set, it would jump to 4.0.
    Resegment();
    pitch = clamped;
    StartChannel();
}

void AudioSource::SetLoop(bool value) {
    if (value == loop) return;
    if (!IsPlaying()) {
        loop = value;
        return;
    }
    // Runs while the old loop setting holds, so a looping position is wrapped first. A 3 s clip
    // looping for 7.5 s at pitch 1 stands at 1.5 and plays its last 1.5 s once looping is off;
    // unwrapped, 7.5 would count as already over.
    Resegment();
    loop = value;
    StartChannel();
}

void AudioSource::Play() {
    if (IsDestroyed()) return;
    Stop();
    // Counted before the clip is checked, so a Play that produces no sound counts too.
    ++playCount;
    if (!clip) {
        Log::Warning("AUDIO: [" + GetName() + "] has no clip to play", "Audio");
        return;
    }
    clipLength = clip->GetLength();
    if (clipLength <= 0.0) return;  // the clip has logged why
    Register();
    playing = true;
    segmentStartTime = Now();
    segmentStartPosition = 0.0;
    StartChannel();
}

void AudioSource::Stop() {
    if (!playing) return;
    Finish();
}

// The clock is asked directly, so the answer turns false as soon as the time is up, even before
// Refresh clears the flag. A 3 s clip at pitch 1.5 ends after 2 s.
bool AudioSource::IsPlaying() const { return playing && (loop || PositionAt(Now()) < clipLength); }

double AudioSource::GetTime() const {
    if (!IsPlaying()) return 0.0;
    const double position = PositionAt(Now());
    return loop ? std::fmod(position, clipLength) : position;
}

float AudioSource::GetEffectiveVolume() const { return volume * (output ? output->EffectiveGain() : 1.0f); }

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Register() {
    // Registration outlasts the sound, so replaying reuses the same channel and the system lists
    // the source once.
    if (system) return;
    system = &GetWorld().GetExtension<AudioSystem>();
    system->Register(*this);
}

// Called while AudioSystem walks its source list, so it must not call Unregister, which would
// erase from that list. Clearing system keeps the destructor from reaching a system that is gone.
void AudioSource::Detach() {
    if (channel >= 0 && system && system->GetDevice()) system->GetDevice()->ReleaseChannel(channel);
    view.reset();
    channel = -1;
    playing = false;
    system = nullptr;
}

void AudioSource::Refresh() {
    if (!playing) return;
    if (!IsPlaying()) {
        Finish();
        return;
    }
    // Groups don't notify their sources, so this is where a mixer change reaches a sound that is
    // already playing.
    ApplyVolume();
}

// Silences the channel but keeps it assigned for the next Play. It is halted before the view that
// owns its samples goes away.
void AudioSource::Finish() {
    playing = false;
    if (channel >= 0) Mix_HaltChannel(channel);
    view.reset();
}

void AudioSource::Resegment() {
    const double now = Now();
    double position = PositionAt(now);
    if (loop) position = std::fmod(position, clipLength);
    segmentStartPosition = position;
    segmentStartTime = now;
}

void AudioSource::StartChannel() {
    view.reset();
    // Matches no real level, so ApplyVolume sets the channel's volume even if the level is the
    // same as before.
    appliedVolume = -1;
    if (channel < 0) return;  // no device: the clock alone keeps time
    Mix_HaltChannel(channel);
    std::shared_ptr<const PcmBuffer> buffer = clip->GetBuffer(pitch);
    if (!buffer || buffer->FrameCount() == 0) return;
    const int frames = buffer->FrameCount();
    const double position = std::clamp(segmentStartPosition, 0.0, clipLength);
    // Positions are in seconds at pitch 1, while the resampled buffer is shorter by the pitch: 1 s
    // into a clip at pitch 2 is frame 22050, not 44100. The clamp keeps at least one frame to play
    // when rounding lands on the end.
    const int startFrame = std::clamp(static_cast<int>(std::lround(position * buffer->SampleRate() / pitch)), 0, frames - 1);
    // A loop entered mid-way plays a rotated copy on repeat, so every pass after the first is whole and seamless.
    if (loop)
        view = std::make_unique<ChunkView>(startFrame > 0 ? buffer->RotatedTo(startFrame) : buffer, 0);
    else
        view = std::make_unique<ChunkView>(buffer, startFrame);
    if (!view->chunk) {
        Log::Error(std::string("AUDIO: [") + GetName() + "] cannot be played: " + Mix_GetError(), "Audio");
        view.reset();
        return;
    }
    // Set before the channel starts, so the first samples aren't mixed at a volume left over from
    // earlier use.
    ApplyVolume();
    // SDL_mixer takes the number of extra repeats: -1 repeats without end, 0 plays once.
    if (Mix_PlayChannel(channel, view->chunk, loop ? -1 : 0) < 0)
        Log::Error(std::string("AUDIO: [") + GetName() + "] cannot be played: " + Mix_GetError(), "Audio");
}

void AudioSource::ApplyVolume() {
    if (channel < 0) return;
    // A raised group can lift a quiet source but not past full scale: volume 0.5 at 0 dB gives 64,
    // and at +20 dB the product 5 is cut to 1, giving 128.
    const int level = static_cast<int>(std::lround(std::clamp(GetEffectiveVolume(), 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (level == appliedVolume) return;
    Mix_Volume(channel, level);
    appliedVolume = level;
}

double AudioSource::Now() const { return GetWorld().GetTime().realtimeSinceStartup; }

double AudioSource::PositionAt(double now) const { return segmentStartPosition + (now - segmentStartTime) * pitch; }

}  // namespace engine
