/*
 * Opens SDL's audio output on demand and shares it through a weak pointer, so the holders of the
 * device alone decide how long it stays open. Acquire tries the usual driver first and the silent
 * one second, each through Open, which undoes its own work on failure. An open device hands out
 * mixing channels from a list of flags that must stay as long as SDL_mixer's own channel list.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int INITIAL_CHANNELS = 16;  // mixing channels allocated at open; more are added on demand
constexpr const char* LOG_CONTEXT = "Audio";

// Expires with the last holder, after which the next Acquire opens the output afresh.
std::weak_ptr<AudioDevice> openDevice;
// Read only when Acquire finds no open device, so a change leaves an open one as it is.
bool preferSilentDriver = false;
bool reportedFallback = false;
bool reportedFailure = false;

}  // namespace

void AudioDevice::PreferSilentDriver(bool silent) { preferSilentDriver = silent; }

bool AudioDevice::Open(const char* forcedDriver, std::string& error) {
    // The hint outranks SDL_AUDIODRIVER only while this subsystem starts; the next open asks again.
    if (forcedDriver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, forcedDriver, SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (forcedDriver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!started) {
        error = SDL_GetError();
        return false;
    }
    // No allowed changes: SDL converts to exactly this format, so every buffer is 16-bit stereo.
    if (Mix_OpenAudioDevice(SAMPLE_RATE, AUDIO_S16SYS, CHANNELS, BUFFER_FRAMES, nullptr, 0) != 0) {
        error = Mix_GetError();
        // SDL picks a driver only when the subsystem starts. If it stayed up here, the second
        // attempt could not switch to the silent driver.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

std::shared_ptr<AudioDevice> AudioDevice::Acquire() {
    if (std::shared_ptr<AudioDevice> device = openDevice.lock()) return device;

    Mix_Init(MIX_INIT_OGG);
    std::string error = "the silent driver was asked for";
    // When the silent driver is preferred, the short circuit skips the first Open altogether.
    bool opened = !preferSilentDriver && Open(nullptr, error);
    if (!opened) {
        std::string silentError;
        opened = Open(SILENT_DRIVER, silentError);
        if (!opened) {
            Mix_Quit();
            if (!reportedFailure)
                Log::Error("AUDIO: no audio output, not even the silent driver: " + silentError, LOG_CONTEXT);
            reportedFailure = true;
            return nullptr;
        }
        if (!preferSilentDriver && !reportedFallback)
            Log::Warning("AUDIO: no audio device (" + error + "); sounds play silently", LOG_CONTEXT);
        reportedFallback = true;
    }

    const char* driver = SDL_GetCurrentAudioDriver();
    // SDL may return null for the driver name, which a std::string must not be built from.
    std::shared_ptr<AudioDevice> device(new AudioDevice(driver ? driver : ""));
    Mix_AllocateChannels(INITIAL_CHANNELS);
    device->channelInUse.assign(INITIAL_CHANNELS, false);
    openDevice = device;
    return device;
}

AudioDevice::~AudioDevice() {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    // The mixer's output runs on this subsystem, so it is shut down last.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Takes the lowest free channel. With all 16 in use the list doubles to 32 and the caller gets
// channel 16, the first new one.
int AudioDevice::AllocateChannel() {
    for (size_t channel = 0; channel < channelInUse.size(); ++channel)
        if (!channelInUse[channel]) {
            channelInUse[channel] = true;
            return static_cast<int>(channel);
        }
    const int channel = static_cast<int>(channelInUse.size());
    channelInUse.resize(channelInUse.size() * 2, false);
    Mix_AllocateChannels(static_cast<int>(channelInUse.size()));
    channelInUse[channel] = true;
    return channel;
}

void AudioDevice::ReleaseChannel(int channel) {
    // Also covers -1, the value a source holds when it has no channel.
    if (channel < 0 || channel >= static_cast<int>(channelInUse.size())) return;
    // Halting comes before the flag is cleared, so the next owner never receives a channel that is
    // still sounding.
    Mix_HaltChannel(channel);
    channelInUse[static_cast<size_t>(channel)] = false;
}

}  // namespace engine
