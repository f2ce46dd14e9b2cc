/*
 * Turns the road map's JSON into a RoadMapConfig. Load starts from the built-in defaults and
 * replaces the parts the file names; a bad field throws a FieldError, which Load turns into an
 * error text and an empty result, so a half-read configuration never gets out. LoadShipped falls
 * back to the defaults after logging that text.
 */
#include "src/features/roadmap/RoadMapConfig.h"

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace blockfall {
namespace {

using engine::ConfigFile::FieldError;
using nlohmann::json;

constexpr float MAX_BRIGHTNESS = 10.0f;  // a multiplier of the material's colour

using engine::ConfigFile::ReadColor;

// Only the name is required. A field left out takes the default of WorldInfo and not that of the
// built-in meadow, so a bonus world given by name alone has no decoration, although the default
// bonus world has trees. The field path is built up for error messages, as in "worlds[2].uiColor".
RoadMapConfig::WorldInfo ReadWorld(const json& value, const std::string& field) {
    if (!value.is_object()) throw FieldError{field, "must be an object with a \"name\""};
    RoadMapConfig::WorldInfo world;
    if (!value.contains("name") || !value.at("name").is_string() || value.at("name").get<std::string>().empty())
        throw FieldError{field + ".name", "must be a non-empty text"};
    world.name = value.at("name").get<std::string>();
    if (value.contains("uiColor")) world.uiColor = ReadColor(value.at("uiColor"), field + ".uiColor");
    if (value.contains("backgroundColor"))
        world.backgroundColor = ReadColor(value.at("backgroundColor"), field + ".backgroundColor");
    if (value.contains("skyColor")) world.skyColor = ReadColor(value.at("skyColor"), field + ".skyColor");
    if (value.contains("decoration")) {
        if (!value.at("decoration").is_string()) throw FieldError{field + ".decoration", "must be a decoration name"};
        world.decoration = value.at("decoration").get<std::string>();
    }
    return world;
}

}  // namespace

RoadMapConfig RoadMapConfig::Defaults() {
    RoadMapConfig config;
    WorldInfo meadow;
    meadow.name = "Meadow";
    meadow.decoration = "Tree";
    config.worlds = {meadow};
    config.bonusWorld = config.challengeWorld = config.editorWorld = meadow;
    // With these factors a background channel of 0.8 gives 0.8 on the ground and 0.84 on the
    // walls.
    config.backgroundMaterials = {{"Ground", 1.0f}, {"Wall", 1.05f}};
    return config;
}

std::optional<RoadMapConfig> RoadMapConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const json& root = *loaded;
    // Keys missing from the file keep these values. A list that is present replaces the default
    // list as a whole, which is why each is cleared before it is filled.
    RoadMapConfig config = Defaults();
    try {
        if (root.contains("worlds")) {
            // An empty list is read as it stands: the manager reports it and keeps the scenery as it is.
            const json& list = root.at("worlds");
            if (!list.is_array()) throw FieldError{"worlds", "must be a list of worlds"};
            config.worlds.clear();
            for (size_t i = 0; i < list.size(); ++i)
                config.worlds.push_back(ReadWorld(list[i], "worlds[" + std::to_string(i) + "]"));
        }
        if (root.contains("bonusWorld")) config.bonusWorld = ReadWorld(root.at("bonusWorld"), "bonusWorld");
        if (root.contains("challengeWorld"))
            config.challengeWorld = ReadWorld(root.at("challengeWorld"), "challengeWorld");
        if (root.contains("editorWorld")) config.editorWorld = ReadWorld(root.at("editorWorld"), "editorWorld");
        if (root.contains("backgroundMaterials")) {
            const json& list = root.at("backgroundMaterials");
            if (!list.is_array()) throw FieldError{"backgroundMaterials", "must be a list"};
            config.backgroundMaterials.clear();
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string field = "backgroundMaterials[" + std::to_string(i) + "]";
                const json& entry = list[i];
                if (!entry.is_object() || !entry.contains("material") || !entry.at("material").is_string())
                    throw FieldError{field, "must be an object with a \"material\" name"};
                // Brightness starts at 1.0, which leaves the world's colour as it is. ReadInRange
                // gets this value to fill in, with 0 and MAX_BRIGHTNESS as its limits.
                BackgroundMaterialInfo info{entry.at("material").get<std::string>(), 1.0f};
                engine::ConfigFile::ReadInRange(entry, "brightness", info.brightness, 0.0f, MAX_BRIGHTNESS,
                                                field + ".");
                config.backgroundMaterials.push_back(info);
            }
        }
    } catch (const FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return config;
}

// Gives a usable configuration in either case, so the caller has no error to handle; a failure
// shows only in the log and in the single world.
RoadMapConfig RoadMapConfig::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    if (std::optional<RoadMapConfig> config = Load(file, error)) return *config;
    engine::Log::Error(error + "; the road map has the meadow world alone", "RoadMapManager");
    return Defaults();
}

}  // namespace blockfall
