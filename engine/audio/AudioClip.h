#pragma once
// A sound asset: a WAV or OGG file decoded into the device's format on first use or when preloaded,
// with its pitched versions resampled on demand and kept in a small cache.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/PcmBuffer.h"

namespace engine {

class AudioDevice;

class AudioClip {
public:
    static constexpr float MIN_PITCH = 0.1f;   // slowest playback the sources accept
    static constexpr float MAX_PITCH = 4.0f;   // fastest
    static constexpr float PITCH_STEP = 0.001f;  // pitches closer than this share one resampled buffer
    // Resampled versions kept per clip, least recently used dropped: as many as fit in
    // PITCH_CACHE_BYTES, at least PITCH_CACHE_SIZE and at most PITCH_CACHE_MAX_SIZE. A run of pops at
    // a rising pitch climbs through a few dozen versions and starts again at the bottom, which a
    // cache shorter than the run would drop one by one just before they are wanted again.
    static constexpr int PITCH_CACHE_SIZE = 8;
    static constexpr int PITCH_CACHE_MAX_SIZE = 64;
    static constexpr size_t PITCH_CACHE_BYTES = size_t{2} << 20;

    // A clip read from a file when first needed; the name is the file's stem ("click").
    static std::shared_ptr<AudioClip> FromFile(const std::filesystem::path& file);
    // A clip of samples already in the device's format (AudioDevice::SAMPLE_RATE, CHANNELS).
    static std::shared_ptr<AudioClip> FromBuffer(std::string name, std::shared_ptr<const PcmBuffer> buffer);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& GetName() const { return name; }
    const std::filesystem::path& GetFile() const { return file; }

    // Decodes now (preloading); false, logged once, when the file can't be read.
    bool LoadAudioData();
    bool IsLoaded() const { return buffer != nullptr; }
    // Length in seconds at pitch 1 (decodes first if needed); 0 for a clip that can't be decoded.
    double GetLength();
    int GetFrameCount();
    // The samples to play at `pitch` (clamped to MIN_PITCH..MAX_PITCH); null when undecodable.
    std::shared_ptr<const PcmBuffer> GetBuffer(float pitch = 1.0f);

private:
    AudioClip(std::string name, std::filesystem::path file);

    struct PitchedBuffer {
        long key;
        std::shared_ptr<const PcmBuffer> buffer;
        uint64_t lastUse;
    };

    std::string name;
    std::filesystem::path file;
    std::shared_ptr<AudioDevice> device;  // kept open while decoded data exists
    std::shared_ptr<const PcmBuffer> buffer;
    std::vector<PitchedBuffer> pitched;
    uint64_t useCounter = 0;
    bool loadFailed = false;
};

}  // namespace engine
