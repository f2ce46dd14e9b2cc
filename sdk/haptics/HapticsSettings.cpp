#include "sdk/haptics/HapticsSettings.h"

#include <nlohmann/json.hpp>

#include "engine/files/ConfigFile.h"

namespace sdk {

std::optional<HapticsSettings> HapticsSettings::Load(const std::filesystem::path& file, std::string& error) {
    using nlohmann::json;
    const std::optional<nlohmann::json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const nlohmann::json& root = *loaded;
    HapticsSettings settings;
    if (root.contains("platformVersion")) {
        if (!root["platformVersion"].is_number_integer()) {
            error = file.string() + ": field \"platformVersion\": must be an integer";
            return std::nullopt;
        }
        settings.platformVersion = root["platformVersion"];
    }
    for (auto [field, target] : {std::pair{"hasVibrator", &settings.hasVibrator},
                                 std::pair{"amplitudeControl", &settings.amplitudeControl},
                                 std::pair{"rumbleController", &settings.rumbleController}}) {
        if (!root.contains(field)) continue;
        if (!root[field].is_boolean()) {
            error = file.string() + ": field \"" + field + "\": must be true or false";
            return std::nullopt;
        }
        *target = root[field];
    }
    return settings;
}

}  // namespace sdk
