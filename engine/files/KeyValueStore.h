#pragma once
// A small persistent key-value store of strings and integers (the platform's settings store).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class KeyValueStore {
public:
    static constexpr const char* FILE_NAME = "preferences.json";

    // Opens the store kept in `file`; a missing file is an empty store, a corrupt one is logged,
    // kept aside as "<file>.corrupt" and replaced by an empty store.
    explicit KeyValueStore(std::filesystem::path file);

    bool HasKey(const std::string& key) const;
    void SetString(const std::string& key, std::string value);
    void SetInt(const std::string& key, int value);
    std::optional<std::string> GetString(const std::string& key) const;  // nullopt unless a string
    std::optional<int> GetInt(const std::string& key) const;             // nullopt unless an integer
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes the store to disk atomically; false (and a logged error) when that fails.
    bool Save();
    const std::filesystem::path& File() const { return file; }

private:
    std::filesystem::path file;
    std::map<std::string, std::variant<std::string, int>> values;
};

}  // namespace engine
