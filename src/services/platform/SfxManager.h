#pragma once
// Plays short sound effects by name from a fixed pool of eight audio sources. Features register
// named groups of sounds (SfxConfig); the game's own group is "default". Sounds follow the sound
// preference: at half volume while it is on, silent (volume 0, mixer at -80 dB) while it is off.
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "src/services/platform/PlayingSoundEffect.h"
#include "src/services/platform/SfxConfig.h"
#include "src/services/platform/SfxManagerConfig.h"

namespace engine {
class AudioSource;
}

namespace blockfall {

class SfxManager : public engine::Component {
public:
    static constexpr int SOURCE_COUNT = 8;
    static constexpr float BUSY_SOURCES_UPDATE_INTERVAL = 0.1f;  // seconds of game time between sweeps
    static constexpr float VOLUME_MULTIPLIER = 0.5f;             // master volume while sound is on
    static constexpr const char* SOURCE_OBJECT_NAME = "SFXSource";
    static constexpr const char* VOLUME_PARAMETER = "SfxVolume";
    static constexpr float SOUND_ON_DB = 0.0f;
    static constexpr float SOUND_OFF_DB = -80.0f;

    // Editor values; when left null, Init reads the shipped assets (SfxManagerConfig.json, DefaultSfxConfig.json).
    std::shared_ptr<SfxManagerConfig> coreConfig;
    std::shared_ptr<SfxConfig> defaultSfxConfig;

    ~SfxManager() override;

    // The loading step: creates the sources, registers the default config and preloads every clip.
    void Init();
    bool IsInitialized() const { return initialized; }

    // Registers a config (once; later registrations of the same config are ignored). Its clips are
    // preloaded at once when the manager is already initialised.
    void AddConfig(std::shared_ptr<SfxConfig> config);
    // The sound `id` of the configs named "default", searched in registration order.
    PlayingSoundEffect Play(std::string_view id);
    // The sound `id` of the first registered config named `configId`.
    PlayingSoundEffect Play(std::string_view configId, std::string_view id);
    // Plays a given sound; with extraRandom, a sound of several clips never repeats its last clip.
    PlayingSoundEffect Play(const SoundEffect& sound, bool extraRandom = false);
    // Stops the handle's sound if its source still plays it.
    void Stop(const PlayingSoundEffect& handle);
    // Stops every source and makes all available (every game-scene start).
    void StopAll();

    float MasterVolume() const;  // VOLUME_MULTIPLIER with sound on, 0 with it off
    const std::vector<engine::AudioSource*>& GetSources() const { return sources; }
    const std::vector<engine::AudioSource*>& GetAvailableSources() const { return availableSources; }
    const std::vector<engine::AudioSource*>& GetBusySources() const { return busySources; }
    const std::vector<std::shared_ptr<SfxConfig>>& GetConfigs() const { return sfxConfigs; }
    engine::AudioMixer* GetMixer() const { return coreConfig ? coreConfig->mixer.get() : nullptr; }

protected:
    void Start() override;
    void Update() override;

private:
    engine::AudioSource* TakeSource();
    int ChooseClip(const SoundEffect& sound, bool extraRandom);
    void Preload(const SfxConfig& config);
    void SweepBusySources();
    engine::Routine RunBusySourceSweep();

    std::vector<std::shared_ptr<SfxConfig>> sfxConfigs;
    std::vector<engine::AudioSource*> sources;  // on the child SOURCE_OBJECT_NAME, which lives as long as this
    std::vector<engine::AudioSource*> availableSources;
    std::vector<engine::AudioSource*> busySources;
    std::map<const SoundEffect*, int> lastRandomIndices;
    bool initialized = false;
    bool volumeParameterMissing = false;
};

}  // namespace blockfall
