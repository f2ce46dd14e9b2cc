/*
 * Loads JSON objects from disk, checks colours, and splits command-line assignments into key and
 * JSON value. File and assignment problems come back through an error string, while a bad colour
 * throws FieldError, which Describe turns into a line naming file and field.
 */
#include "engine/files/ConfigFile.h"

#include "engine/files/Files.h"

namespace engine::ConfigFile {

std::optional<nlohmann::json> LoadObject(const std::filesystem::path& file, std::string& error) {
    const std::optional<std::string> text = engine::ReadFile(file);
    if (!text) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        error = file.string() + ": not valid JSON: " + e.what();
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = file.string() + ": the top level must be an object";
        return std::nullopt;
    }
    return root;
}

Color ReadColor(const nlohmann::json& value, const std::string& field) {
    if (!value.is_array() || (value.size() != 3 && value.size() != 4))
        throw FieldError{field, "must be a colour [r, g, b] or [r, g, b, a] of numbers from 0 to 1"};
    // Starting from all ones leaves alpha at 1 when only three channels are given.
    Color color{1.0f};
    for (size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) throw FieldError{field, "must be a colour of numbers"};
        const float channel = value[i].get<float>();
        // Negating the in-range test also refuses NaN, which fails every comparison.
        if (!(channel >= 0.0f && channel <= 1.0f)) throw FieldError{field, "colour channels lie between 0 and 1"};
        color[static_cast<int>(i)] = channel;
    }
    return color;
}

std::string Describe(const std::filesystem::path& file, const FieldError& error) {
    return file.string() + ": field \"" + error.field + "\": " + error.reason;
}

bool ParseAssignment(std::string_view assignment, std::string& key, nlohmann::json& value, std::string& error) {
    // Splits at the first '=', so the value may contain more: a=b=c gives key a and text b=c.
    const size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        error = "expected key=value, not '" + std::string(assignment) + "'";
        return false;
    }
    key = std::string(assignment.substr(0, equals));
    const std::string text(assignment.substr(equals + 1));
    // With exceptions off, a parse failure yields a discarded value, replaced below by the raw
    // text: 3 becomes a number, closed-early a string, and nothing after '=' an empty string.
    value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) value = text;
    return true;
}

}  // namespace engine::ConfigFile
