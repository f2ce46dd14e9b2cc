/*
 * Plays sounds through a fixed pool of audio sources and keeps them in step with the sound
 * preference. Start gets Init run, either from the loading queue or at once, and until then Play
 * only warns and returns an empty handle. After Init each source is in exactly one of two lists,
 * available or busy: TakeSource moves it to busy, and a repeating sweep or StopAll moves it back.
 * The Play overloads taking ids only find the sound; the one taking a SoundEffect does the
 * playing. Update separately drives the mixer's volume parameter, which reaches sounds already
 * running.
 */
#include "src/services/platform/SfxManager.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/Preferences.h"

namespace blockfall {
namespace {

constexpr const char* LOG_CONTEXT = "SfxManager";

// With no Preferences object, sound counts as on.
bool IsSoundOn() { return !Preferences::instance || Preferences::instance->sound; }

}  // namespace

SfxManager::~SfxManager() = default;

void SfxManager::Start() {
    // The queued step holds a handle instead of this, so if the component is gone by the time the
    // queue runs it, the step does nothing.
    engine::Handle<SfxManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (SfxManager* manager = self.Get()) manager->Init();
        }, "SfxManager");
    else
        Init();
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Core::Init>(this, [this] { StopAll(); });
}

void SfxManager::Init() {
    // A second run would add another set of sources and start a second sweep.
    if (initialized) return;
    // A config assigned before Init is kept; the asset is read only when the field is null.
    if (!coreConfig) coreConfig = SfxManagerConfig::LoadAsset();
    if (!defaultSfxConfig) defaultSfxConfig = SfxConfig::LoadAsset(SfxConfig::DEFAULT_ASSET);

    engine::SceneObject& holder = GetWorld().CreateObject(SOURCE_OBJECT_NAME, &GetSceneObject());
    for (int i = 0; i < SOURCE_COUNT; ++i) {
        engine::AudioSource* source = holder.AddComponent<engine::AudioSource>();
        if (coreConfig) source->SetOutputGroup(coreConfig->mixerGroup);
        sources.push_back(source);
    }
    availableSources = sources;
    initialized = true;
    StartRoutine(RunBusySourceSweep());

    // The default config is registered now, behind any that features added before Init, so an
    // earlier config also named "default" is searched first. Those earlier ones were not preloaded
    // by AddConfig, which the loop below makes up for.
    if (defaultSfxConfig) AddConfig(defaultSfxConfig);
    for (const auto& config : sfxConfigs) Preload(*config);
}

void SfxManager::AddConfig(std::shared_ptr<SfxConfig> config) {
    if (!config) {
        engine::Log::Warning("SfxManager: AddConfig was given no config", LOG_CONTEXT);
        return;
    }
    // This compares pointers, so two configs loaded separately from the same file both get
    // registered.
    if (std::find(sfxConfigs.begin(), sfxConfigs.end(), config) != sfxConfigs.end()) return;
    sfxConfigs.push_back(config);
    if (initialized) Preload(*config);
}

void SfxManager::Preload(const SfxConfig& config) {
    for (const SoundEffect& sound : config.soundEffects)
        for (const SoundEffect::Clip& clip : sound.clips)
            if (clip.audioClip) clip.audioClip->LoadAudioData();
}

PlayingSoundEffect SfxManager::Play(std::string_view id) {
    // A config named "default" that lacks the sound does not end the search; the next one of that
    // name is tried, unlike in the overload with a config id.
    for (const auto& config : sfxConfigs)
        if (config->id == SfxConfig::DEFAULT_ID)
            if (const SoundEffect* sound = config->Get(id)) return Play(*sound);
    engine::Log::Warning("SfxManager: no sound \"" + std::string(id) + "\" in the default configs", LOG_CONTEXT);
    return {};
}

PlayingSoundEffect SfxManager::Play(std::string_view configId, std::string_view id) {
    for (const auto& config : sfxConfigs) {
        if (config->id != configId) continue;
        if (const SoundEffect* sound = config->Get(id)) return Play(*sound);
        break;  // only the first config of that name is searched
    }
    engine::Log::Warning("SfxManager: no sound \"" + std::string(id) + "\" in config \"" + std::string(configId) + "\"",
                         LOG_CONTEXT);
    return {};
}

