#pragma once
// Reading configuration assets: one JSON object per file, fields read by name, and errors that
// name the file and the field.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

// "a whole number from 1 to 100" for an integer type, "a number from 0 to 1.5" for a floating one.
template <class T>
std::string RangeText(T min, T max) {
    if constexpr (std::is_integral_v<T>) {
        return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    } else {
        std::ostringstream text;
        text << "a number from " << min << " to " << max;
        return text.str();
    }
}

// Whether `value` is a number within [min, max]: for an integer type a whole number it holds, for
// a floating type a finite one.
template <class T>
bool IsInRange(const nlohmann::json& value, T min, T max) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if (!value.is_number()) return false;
    if constexpr (std::is_integral_v<T>) {
        if (!FitsInteger<T>(value)) return false;
        const T read = value.get<T>();
        return read >= min && read <= max;
    } else {
        const double read = value.get<double>();
        return std::isfinite(read) && read >= static_cast<double>(min) && read <= static_cast<double>(max);
    }
}

// The number `value` of the field `field`; throws FieldError naming the range and the value when it
// lies outside [min, max].
template <class T>
T NumberInRange(const nlohmann::json& value, const std::string& field, T min, T max) {
    if (!IsInRange(value, min, max))
        throw FieldError{field, "must be " + RangeText(min, max) + ", not " + value.dump()};
    return value.get<T>();
}

// Reads a number `field` of `object` that must lie within [min, max]; throws FieldError naming
// `at` + `field` (`at` is the path of a nested object, such as "rewards[2].") and the range.
template <class T>
void ReadInRange(const nlohmann::json& object, const char* field, T& out, T min, T max, const std::string& at = {}) {
    if (!object.is_object() || !object.contains(field)) return;
    out = NumberInRange(object.at(field), at + field, min, max);
}

// Reads a list `field` of numbers that must each lie within [min, max], at most `maxCount` of them.
template <class T>
void ReadListInRange(const nlohmann::json& object, const char* field, std::vector<T>& out, T min, T max,
                     size_t maxCount, const std::string& at = {}) {
    if (!object.is_object() || !object.contains(field)) return;
    const nlohmann::json& list = object.at(field);
    if (!list.is_array()) throw FieldError{at + field, "must be a list of numbers"};
    if (list.size() > maxCount)
        throw FieldError{at + field, "holds " + std::to_string(list.size()) + " numbers, at most " +
                                         std::to_string(maxCount) + " are allowed"};
    std::vector<T> read;
    for (size_t i = 0; i < list.size(); ++i)
        read.push_back(NumberInRange(list[i], at + field + "[" + std::to_string(i) + "]", min, max));
    out = std::move(read);
}

// For settings read key by key (LoadSettings): `value` into `out` when within [min, max], else false
// with "field \"<key>\": must be …" in `error`.
template <class T>
bool SetInRange(const std::string& key, const nlohmann::json& value, T& out, T min, T max, std::string& error) {
    if (!IsInRange(value, min, max)) {
        error = "field \"" + key + "\": must be " + RangeText(min, max) + ", not " + value.dump();
        return false;
    }
    out = value.get<T>();
    return true;
}

}  // namespace engine::ConfigFile
