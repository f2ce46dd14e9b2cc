#pragma once
// The SfxManager's own configuration asset (assets/config/SfxManagerConfig.json): the mixer asset
// and the mixer group every sound effect plays into.
//
//   {"mixer": "AudioMixer.json", "mixerGroup": "Sfx"}   (the mixer file sits beside this one)
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioMixer.h"

namespace blockfall {

struct SfxManagerConfig {
    static constexpr const char* FILE_NAME = "SfxManagerConfig.json";

    std::shared_ptr<engine::AudioMixer> mixer;
    std::shared_ptr<engine::AudioMixerGroup> mixerGroup;

    // Reads the config and its mixer; null with `error` naming the file and the field on failure.
    static std::shared_ptr<SfxManagerConfig> Load(const std::filesystem::path& file, std::string& error);
    // Reads assets/config/SfxManagerConfig.json; null and a logged error on failure.
    static std::shared_ptr<SfxManagerConfig> LoadAsset();
};

}  // namespace blockfall
