/*
 * Reads which mixer and mixer group the sound effects use and loads that mixer. Load returns a
 * config only when both fields, the mixer file and the group are all good, so a caller with a
 * non-null result has both pointers set. LoadAsset does the same for the fixed asset and logs the
 * error.
 */
#include "src/services/platform/SfxManagerConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace blockfall {

std::shared_ptr<SfxManagerConfig> SfxManagerConfig::Load(const std::filesystem::path& file, std::string& error) {
    using nlohmann::json;
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return nullptr;
    const json& root = *loaded;
    // Checking both fields first means the string conversions below cannot throw on a missing or
    // wrongly typed value.
    for (const char* field : {"mixer", "mixerGroup"})
        if (!root.contains(field) || !root[field].is_string()) {
            error = file.string() + ": field \"" + field + "\": must be a string";
            return nullptr;
        }
    std::string mixerError;
    std::optional<engine::AudioMixer> mixer = engine::AudioMixer::Load(file.parent_path() / root["mixer"].get<std::string>(), mixerError);
    if (!mixer) {
        error = file.string() + ": field \"mixer\": " + mixerError;
        return nullptr;
    }
    auto config = std::make_shared<SfxManagerConfig>();
    config->mixer = std::make_shared<engine::AudioMixer>(std::move(*mixer));
    // The group is looked up in the mixer the config now owns, since the local one has been moved
    // from.
    config->mixerGroup = config->mixer->FindGroup(root["mixerGroup"]);
    if (!config->mixerGroup) {
        error = file.string() + ": field \"mixerGroup\": the mixer has no group \"" + root["mixerGroup"].get<std::string>() + "\"";
        return nullptr;
    }
    return config;
}

std::shared_ptr<SfxManagerConfig> SfxManagerConfig::LoadAsset() {
    std::string error;
    std::shared_ptr<SfxManagerConfig> config = Load(engine::Paths::Current().assets / "config" / FILE_NAME, error);
    if (!config) engine::Log::Error("SfxManagerConfig: " + error, "SfxManager");
    return config;
}

}  // namespace blockfall
