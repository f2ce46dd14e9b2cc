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

std::string Describe(const std::filesystem::path& file, const FieldError& error) {
    return file.string() + ": field \"" + error.field + "\": " + error.reason;
}

bool ParseAssignment(std::string_view assignment, std::string& key, nlohmann::json& value, std::string& error) {
    const size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        error = "expected key=value, not '" + std::string(assignment) + "'";
        return false;
    }
    key = std::string(assignment.substr(0, equals));
    const std::string text(assignment.substr(equals + 1));
    value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) value = text;
    return true;
}

}  // namespace engine::ConfigFile
