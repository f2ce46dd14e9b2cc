/*
 * Turns the common screens' JSON file into a CommonUiConfig and answers lookups on it. Load starts
 * from a default object and passes it through the Read functions, which overwrite what the file
 * mentions and throw FieldError at the first bad value. Load alone catches that error for the
 * caller, turns it into text and drops the half-filled object, so a caller gets a fully checked
 * configuration or none. LoadShipped adds the fallback to the defaults. LookOf serves both sides:
 * drawing code asks it for a look, and ReadLooks uses it as the base that an entry modifies.
 */
#include "src/ui/CommonUiConfig.h"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/files/ConfigFile.h"

namespace blockfall {
namespace {

using nlohmann::json;
using BottomButton = StartMenu::BottomButton;
using engine::ConfigFile::FieldError;
using engine::ConfigFile::ReadInRange;

// Level numbers keep growing as levels repeat; a lock far beyond any player's level is a mistake.
constexpr int MAX_LOCK_LEVEL = 1000000;

// Used in both directions, by ButtonFromName and ButtonName. A new button type needs a row here, a
// larger array size, a case in LookOf and a mention in ReadButtonType's message; without them
// ButtonName answers "RATE" and LookOf an empty look.
constexpr std::array<std::pair<BottomButton, const char*>, 6> BUTTON_NAMES{{{BottomButton::RATE, "RATE"},
                                                                           {BottomButton::CHALLENGE, "CHALLENGE"},
                                                                           {BottomButton::SKINS, "SKINS"},
                                                                           {BottomButton::IDLE, "IDLE"},
                                                                           {BottomButton::ROULETTE, "ROULETTE"},
                                                                           {BottomButton::REWARD, "REWARD"}}};

// Icon-font code points of the built-in looks.
constexpr uint32_t ICON_STAR = 0xf005;
constexpr uint32_t ICON_TROPHY = 0xf091;
constexpr uint32_t ICON_PAINT_BRUSH = 0xf1fc;
constexpr uint32_t ICON_TREE = 0xf1bb;
constexpr uint32_t ICON_LIFE_RING = 0xf1cd;
constexpr uint32_t ICON_GIFT = 0xf06b;

// `field` is the full path of the value inside the file and is used only for the error. Names must
// match the table exactly, including case.
BottomButton ReadButtonType(const json& value, const std::string& field) {
    if (!value.is_string()) throw FieldError{field, "must be one of RATE, CHALLENGE, SKINS, IDLE, ROULETTE, REWARD"};
    const std::optional<BottomButton> type = CommonUiConfig::ButtonFromName(value.get<std::string>());
    if (!type) throw FieldError{field, "\"" + value.get<std::string>() + "\" is not a bottom button type"};
    return *type;
}

uint32_t ReadIcon(const json& value, const std::string& field) {
    // Written as hexadecimal text ("f1fc"), the way icon fonts list their code points.
    if (!value.is_string()) throw FieldError{field, "must be a hexadecimal code point such as \"f005\""};
    const std::string text = value.get<std::string>();
    size_t used = 0;
    unsigned long codePoint = 0;
    try {
        // Stops at the first character that is no hexadecimal digit and stores in `used` how many
        // it consumed. For "f1fc" that is 4, the whole text; for "f00g" it is 3 of 4, which the
        // check below rejects.
        codePoint = std::stoul(text, &used, 16);
    } catch (const std::exception&) {
        // Text without any leading digits, or a number too large for the type, throws; codePoint
        // is then still 0 and fails the check below.
        used = 0;
    }
    // 0x10ffff is the highest Unicode code point. The upper bound also catches "-1", which stoul
    // accepts and wraps round to a huge value.
    if (text.empty() || used != text.size() || codePoint == 0 || codePoint > 0x10ffff)
        throw FieldError{field, "\"" + text + "\" is not a hexadecimal code point"};
    return static_cast<uint32_t>(codePoint);
}

void ReadButtons(const json& root, CommonUiConfig& config) {
    if (!root.contains("startMenuBottomButtons")) return;
    const json& list = root.at("startMenuBottomButtons");
    if (!list.is_array()) throw FieldError{"startMenuBottomButtons", "must be a list"};
    // A list in the file replaces the default one instead of adding to it, so an empty list gives
    // a bar without buttons. Order and duplicates are kept as written.
    config.startMenuBottomButtons.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        // Errors name the entry by its zero-based index, so a bad type in the second entry is
        // reported at startMenuBottomButtons[1].type.
        const std::string field = "startMenuBottomButtons[" + std::to_string(i) + "]";
        const json& entry = list[i];
        if (!entry.is_object() || !entry.contains("type"))
            throw FieldError{field, "must be an object with a \"type\""};
        StartMenu::BottomButtonData data;
        data.type = ReadButtonType(entry.at("type"), field + ".type");
        ReadInRange(entry, "lockLevel", data.lockLevel, 0, MAX_LOCK_LEVEL, field + ".");
        config.startMenuBottomButtons.push_back(data);
    }
}

void ReadLooks(const json& root, CommonUiConfig& config) {
    if (!root.contains("bottomButtonLooks")) return;
    const json& looks = root.at("bottomButtonLooks");
    if (!looks.is_object()) throw FieldError{"bottomButtonLooks", "must be an object keyed by button type"};
    for (const auto& [name, entry] : looks.items()) {
        const std::string field = "bottomButtonLooks." + name;
        // The key is wrapped in a json string so that it passes the same name check as a "type"
        // value; an unknown key is therefore an error and is not skipped.
        const BottomButton type = ReadButtonType(json(name), field);
        if (!entry.is_object()) throw FieldError{field, "must be an object with \"label\" and \"icon\""};
        // Starts from the look in use, so an entry may give just one part: {"SKINS": {"label":
        // "Hats"}} changes the label and keeps the built-in paint brush icon.
        CommonUiConfig::ButtonLook look = config.LookOf(type);
        if (entry.contains("label")) {
            if (!entry.at("label").is_string()) throw FieldError{field + ".label", "must be text"};
            look.label = entry.at("label").get<std::string>();
        }
        if (entry.contains("icon")) look.icon = ReadIcon(entry.at("icon"), field + ".icon");
        config.bottomButtonLooks[type] = look;
    }
}

// A number of seconds (or degrees) in [0, max] at `section.field`.
void ReadBounded(const json& section, const std::string& sectionName, const char* field, float& out, float max) {
    if (!section.contains(field)) return;
    const json& value = section.at(field);
    // Both ends are allowed. The type check has to come first, because get<double>() throws json's
    // own exception on text, which Load does not catch.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0 || value.get<double>() > max)
        throw FieldError{sectionName + "." + field, "must be a number from 0 to " + std::to_string(static_cast<int>(max))};
    out = value.get<float>();
}

void ReadText(const json& section, const std::string& sectionName, const char* field, std::string& out) {
    if (!section.contains(field)) return;
    if (!section.at(field).is_string()) throw FieldError{sectionName + "." + field, "must be text"};
    out = section.at(field).get<std::string>();
}

// Null means the section is absent and its defaults stay. The pointer refers into `root`, so it is
// valid only as long as that document.
const json* Section(const json& root, const char* name) {
    if (!root.contains(name)) return nullptr;
    if (!root.at(name).is_object()) throw FieldError{name, "must be an object"};
    return &root.at(name);
}

void ReadFeedback(const json& root, CommonUiConfig& config) {
    constexpr float MAX_SECONDS = 30.0f;
    if (const json* locked = Section(root, "lockedButton")) {
        CommonUiConfig::LockedButtonFeedback& out = config.lockedButton;
        ReadText(*locked, "lockedButton", "message", out.message);
        ReadBounded(*locked, "lockedButton", "messageSeconds", out.messageSeconds, MAX_SECONDS);
        ReadBounded(*locked, "lockedButton", "shakeSeconds", out.shakeSeconds, MAX_SECONDS);
        ReadBounded(*locked, "lockedButton", "shakeDegrees", out.shakeDegrees, 90.0f);
        // This reader is given the bare field name, so the section is put in front here; otherwise
        // the error would say "shakeSwings" without telling where it belongs.
        try {
            engine::ConfigFile::ReadInRange(*locked, "shakeSwings", out.shakeSwings, 0, 20);
        } catch (const FieldError& e) {
            throw FieldError{"lockedButton." + e.field, e.reason};
        }
    }
    if (const json* hint = Section(root, "redBlockHint")) {
        CommonUiConfig::RedBlockHint& out = config.redBlockHint;
        ReadText(*hint, "redBlockHint", "text", out.text);
        ReadBounded(*hint, "redBlockHint", "delaySeconds", out.delaySeconds, MAX_SECONDS);
        ReadBounded(*hint, "redBlockHint", "blockTurnDegreesPerSecond", out.blockTurnDegreesPerSecond, 720.0f);
    }
}

}  // namespace

