/*
 * Builds an SfxConfig from a JSON file and finds sounds in it by id. Load walks from the root to
 * each sound and then to each clip, passing down the path of the field being read. ReadId and
 * ReadSound throw a FieldError with that path at the first bad value, and Load turns it into the
 * error text, so one bad clip rejects the whole config. LoadAsset wraps Load for callers that want
 * the error logged instead of returned.
 */
#include "src/services/platform/SfxConfig.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/files/ConfigFile.h"

namespace blockfall {
namespace {

using nlohmann::json;

using engine::ConfigFile::FieldError;

constexpr float MAX_VOLUME = 10.0f;         // a gain on the clip
constexpr float MAX_PROBABILITY = 1000000.0f;  // a draw weight among a sound's clips

// A number outside 0 to max is ReadInRange's to deal with; the value starts as the fallback so
// that an optional key has a result.
float ReadNumber(const json& entry, const char* key, const std::string& field, float fallback, float max) {
    float value = fallback;
    engine::ConfigFile::ReadInRange(entry, key, value, 0.0f, max, field + ".");
    return value;
}

std::string ReadId(const json& entry, const std::string& field) {
    // The order of the tests matters: operator[] on a const json needs an existing key, so
    // contains must come first, and is_object before it covers entries that are plain values.
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || entry["id"].get<std::string>().empty())
        throw FieldError{field + ".id", "must be a non-empty string"};
    return entry["id"];
}

SoundEffect ReadSound(const json& entry, const std::string& field, const std::filesystem::path& assetsFolder) {
    SoundEffect sound;
    sound.id = ReadId(entry, field);
    sound.volume = ReadNumber(entry, "volume", field, 1.0f, MAX_VOLUME);
    // ReadId has already refused an entry that is not an object, so only the key and its type need
    // checking here.
    if (!entry.contains("clips") || !entry["clips"].is_array() || entry["clips"].empty())
        throw FieldError{field + ".clips", "must list at least one clip"};
    for (size_t index = 0; index < entry["clips"].size(); ++index) {
        const json& clipEntry = entry["clips"][index];
        // The third clip of the first sound is reported as "soundEffects[0].clips[2]".
        const std::string clipField = field + ".clips[" + std::to_string(index) + "]";
        if (!clipEntry.is_object() || !clipEntry.contains("audioClip") || !clipEntry["audioClip"].is_string())
            throw FieldError{clipField + ".audioClip", "must name a sound file"};
        const std::filesystem::path file = assetsFolder / clipEntry["audioClip"].get<std::string>();
        // Testing for the file before loading it lets the error name both the field and the full
        // path.
        if (!std::filesystem::is_regular_file(file)) throw FieldError{clipField + ".audioClip", file.string() + " does not exist"};
        SoundEffect::Clip clip;
        clip.audioClip = engine::AudioClip::FromFile(file);
        clip.volume = ReadNumber(clipEntry, "volume", clipField, 1.0f, MAX_VOLUME);
        clip.probability = ReadNumber(clipEntry, "probability", clipField, 1.0f, MAX_PROBABILITY);
        sound.clips.push_back(std::move(clip));
    }
    return sound;
}

}  // namespace

// The returned pointer points into soundEffects, so it is good only while this config lives and
// the vector is not changed.
const SoundEffect* SfxConfig::Get(std::string_view soundId) const {
    for (const SoundEffect& sound : soundEffects)
        if (sound.id == soundId) return &sound;
    return nullptr;
}

std::shared_ptr<SfxConfig> SfxConfig::Load(const std::filesystem::path& file, const std::filesystem::path& assetsFolder,
                                           std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return nullptr;
    const json& root = *loaded;
    auto config = std::make_shared<SfxConfig>();
    try {
        config->id = ReadId(root, "");
        if (!root.contains("soundEffects") || !root["soundEffects"].is_array())
            throw FieldError{"soundEffects", "must be an array"};
        for (size_t index = 0; index < root["soundEffects"].size(); ++index)
            config->soundEffects.push_back(
                ReadSound(root["soundEffects"][index], "soundEffects[" + std::to_string(index) + "]", assetsFolder));
    } catch (const FieldError& e) {
        // ReadId is given an empty path for the root, so its error field is ".id"; the leading dot
        // is cut to give "id", while deeper paths start with a name and pass unchanged.
        error = engine::ConfigFile::Describe(file, {e.field.starts_with('.') ? e.field.substr(1) : e.field, e.reason});
        return nullptr;
    }
    return config;
}

std::shared_ptr<SfxConfig> SfxConfig::LoadAsset(const std::string& fileName) {
    // The same folder is the base for the config and for its clips: "sounds/click.wav" is looked
    // up directly under assets, not under assets/config.
    const std::filesystem::path assets = engine::Paths::Current().assets;
    std::string error;
    std::shared_ptr<SfxConfig> config = Load(assets / "config" / fileName, assets, error);
    if (!config) engine::Log::Error("SfxConfig: " + error, "SfxManager");
    return config;
}

}  // namespace blockfall
