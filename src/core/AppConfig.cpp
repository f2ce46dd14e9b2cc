/*
 * Reads the app's JSON configuration and refuses it as a whole at the first bad field. Load fills
 * a config that starts from its defaults, leaving colours, the ease curve and the play area to
 * their own readers. Those report a problem by throwing a FieldError that carries the field's
 * path; Load catches it in one place, turns it into the error text and returns nullopt, so a
 * half-filled config does not reach the caller.
 */
#include "src/core/AppConfig.h"

#include "engine/files/ConfigFile.h"

namespace blockfall {
namespace {

using nlohmann::json;

using engine::ConfigFile::FieldError;
using engine::ConfigFile::NumberInRange;
using engine::ConfigFile::Read;
using engine::ConfigFile::ReadInRange;

// An ease runs over the tween's normalised time 0..1; its values may overshoot the target a little
// and its slopes be steep, but nothing near the size that turns a scale or a position into inf or NaN.
constexpr float MAX_EASE_VALUE = 10.0f;
constexpr float MAX_EASE_TANGENT = 1000.0f;  // value per unit of normalised time
constexpr size_t MAX_EASE_KEYS = 64;
constexpr int MAX_LEVEL_INCREMENT = 1000;
constexpr float MAX_PLAY_AREA_ASPECT = 10.0f;  // width / height

// Takes exactly four components from 0 to 1. The index becomes part of the name, so a bad blue
// value in transitionColor is named transitionColor[2].
engine::Color ReadColor(const json& value, const std::string& field) {
    // The size has to be checked first: indexing a constant JSON array past its end is undefined.
    if (!value.is_array() || value.size() != 4) throw FieldError{field, "expected [r, g, b, a]"};
    engine::Color color;
    for (int i = 0; i < 4; ++i)
        color[i] = NumberInRange(value[static_cast<size_t>(i)], field + "[" + std::to_string(i) + "]", 0.0f, 1.0f);
    return color;
}

// Builds the curve from the key frames in the order the file gives them. An empty array passes the
// checks and gives a curve built from no keys.
engine::AnimationCurve ReadCurve(const json& value, const std::string& field) {
    if (!value.is_array()) throw FieldError{field, "expected an array of key frames"};
    // Checked before a frame is read, so an oversized array is refused at once: 64 key frames
    // pass, 65 fail.
    if (value.size() > MAX_EASE_KEYS)
        throw FieldError{field, "holds " + std::to_string(value.size()) + " key frames, at most " +
                                    std::to_string(MAX_EASE_KEYS) + " are allowed"};
    std::vector<engine::Keyframe> keys;
    for (size_t i = 0; i < value.size(); ++i) {
        const json& key = value[i];
        // The prefix ends in a dot so that a field name can follow it; for the second key frame of
        // elasticEase it is "elasticEase[1].".
        const std::string at = field + "[" + std::to_string(i) + "].";
        // Time and value are required here; the tangents are not, and an entry may leave them out.
        if (!key.is_object() || !key.contains("time") || !key.contains("value"))
            throw FieldError{field, "each key frame needs \"time\" and \"value\""};
        engine::Keyframe frame;
        ReadInRange(key, "time", frame.time, 0.0f, 1.0f, at);
        ReadInRange(key, "value", frame.value, -MAX_EASE_VALUE, MAX_EASE_VALUE, at);
        ReadInRange(key, "inTangent", frame.inTangent, -MAX_EASE_TANGENT, MAX_EASE_TANGENT, at);
        ReadInRange(key, "outTangent", frame.outTangent, -MAX_EASE_TANGENT, MAX_EASE_TANGENT, at);
        keys.push_back(frame);
    }
    return engine::AnimationCurve(std::move(keys));
}

// The "playArea" object; its fields name their path in an error ("playArea.wallMargin").
PlayAreaConfig ReadPlayArea(const json& value) {
    if (!value.is_object()) throw FieldError{"playArea", "expected an object"};
    PlayAreaConfig area;
    try {
        using engine::ConfigFile::ReadInRange;
        // A band of the screen's height up to a half: the rest must still show the level.
        ReadInRange(value, "hudTopBand", area.hudTopBand, 0.0f, 0.5f);
        ReadInRange(value, "countersBand", area.countersBand, 0.0f, 0.5f);
        ReadInRange(value, "wallMargin", area.wallMargin, 0.0f, 5.0f);
        ReadInRange(value, "wallSightMargin", area.wallSightMargin, 0.0f, 5.0f);
        ReadInRange(value, "failShakeAmplitude", area.failShakeAmplitude, 0.0f, 5.0f);
        ReadInRange(value, "failShakeSeconds", area.failShakeSeconds, 0.0f, 5.0f);
    } catch (FieldError& e) {
        // The readers above know just the inner name, so the path is completed here. The exception
        // is caught by reference and rethrown with a bare throw, which passes on the same object
        // with its changed field; a copy would lose the prefix.
        e.field = "playArea." + e.field;
        throw;
    }
    return area;
}

}  // namespace

std::optional<AppConfig> AppConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const json& root = *loaded;
    AppConfig config;
    try {
        if (root.contains("targetStore")) {
            const json& store = root.at("targetStore");
            static const std::pair<const char*, Store> NAMES[] = {{"UNDEFINED", Store::UNDEFINED},
                                                                  {"APP_STORE", Store::APP_STORE},
                                                                  {"GOOGLE_PLAY", Store::GOOGLE_PLAY},
                                                                  {"CAFE_BAZAAR", Store::CAFE_BAZAAR},
                                                                  {"MYKET", Store::MYKET}};
            bool known = false;
            // A store may be given by name or by its number in the enum. The type tests come
            // before get, which would otherwise throw the JSON library's own exception. Names
            // match exactly, so "MYKET" is accepted while "myket" leaves known false and is
            // refused below.
            for (const auto& [name, value] : NAMES)
                if ((store.is_string() && store.get<std::string>() == name) ||
                    (store.is_number_integer() && store.get<int>() == static_cast<int>(value))) {
                    config.targetStore = value;
                    known = true;
                }
            if (!known)
                throw FieldError{"targetStore", "expected UNDEFINED, APP_STORE, GOOGLE_PLAY, CAFE_BAZAAR or MYKET"};
        }
        Read(root, "iOSAppId", config.iOSAppId);
        Read(root, "ads", config.ads);
        Read(root, "bannerAds", config.bannerAds);
        Read(root, "crossPromotion", config.crossPromotion);
        ReadInRange(root, "crossPromotionLevelIncrement", config.crossPromotionLevelIncrement, 0, MAX_LEVEL_INCREMENT);
        Read(root, "requireInternetConnection", config.requireInternetConnection);
        Read(root, "connectivityProbeUrls", config.connectivityProbeUrls);
        // The presence test must come first, because looking up a missing key with [] on a
        // constant JSON object is undefined.
        if (root.contains("transitionColor")) config.transitionColor = ReadColor(root["transitionColor"], "transitionColor");
        if (root.contains("signatureColor")) config.signatureColor = ReadColor(root["signatureColor"], "signatureColor");
        // An explicit null counts as an absent field, so a config can name the ease without
        // defining one.
        if (root.contains("elasticEase") && !root["elasticEase"].is_null())
            config.elasticEase = ReadCurve(root["elasticEase"], "elasticEase");
        Read(root, "instagramId", config.instagramId);
        Read(root, "additionalShaderVariantCollections", config.additionalShaderVariantCollections);
        // Kept in the config, but App::IsRecordMode answers false whatever it holds.
        Read(root, "recordMode", config.recordMode);
        Read(root, "debugDraw", config.debugDraw);
        // A width-to-height ratio, or 0 for any shape.
        ReadInRange(root, "maxPlayAreaAspect", config.maxPlayAreaAspect, 0.0f, MAX_PLAY_AREA_ASPECT);
        // A partial object is fine: ReadPlayArea starts from a default PlayAreaConfig. Without the
        // object, the whole default area stays.
        if (root.contains("playArea")) config.playArea = ReadPlayArea(root["playArea"]);
    } catch (const FieldError& e) {
        // This handles FieldError alone. A reader added above must check a value's type before
        // converting it, since an exception from the JSON library would pass through Load to its
        // caller.
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return config;
}

}  // namespace blockfall