// Replaces each placeholder, and a message without one comes back unchanged. For level 12 the
// default message has it at position 17 and becomes "Unlocks at level 12"; the search then resumes
// at 19, just after the inserted digits.
std::string CommonUiConfig::LockedMessage(int lockLevel) const {
    static constexpr std::string_view PLACEHOLDER = "{level}";
    std::string text = lockedButton.message;
    for (size_t at = text.find(PLACEHOLDER); at != std::string::npos; at = text.find(PLACEHOLDER, at)) {
        const std::string number = std::to_string(lockLevel);
        text.replace(at, PLACEHOLDER.size(), number);
        at += number.size();
    }
    return text;
}

std::optional<StartMenu::BottomButton> CommonUiConfig::ButtonFromName(const std::string& name) {
    for (const auto& [type, typeName] : BUTTON_NAMES)
        if (name == typeName) return type;
    return std::nullopt;
}

const char* CommonUiConfig::ButtonName(StartMenu::BottomButton type) {
    for (const auto& [candidate, typeName] : BUTTON_NAMES)
        if (candidate == type) return typeName;
    // Reached only by a value that has no row in BUTTON_NAMES; callers always get a valid string,
    // never null.
    return "RATE";
}

// Returned by value, so a caller can change the result without touching the configuration. A
// configured look wins as a whole, which works because ReadLooks has already filled its unset
// parts from the built-in one.
CommonUiConfig::ButtonLook CommonUiConfig::LookOf(StartMenu::BottomButton type) const {
    if (auto it = bottomButtonLooks.find(type); it != bottomButtonLooks.end()) return it->second;
    switch (type) {
        case BottomButton::RATE: return {"Rate", ICON_STAR};
        case BottomButton::CHALLENGE: return {"Challenges", ICON_TROPHY};
        case BottomButton::SKINS: return {"Skins", ICON_PAINT_BRUSH};
        case BottomButton::IDLE: return {"Island", ICON_TREE};
        case BottomButton::ROULETTE: return {"Spin", ICON_LIFE_RING};
        case BottomButton::REWARD: return {"Reward", ICON_GIFT};
    }
    // Reached by a value outside the cases above: an empty label and icon 0.
    return {};
}

std::optional<CommonUiConfig> CommonUiConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const json& root = *loaded;
    CommonUiConfig config;
    try {
        ReadInRange(root, "startMenuMinLevel", config.startMenuMinLevel, 0, MAX_LOCK_LEVEL);
        engine::ConfigFile::Read(root, "hasStartOverlay", config.hasStartOverlay);
        engine::ConfigFile::Read(root, "showRestartButton", config.showRestartButton);
        engine::ConfigFile::Read(root, "showSkipLevelButton", config.showSkipLevelButton);
        ReadButtons(root, config);
        ReadLooks(root, config);
        ReadFeedback(root, config);
    } catch (const FieldError& e) {
        // `config` may be partly overwritten by now; it is local, so none of it reaches the
        // caller.
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return config;
}

CommonUiConfig CommonUiConfig::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    // Load has filled `error` whenever it returns nothing, so the log line below can name the
    // cause.
    if (std::optional<CommonUiConfig> config = Load(file, error)) return *config;
    engine::Log::Error(error + "; the common screens use their defaults", "CommonUi");
    return CommonUiConfig{};
}

}  // namespace blockfall
