/*
 * Reads the list of island areas from JSON and checks it entry by entry. Load gives back either a
 * complete list in file order or nothing but an error text. LoadShipped uses it for the game's own
 * file and turns a failure into an empty list.
 */
#include "src/features/idle/IdleConfig.h"

#include <set>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace blockfall {

std::optional<IdleConfig> IdleConfig::Load(const std::filesystem::path& file, std::string& error) {
    using engine::ConfigFile::FieldError;
    const std::optional<nlohmann::json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    IdleConfig config;
    // Values are checked before they are read, because FieldError is the one exception caught
    // here; a type error thrown by nlohmann::json would leave the function.
    try {
        if (!loaded->contains("areaConfigs")) throw FieldError{"areaConfigs", "is missing"};
        const nlohmann::json& list = loaded->at("areaConfigs");
        if (!list.is_array()) throw FieldError{"areaConfigs", "must be a list"};
        std::set<std::string> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string field = "areaConfigs[" + std::to_string(i) + "]";
            const nlohmann::json& entry = list[i];
            if (!entry.is_object() || !entry.contains("id") || !entry.at("id").is_string())
                throw FieldError{field, "must be an object with an \"id\" text"};
            IdleAreaConfig area{entry.at("id").get<std::string>()};
            if (area.id.empty()) throw FieldError{field + ".id", "must not be empty"};
            // insert reports false for an id already seen: in harbour, hill, hill the error names
            // areaConfigs[2].id.
            if (!seen.insert(area.id).second) throw FieldError{field + ".id", "\"" + area.id + "\" is listed twice"};
            config.areaConfigs.push_back(std::move(area));
        }
    } catch (const FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return config;
}

IdleConfig IdleConfig::LoadShipped() {
    std::string error;
    std::optional<IdleConfig> config = Load(engine::Paths::Current().assets / "config" / FILE_NAME, error);
    if (config) return *config;
    engine::Log::Error(error + "; the island has no areas", "IdleConfig");
    return {};
}

}  // namespace blockfall
