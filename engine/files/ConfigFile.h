#pragma once
// Reading configuration assets: one JSON object per file, fields read by name, and errors that
// name the file and the field.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::ConfigFile {

// A field that is present but unusable; `field` may be a path such as "soundEffects[2].id".
struct FieldError {
    std::string field;
    std::string reason;
};

// The file's top-level JSON object; nullopt with "<file>: cannot be read", "<file>: not valid
// JSON: …" or "<file>: the top level must be an object" in `error`.
std::optional<nlohmann::json> LoadObject(const std::filesystem::path& file, std::string& error);

// "<file>: field \"<field>\": <reason>".
std::string Describe(const std::filesystem::path& file, const FieldError& error);

// Reads `field` into `out` when present; throws FieldError when it has the wrong type.
template <class T>
void Read(const nlohmann::json& root, const char* field, T& out) {
    if (!root.contains(field)) return;
    try {
        out = root.at(field).get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw FieldError{field, e.what()};
    }
}

}  // namespace engine::ConfigFile