// Both checks come before a source is taken, so a refused sound never cuts off one that is
// playing. The clip check also keeps ChooseClip from drawing out of zero clips.
PlayingSoundEffect SfxManager::Play(const SoundEffect& sound, bool extraRandom) {
    if (!initialized) {
        engine::Log::Warning("SfxManager: \"" + sound.id + "\" played before the manager was initialised", LOG_CONTEXT);
        return {};
    }
    if (sound.clips.empty()) {
        engine::Log::Warning("SfxManager: sound \"" + sound.id + "\" has no clips", LOG_CONTEXT);
        return {};
    }
    const SoundEffect::Clip& clip = sound.clips[static_cast<size_t>(ChooseClip(sound, extraRandom))];
    engine::AudioSource* source = TakeSource();
    if (!source) return {};
    // The source may be one taken over while still playing, and its pitch and loop flag may be
    // left from its last use, so all three are reset before the new clip goes in.
    if (source->IsPlaying()) source->Stop();
    source->SetPitch(1.0f);
    source->SetLoop(false);
    // With sound on, a sound at 1 and a clip at 0.8 give 0.5 * 1 * 0.8 = 0.4. With sound off the
    // product is 0, but the source still plays and is busy for the clip's length.
    const float volume = MasterVolume() * sound.volume * clip.volume;
    source->SetVolume(volume);
    source->SetClip(clip.audioClip);
    source->Play();
    return PlayingSoundEffect(sound.id, clip.audioClip, *source, volume);
}

// Draws again until the index differs from the last one: with 3 clips and a last index of 1, draws
// of 1, 1, 2 return 2. A single clip must leave early, or the loop would never end. Only
// extraRandom plays are remembered, and the memory is keyed by the sound's address, so a copy of
// the sound has its own.
int SfxManager::ChooseClip(const SoundEffect& sound, bool extraRandom) {
    const int count = static_cast<int>(sound.clips.size());
    int index = KRandom::Index(count);
    if (!extraRandom || count < 2) return index;
    auto last = lastRandomIndices.find(&sound);
    if (last != lastRandomIndices.end())
        while (index == last->second) index = KRandom::Index(count);
    lastRandomIndices[&sound] = index;
    return index;
}

// Both lists are queues: free sources are taken from the front, and a source taken goes to the
// back of busySources, which therefore runs from the longest held to the newest. When none is
// free, the search from the front takes over the oldest candidate.
engine::AudioSource* SfxManager::TakeSource() {
    if (!availableSources.empty()) {
        engine::AudioSource* source = availableSources.front();
        availableSources.erase(availableSources.begin());
        busySources.push_back(source);
        return source;
    }
    if (busySources.empty()) return nullptr;
    // A finished or one-shot sound gives way before a loop does: a looping theme is cut only
    // when every source loops.
    auto found = std::find_if(busySources.begin(), busySources.end(),
                              [](const engine::AudioSource* s) { return !s->IsPlaying() || !s->IsLooping(); });
    if (found == busySources.end()) found = busySources.begin();
    engine::AudioSource* source = *found;
    busySources.erase(found);
    busySources.push_back(source);
    return source;
}

// The source stays in busySources after this; the next sweep makes it available again.
void SfxManager::Stop(const PlayingSoundEffect& handle) {
    if (engine::AudioSource* source = handle.Current(); source && source->IsPlaying()) source->Stop();
}

void SfxManager::StopAll() {
    for (engine::AudioSource* source : sources) source->Stop();
    // Copying the full list restores the creation order and, with busySources cleared, keeps each
    // source in one list only.
    availableSources = sources;
    busySources.clear();
}

float SfxManager::MasterVolume() const { return IsSoundOn() ? VOLUME_MULTIPLIER : 0.0f; }

// A source that has stopped waits here for up to one sweep interval. erase returns the next
// element, so the iterator advances by hand only when a source is kept.
void SfxManager::SweepBusySources() {
    for (auto it = busySources.begin(); it != busySources.end();) {
        if ((*it)->IsPlaying()) {
            ++it;
            continue;
        }
        availableSources.push_back(*it);
        it = busySources.erase(it);
    }
}

engine::Routine SfxManager::RunBusySourceSweep() {
    while (true) {
        co_await engine::WaitSeconds{BUSY_SOURCES_UPDATE_INTERVAL};
        SweepBusySources();
    }
}

void SfxManager::Update() {
    engine::AudioMixer* mixer = GetMixer();
    if (!mixer || volumeParameterMissing) return;
    // GetFloat serves as a test that the parameter exists. Once it is missing the flag ends all
    // further tries, so the error is logged once and not on every update.
    if (!mixer->GetFloat(VOLUME_PARAMETER)) {
        engine::Log::Error(std::string("SfxManager: the mixer exposes no \"") + VOLUME_PARAMETER + "\"", LOG_CONTEXT);
        volumeParameterMissing = true;
        return;
    }
    mixer->SetFloat(VOLUME_PARAMETER, IsSoundOn() ? SOUND_ON_DB : SOUND_OFF_DB);
}

}  // namespace blockfall
