#pragma once
// The process's audio output: SDL_mixer opened on the real device, or on SDL's silent "dummy"
// driver when there is none (CI, servers). Shared by every world and clip; it opens on the first
// Acquire and closes when the last holder lets go.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioDevice {
public:
    static constexpr int SAMPLE_RATE = 44100;  // frames per second every clip is converted to
    static constexpr int CHANNELS = 2;         // interleaved stereo, signed 16-bit samples
    static constexpr int BUFFER_FRAMES = 1024; // device buffer: about 23 ms of latency
    static constexpr const char* SILENT_DRIVER = "dummy";

    // The open device, opening it if no one holds it; null (logged once) when even the silent driver fails.
    static std::shared_ptr<AudioDevice> Acquire();
    // Skips the real device from the next open on (headless runs, tests); false restores the default.
    static void PreferSilentDriver(bool silent);

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    const std::string& DriverName() const { return driverName; }
    bool IsSilent() const { return driverName == SILENT_DRIVER; }

    // A mixing channel of its own for one source; released channels are handed out again.
    int AllocateChannel();
    void ReleaseChannel(int channel);

private:
    explicit AudioDevice(std::string driverName) : driverName(std::move(driverName)) {}
    static bool Open(const char* forcedDriver, std::string& error);

    std::string driverName;
    std::vector<bool> channelInUse;
};

}  // namespace engine
