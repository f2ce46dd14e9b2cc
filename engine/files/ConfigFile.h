#pragma once
// Reading configuration assets: one JSON object per file, fields read by name, and errors that
// name the file and the field.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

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

// A command line's "key=value" for a settings field: the value reads as JSON (booleans, numbers,
// null, quoted text), and a bare word such as closed-early as text. False with `error` when there
// is no key.
bool ParseAssignment(std::string_view assignment, std::string& key, nlohmann::json& value, std::string& error);

// Settings read from the object in `file`, each field handed to `settings.Set(key, value, error)`;
// the first field it refuses is the error, prefixed with the file.
template <class Settings>
std::optional<Settings> LoadSettings(const std::filesystem::path& file, std::string& error) {
    const std::optional<nlohmann::json> loaded = LoadObject(file, error);
    if (!loaded) return std::nullopt;
    Settings settings;
    for (const auto& [key, value] : loaded->items()) {
        std::string fieldError;
        if (!settings.Set(key, value, fieldError)) {
            error = file.string() + ": " + fieldError;
            return std::nullopt;
        }
    }
    return settings;
}

// Whether `value` is a whole number that `T` holds (a float such as 3.0 counts; 1e300 does not).
template <class T>
bool FitsInteger(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        return v >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
               (v < 0 || static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max()));
    }
    if (!value.is_number_float()) return false;
    const double v = value.get<double>();
    return std::isfinite(v) && v == std::floor(v) && v >= static_cast<double>(std::numeric_limits<T>::min()) &&
           v <= static_cast<double>(std::numeric_limits<T>::max());
}

// Reads `field` into `out` when present; throws FieldError when it has the wrong type, or for an
// integer field, a number the type cannot hold.
template <class T>
void Read(const nlohmann::json& root, const char* field, T& out) {
    if (!root.contains(field)) return;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        const nlohmann::json& value = root.at(field);
        if (value.is_number() && !FitsInteger<T>(value))
            throw FieldError{field, "must be a whole number from " + std::to_string(std::numeric_limits<T>::min()) +
                                        " to " + std::to_string(std::numeric_limits<T>::max()) + ", not " + value.dump()};
    }
    try {
        out = root.at(field).get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw FieldError{field, e.what()};
    }
}

// A colour written [r, g, b] or [r, g, b, a], channels from 0 to 1 (alpha 1 when left out);
// throws FieldError naming `field` otherwise.
Color ReadColor(const nlohmann::json& value, const std::string& field);

// A limit as short text: 0.5, 12, 1e-05.
inline std::string Format(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Reads a number `field` that must lie within [min, max] (a whole number for an integer type);
// throws FieldError naming the range.
template <class T>
void ReadInRange(const nlohmann::json& root, const char* field, T& out, T min, T max) {
    if (!root.contains(field)) return;
    const nlohmann::json& value = root.at(field);
    T read{};
    if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number() || !std::isfinite(value.get<double>()) || (read = value.get<T>()) < min || read > max)
            throw FieldError{field, "must be a number from " + Format(min) + " to " + Format(max) + ", not " + value.dump()};
    } else if (!value.is_number() || !FitsInteger<T>(value) || (read = value.get<T>()) < min || read > max) {
        throw FieldError{field, "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                                    ", not " + value.dump()};
    }
    out = read;
}

}  // namespace engine::ConfigFile
