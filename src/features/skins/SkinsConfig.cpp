/*
 * Reads the skin catalogue from a JSON file and checks it, falling back to a minimal catalogue in
 * code. Parsing and checking are separate passes: ReadPack verifies types and ranges and throws a
 * FieldError naming the field, while Problems looks at the finished catalogue for duplicates, gaps
 * and unknown looks. Load turns a failure of either pass into an empty result and an error text.
 * LoadShipped logs that text and returns the built-in catalogue, so its caller gets a catalogue
 * either way.
 */
#include "src/features/skins/SkinsConfig.h"

#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"
#include "src/features/skins/SkinLooks.h"
#include "src/features/skins/UnlockableSkin.h"

namespace blockfall {
namespace {

using nlohmann::json;
using engine::ConfigFile::FieldError;

constexpr const char* LOG_TAG = "SkinsConfig";
constexpr int MAX_PRICE = 1000000;  // gems
constexpr size_t MAX_PRICES = 1000;
constexpr float MAX_MENU_ROTATION = 360.0f;  // degrees either way

SkinsConfig::SkinAnimation ReadAnimation(const json& value, const std::string& field) {
    // A value of another type and an unknown name both end in the same error. Names must match
    // AnimationName exactly, including case.
    if (value.is_string()) {
        for (auto animation : {SkinsConfig::SkinAnimation::NONE, SkinsConfig::SkinAnimation::ROTATE,
                               SkinsConfig::SkinAnimation::SWAY})
            if (value.get<std::string>() == SkinsConfig::AnimationName(animation)) return animation;
    }
    throw FieldError{field, "must be one of NONE, ROTATE, SWAY"};
}

// Absent fields keep the defaults of SkinPack, and unknown ones are ignored. Whether the pack is
// complete is left to Problems; the first field of the wrong type or range ends the reading with a
// FieldError, which Load catches.
SkinsConfig::SkinPack ReadPack(const json& entry, const std::string& field) {
    if (!entry.is_object()) throw FieldError{field, "must be an object"};
    SkinsConfig::SkinPack pack;
    auto text = [&](const char* name, std::string& out) {
        if (!entry.contains(name)) return;
        if (!entry.at(name).is_string()) throw FieldError{field + "." + name, "must be text"};
        out = entry.at(name).get<std::string>();
    };
    text("id", pack.id);
    text("legacySaveFile", pack.legacySaveFile);
    if (entry.contains("skins")) {
        const json& skins = entry.at("skins");
        if (!skins.is_array()) throw FieldError{field + ".skins", "must be a list"};
        for (size_t i = 0; i < skins.size(); ++i) {
            const std::string at = field + ".skins[" + std::to_string(i) + "]";
            const json& skin = skins[i];
            if (!skin.is_object() || !skin.contains("id") || !skin.at("id").is_string())
                throw FieldError{at, "must be an object with a text \"id\""};
            // A skin without a "look" gets the empty one, which is in the catalogue and so passes
            // the later check.
            SkinsConfig::Skin out{skin.at("id").get<std::string>(), SkinLooks::NONE};
            if (skin.contains("look")) {
                if (!skin.at("look").is_string()) throw FieldError{at + ".look", "must be text"};
                out.look = skin.at("look").get<std::string>();
            }
            pack.skins.push_back(std::move(out));
        }
    }
    // Prices must lie between 0 and MAX_PRICE, with at most MAX_PRICES of them; the prefix makes
    // errors name the full path, such as "skinPacks[0].prices".
    engine::ConfigFile::ReadListInRange(entry, "prices", pack.prices, 0, MAX_PRICE, MAX_PRICES, field + ".");
    if (entry.contains("menuRotation")) {
        const json& rotation = entry.at("menuRotation");
        if (!rotation.is_array() || rotation.size() != 3)
            throw FieldError{field + ".menuRotation", "must be a list of three numbers"};
        for (size_t i = 0; i < 3; ++i)
            pack.menuRotation[i] = engine::ConfigFile::NumberInRange(
                rotation[i], field + ".menuRotation[" + std::to_string(i) + "]", -MAX_MENU_ROTATION, MAX_MENU_ROTATION);
    }
    if (entry.contains("menuElementAnimation"))
        pack.menuElementAnimation = ReadAnimation(entry.at("menuElementAnimation"), field + ".menuElementAnimation");
    return pack;
}

}  // namespace

// ReadAnimation compares against these names, so changing one also changes what configuration
// files must contain.
const char* SkinsConfig::AnimationName(SkinAnimation animation) {
    switch (animation) {
        case SkinAnimation::NONE: return "NONE";
        case SkinAnimation::ROTATE: return "ROTATE";
        case SkinAnimation::SWAY: return "SWAY";
    }
    return "NONE";
}

// Collects every problem rather than stopping at the first, and works on any SkinsConfig, whether
// it was read from a file or put together in code.
std::vector<std::string> SkinsConfig::Problems() const {
    std::vector<std::string> problems;
    std::set<std::string> packIds;
    bool hasHole = false;
    for (size_t p = 0; p < skinPacks.size(); ++p) {
        const SkinPack& pack = skinPacks[p];
        const std::string field = "skinPacks[" + std::to_string(p) + "]";
        if (pack.id.empty()) problems.push_back(field + ".id: a pack needs an id");
        // insert() reports false in `second` when the id is already in the set, so the first pack
        // passes and each repeat is reported.
        if (!packIds.insert(pack.id).second) problems.push_back(field + ".id: the pack \"" + pack.id + "\" is listed twice");
        hasHole = hasHole || pack.id == HOLE_PACK;
        if (pack.skins.empty()) problems.push_back(field + ".skins: the pack \"" + pack.id + "\" has no skins");
        if (pack.prices.empty()) problems.push_back(field + ".prices: the pack \"" + pack.id + "\" has no prices");
        // Prices from a file have passed the range check in ReadPack; this covers catalogues built
        // in code.
        for (size_t i = 0; i < pack.prices.size(); ++i)
            if (pack.prices[i] < 0) problems.push_back(field + ".prices[" + std::to_string(i) + "]: a price below 0");
        // Started afresh for each pack: two packs may use the same skin id, one pack may not.
        std::set<std::string> skinIds;
        for (size_t i = 0; i < pack.skins.size(); ++i) {
            const Skin& skin = pack.skins[i];
            const std::string at = field + ".skins[" + std::to_string(i) + "]";
            if (skin.id.empty()) problems.push_back(at + ".id: a skin needs an id");
            if (!skinIds.insert(skin.id).second) problems.push_back(at + ".id: the skin \"" + skin.id + "\" is listed twice");
            if (!SkinLooks::Find(skin.look)) problems.push_back(at + ".look: no look is called \"" + skin.look + "\"");
        }
    }
    // The other packs are optional, but the hole's own pack has to exist.
    if (!hasHole) problems.push_back(std::string("skinPacks: there is no \"") + HOLE_PACK + "\" pack");
    return problems;
}

// On failure returns nothing and leaves the reason in `error`; a partly read catalogue is never
// handed out.
std::optional<SkinsConfig> SkinsConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    SkinsConfig config;
    try {
        if (!loaded->contains("skinPacks") || !loaded->at("skinPacks").is_array())
            throw FieldError{"skinPacks", "must be a list of packs"};
        const json& packs = loaded->at("skinPacks");
        for (size_t i = 0; i < packs.size(); ++i)
            config.skinPacks.push_back(ReadPack(packs[i], "skinPacks[" + std::to_string(i) + "]"));
    } catch (const FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    if (const std::vector<std::string> problems = config.Problems(); !problems.empty()) {
        // Only the first problem is reported, so a file with several needs as many rounds of
        // correction.
        error = file.string() + ": " + problems.front();
        return std::nullopt;
    }
    return config;
}

SkinsConfig SkinsConfig::BuiltIn() {
    SkinsConfig config;
    SkinPack hole;
    hole.id = HOLE_PACK;
    // Takes the name from the look list itself, so the entry stays valid if the default look is
    // renamed.
    hole.skins = {{UnlockableSkin::DEFAULT_ID, SkinLooks::All().front().name}};
    hole.prices = {500};
    hole.menuRotation = {-60.0f, 0.0f, 0.0f};
    hole.legacySaveFile = "skins_hole.bin";
    config.skinPacks.push_back(hole);
    return config;
}

SkinsConfig SkinsConfig::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    if (std::optional<SkinsConfig> config = Load(file, error)) return *config;
    // A broken file is logged but does not stop the game: the hole still has its default skin.
    engine::Log::Error(error + "; the skins use the built-in catalogue", LOG_TAG);
    return BuiltIn();
}

}  // namespace blockfall
