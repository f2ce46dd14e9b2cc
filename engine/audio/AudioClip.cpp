/*
 * Sample data is obtained lazily: the length, frame count and buffer queries all go through
 * LoadAudioData, which fills buffer once or leaves loadFailed set so that later calls give up at
 * once. GetBuffer then returns either the decoded samples or a resampled version from a
 * least-recently-used cache. Callers share ownership of what they get, so the cache may drop
 * entries freely.
 */
#include "engine/audio/AudioClip.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::filesystem::path& file) {
    return std::shared_ptr<AudioClip>(new AudioClip(file.stem().string(), file));
}

std::shared_ptr<AudioClip> AudioClip::FromBuffer(std::string name, std::shared_ptr<const PcmBuffer> samples) {
    std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), {}));
    if (!samples || samples->Channels() != AudioDevice::CHANNELS || samples->SampleRate() != AudioDevice::SAMPLE_RATE) {
        Log::Error("AUDIO: [" + clip->name + "] samples are not in the device's format (" +
                       std::to_string(AudioDevice::SAMPLE_RATE) + " Hz, " + std::to_string(AudioDevice::CHANNELS) +
                       " channels)",
                   "Audio");
        // The file path is empty here, so the flag makes LoadAudioData stop before it tries to
        // read it.
        clip->loadFailed = true;
        return clip;
    }
    clip->buffer = std::move(samples);
    return clip;
}

AudioClip::AudioClip(std::string clipName, std::filesystem::path clipFile)
    : name(std::move(clipName)), file(std::move(clipFile)) {}

AudioClip::~AudioClip() = default;

bool AudioClip::LoadAudioData() {
    if (buffer) return true;
    if (loadFailed) return false;
    loadFailed = true;  // until proven otherwise: a bad file is reported once, not on every play
    // SDL_mixer converts to the format of the opened device, so the device must be open before the
    // file is loaded.
    device = AudioDevice::Acquire();
    if (!device) return false;
    // SDL_mixer tells WAV from OGG by the content and converts to the device's format.
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk) {
        Log::Error("AUDIO: [" + file.string() + "] failed to load: " + Mix_GetError(), "Audio");
        device.reset();
        return false;
    }
    // alen counts bytes, so four of them make one stereo frame of 16-bit samples. Copying them out
    // lets the chunk be freed straight away.
    std::vector<int16_t> samples(chunk->alen / sizeof(int16_t));
    std::memcpy(samples.data(), chunk->abuf, samples.size() * sizeof(int16_t));
    Mix_FreeChunk(chunk);
    buffer = std::make_shared<PcmBuffer>(std::move(samples), AudioDevice::CHANNELS, AudioDevice::SAMPLE_RATE);
    loadFailed = false;
    return true;
}

double AudioClip::GetLength() { return LoadAudioData() ? buffer->LengthSeconds() : 0.0; }

int AudioClip::GetFrameCount() { return LoadAudioData() ? buffer->FrameCount() : 0; }

std::shared_ptr<const PcmBuffer> AudioClip::GetBuffer(float pitch) {
    if (!LoadAudioData()) return nullptr;
    const float clamped = std::clamp(pitch, MIN_PITCH, MAX_PITCH);
    // Pitches are compared as whole steps, not as floats: 1.2504 gives key 1250, the same as 1.25,
    // and the clamped range gives keys 100 to 4000.
    const long key = std::lround(clamped / PITCH_STEP);
    if (key == std::lround(1.0f / PITCH_STEP)) return buffer;
    ++useCounter;
    for (PitchedBuffer& entry : pitched)
        if (entry.key == key) {
            entry.lastUse = useCounter;
            return entry.buffer;
        }
    // One second of stereo takes 176400 bytes, so 11 versions fit in 2 MB. Ten seconds would allow
    // only 1, raised to 8, and a tenth of a second 118, cut to 64. The minimum of 1 avoids
    // dividing by zero for an empty clip.
    const size_t versionBytes = std::max<size_t>(1, buffer->Samples().size_bytes());
    const int capacity = static_cast<int>(
        std::clamp<size_t>(PITCH_CACHE_BYTES / versionBytes, PITCH_CACHE_SIZE, PITCH_CACHE_MAX_SIZE));
    if (static_cast<int>(pitched.size()) >= capacity) {
        // A source still playing a dropped version holds its own reference, so nothing is cut off.
        auto oldest = std::min_element(pitched.begin(), pitched.end(),
                                       [](const PitchedBuffer& a, const PitchedBuffer& b) { return a.lastUse < b.lastUse; });
        pitched.erase(oldest);
    }
    // Resampling uses the rounded pitch, so the cached samples don't depend on which caller came
    // first.
    pitched.push_back({key, buffer->Resampled(static_cast<float>(key) * PITCH_STEP), useCounter});
    return pitched.back().buffer;
}

}  // namespace engine
