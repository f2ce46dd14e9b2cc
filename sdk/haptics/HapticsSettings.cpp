/*
 * Loads the pretended phone's properties from a JSON object, starting from the defaults and
 * replacing only the fields present. The first bad field ends the load with a message, so a caller
 * gets complete settings or none.
 */
#include "sdk/haptics/HapticsSettings.h"

#include <nlohmann/json.hpp>

#include "engine/files/ConfigFile.h"

namespace sdk {

namespace {
constexpr int MAX_PLATFORM_VERSION = 1000;  // of the phone system's API levels
}  // namespace

std::optional<HapticsSettings> HapticsSettings::Load(const std::filesystem::path& file, std::string& error) {
    using nlohmann::json;
    const std::optional<nlohmann::json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const nlohmann::json& root = *loaded;
    HapticsSettings settings;
    // ReadInRange reports a bad number by throwing; it is caught here so that callers see only
    // nullopt and `error`.
    try {
        engine::ConfigFile::ReadInRange(root, "platformVersion", settings.platformVersion, 0, MAX_PLATFORM_VERSION);
    } catch (const engine::ConfigFile::FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    for (auto [field, target] : {std::pair{"hasVibrator", &settings.hasVibrator},
                                 std::pair{"amplitudeControl", &settings.amplitudeControl},
                                 std::pair{"rumbleController", &settings.rumbleController}}) {
        if (!root.contains(field)) continue;
        // Checked before the assignment below, because converting a non-boolean JSON value to bool
        // would throw.
        if (!root[field].is_boolean()) {
            error = file.string() + ": field \"" + field + "\": must be true or false";
            return std::nullopt;
        }
        *target = root[field];
    }
    return settings;
}

}  // namespace sdk
