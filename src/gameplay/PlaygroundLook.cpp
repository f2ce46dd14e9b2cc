/*
 * Reads the look of the ground and the opening from a JSON file laid over the struct's defaults,
 * then copies it into the engine's render objects. The helpers throw a FieldError at the first bad
 * value, and Load turns that into error text and an empty result. LoadShipped logs that text and
 * falls back to the defaults, so its caller gets a usable look either way.
 */
#include "src/gameplay/PlaygroundLook.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"
#include "engine/render/Ground.h"

namespace blockfall {
namespace {

using engine::ConfigFile::FieldError;
using nlohmann::json;

// A missing section gives nullptr, and the caller then keeps that section's defaults. The pointer
// refers into root, so root must outlive it.
const json* Section(const json& root, const char* name) {
    if (!root.contains(name)) return nullptr;
    if (!root.at(name).is_object()) throw FieldError{name, "must be an object"};
    return &root.at(name);
}

void ReadNumber(const json& section, const std::string& sectionName, const char* field, float& out, float max) {
    if (!section.contains(field)) return;
    const json& value = section.at(field);
    // The type test has to come first: get<double>() on a string throws the JSON library's own
    // exception, which Load does not catch. Both ends of the range pass, so with a max of 1 the
    // value 1.0 is accepted and 1.2 is rejected.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0 || value.get<double>() > max)
        throw FieldError{sectionName + "." + field, "must be a number from 0 to " + std::to_string(max)};
    out = value.get<float>();
}

void ReadColour(const json& section, const std::string& sectionName, const char* field, engine::Color& out) {
    if (section.contains(field)) out = engine::ConfigFile::ReadColor(section.at(field), sectionName + "." + field);
}

}  // namespace

// Only the fields named here are written; whatever else the opening holds stays as it was.
void PlaygroundLook::ApplyTo(engine::GroundOpening& opening) const {
    opening.wallColor = openingEdgeColor;
    opening.bottomColor = openingCenterColor;
    opening.glowWidth = openingGlowWidth;
    opening.depthShade = openingDepthShade;
    opening.rimWidth = rimWidth;
    opening.rimColor = rimColor;
    opening.lipColor = lipColor;
    opening.lipWidth = lipWidth;
}

void PlaygroundLook::ApplyTo(engine::Ground& ground) const {
    ground.tileSize = groundTileSize;
    ground.tileContrast = groundTileContrast;
    ground.vignetteStrength = groundVignette;
}

std::optional<PlaygroundLook> PlaygroundLook::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    // Starts from the defaults, so a file holding just a tileSize of 3 under "ground" changes that
    // one value and leaves the rest.
    PlaygroundLook look;
    try {
        if (const json* opening = Section(*loaded, "opening")) {
            ReadColour(*opening, "opening", "edgeColor", look.openingEdgeColor);
            ReadColour(*opening, "opening", "centerColor", look.openingCenterColor);
            ReadNumber(*opening, "opening", "glowWidth", look.openingGlowWidth, 1.0f);
            ReadNumber(*opening, "opening", "depthShade", look.openingDepthShade, 1.0f);
            ReadNumber(*opening, "opening", "rimWidth", look.rimWidth, 5.0f);
            ReadColour(*opening, "opening", "rimColor", look.rimColor);
            ReadColour(*opening, "opening", "lipColor", look.lipColor);
            ReadNumber(*opening, "opening", "lipWidth", look.lipWidth, 1.0f);
        }
        if (const json* ground = Section(*loaded, "ground")) {
            ReadNumber(*ground, "ground", "tileSize", look.groundTileSize, 100.0f);
            ReadNumber(*ground, "ground", "tileContrast", look.groundTileContrast, 1.0f);
            ReadNumber(*ground, "ground", "vignetteStrength", look.groundVignette, 1.0f);
        }
    } catch (const FieldError& e) {
        // The first bad field ends the reading. The partly filled look is dropped, so a caller
        // never gets a mix of file values and defaults from a faulty file.
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return look;
}

PlaygroundLook PlaygroundLook::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    if (std::optional<PlaygroundLook> look = Load(file, error)) return *look;
    engine::Log::Error(error + "; the playground keeps its built-in look", "PlaygroundLook");
    return PlaygroundLook{};
}

}  // namespace blockfall
