#pragma once
// A named group of sound effects (a configuration asset, JSON in assets/config) that a feature
// registers with the SfxManager; sounds are then played by id.
//
//   {"id": "default", "soundEffects": [
//       {"id": "click", "volume": 1, "clips": [{"audioClip": "sounds/click.wav", "volume": 1, "probability": 1}]}]}
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AudioClip;
}

namespace blockfall {

struct SoundEffect {
    struct Clip {
        std::shared_ptr<engine::AudioClip> audioClip;
        float volume = 1.0f;
        float probability = 1.0f;  // kept from the asset; the choice among clips is uniform
    };

    std::string id;
    float volume = 1.0f;
    std::vector<Clip> clips;
};

class SfxConfig {
public:
    static constexpr const char* DEFAULT_ID = "default";
    static constexpr const char* DEFAULT_ASSET = "DefaultSfxConfig.json";      // the game's own sounds
    static constexpr const char* CHEST_ROOM_ASSET = "ChestRoomSfxConfig.json"; // the chest room's
    static constexpr const char* IDLE_ASSET = "IdleSfxConfig.json";            // the idle island's

    std::string id;
    std::vector<SoundEffect> soundEffects;

    // The first sound with this id, or null.
    const SoundEffect* Get(std::string_view soundId) const;

    // Reads a config whose clip paths are relative to `assetsFolder`; null with `error` naming the
    // file and the field on a bad file or a missing clip file.
    static std::shared_ptr<SfxConfig> Load(const std::filesystem::path& file, const std::filesystem::path& assetsFolder,
                                           std::string& error);
    // Reads assets/config/<fileName> of the current assets folder; null and a logged error on failure.
    static std::shared_ptr<SfxConfig> LoadAsset(const std::string& fileName);
};

}  // namespace blockfall
