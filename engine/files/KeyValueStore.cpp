/*
 * Holds string and integer settings in memory and mirrors them to one JSON file. The constructor
 * loads that file once through ReadFile; after that the setters, getters and deletes work on the
 * map alone. Changes reach the disk when Save is called, which rewrites the whole file from the
 * map through WriteFileAtomically.
 */
#include "engine/files/KeyValueStore.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/Files.h"

namespace engine {

KeyValueStore::KeyValueStore(std::filesystem::path path) : file(std::move(path)) {
    std::optional<std::string> text = ReadFile(file);
    if (!text) return;
    try {
        const nlohmann::json root = nlohmann::json::parse(*text);
        if (!root.is_object()) throw std::runtime_error("the top level is not an object");
        for (const auto& [key, value] : root.items()) {
            // Other kinds of value, such as true, 1.5 or a nested object, are skipped here, so the
            // next Save drops them from the file.
            if (value.is_string())
                values[key] = value.get<std::string>();
            else if (value.is_number_integer())
                values[key] = value.get<int>();
        }
    } catch (const std::exception& e) {
        Log::Error("SETTINGS: [" + file.string() + "] is corrupt (" + e.what() + "); starting from defaults");
        std::error_code ec;
        // Moving the damaged file away keeps the next Save from overwriting it. A failed rename is
        // ignored, and the store still starts empty.
        std::filesystem::rename(file, file.string() + ".corrupt", ec);
        values.clear();
    }
}

bool KeyValueStore::HasKey(const std::string& key) const { return values.contains(key); }

void KeyValueStore::SetString(const std::string& key, std::string value) { values[key] = std::move(value); }

void KeyValueStore::SetInt(const std::string& key, int value) { values[key] = value; }

std::optional<std::string> KeyValueStore::GetString(const std::string& key) const {
    auto it = values.find(key);
    // The stored type has to match: a value set with SetInt gives nullopt here rather than its
    // digits as text.
    if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
    return std::get<std::string>(it->second);
}

std::optional<int> KeyValueStore::GetInt(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end() || !std::holds_alternative<int>(it->second)) return std::nullopt;
    return std::get<int>(it->second);
}

void KeyValueStore::DeleteKey(const std::string& key) { values.erase(key); }

void KeyValueStore::DeleteAll() { values.clear(); }

bool KeyValueStore::Save() {
    nlohmann::json root = nlohmann::json::object();
    for (const auto& entry : values)
        std::visit([&](const auto& v) { root[entry.first] = v; }, entry.second);
    std::string error;
    if (!WriteFileAtomically(file, root.dump(2) + "\n", error)) {
        Log::Error("SETTINGS: failed to save: " + error);
        return false;
    }
    return true;
}

}  // namespace engine
