#pragma once
// The games service's "cloud": saved games kept as files in a folder outside the data folder, so
// several data folders (several devices) can share one account's saved games. Each saved game is
// its bytes in "SavedGames/<name>" and its metadata in "SavedGames/<name>.meta.json"; a commit made
// from a copy that someone else committed over since it was opened is kept beside them as a
// conflicting version, resolved at the next open. Every write replaces its file atomically.
// Plain blocking file work: the service runs it on its own thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sdk::gamesservice {

using Bytes = std::vector<unsigned char>;

struct SavedGameMetadata {
    int64_t totalPlayedTimeMs = 0;
    std::string description;
    int64_t modifiedUnixMs = 0;  // wall clock of the last commit
    int64_t revision = 0;        // counts commits; 0 for a saved game never committed
};

// An opened saved game: what a commit is based on.
struct SavedGame {
    std::string name;
    SavedGameMetadata metadata;
    bool IsValid() const { return !name.empty(); }
};

struct SavedGameMetadataUpdate {
    int64_t totalPlayedTimeMs = 0;
    std::string description;
};

class SavedGameStore {
public:
    static constexpr const char* FOLDER = "SavedGames";

    explicit SavedGameStore(std::filesystem::path cloudFolder);

    // A name is one plain file name: not empty, no folders, no "." or "..".
    static bool IsValidName(const std::string& name);
    // Opens `name`, first resolving conflicting versions by keeping the one with the longest total
    // played time (the most recently modified on a tie). A saved game that does not exist yet opens
    // empty. nullopt with `error` when the folder cannot be used.
    std::optional<SavedGame> Open(const std::string& name, std::string& error);
    // The bytes of the opened saved game as they are now (empty for a new one).
    std::optional<Bytes> Read(const SavedGame& game, std::string& error);
    // Writes the bytes and metadata. When someone committed since `game` was opened, the commit is
    // kept as a conflicting version instead (resolved at the next open). Returns the saved game as
    // committed.
    std::optional<SavedGame> Commit(const SavedGame& game, const SavedGameMetadataUpdate& update, const Bytes& data,
                                    int64_t nowUnixMs, std::string& error);
    // Removes the saved game and every conflicting version of it.
    bool Delete(const SavedGame& game, std::string& error);

    std::filesystem::path DataPath(const std::string& name) const;
    std::filesystem::path MetadataPath(const std::string& name) const;

private:
    struct Version {
        std::string fileName;  // of its bytes, in the folder
        SavedGameMetadata metadata;
    };
    std::vector<Version> Versions(const std::string& name) const;  // the saved game first, then conflicts
    std::optional<SavedGameMetadata> ReadMetadata(const std::filesystem::path& file) const;
    bool WriteMetadata(const std::filesystem::path& file, const SavedGameMetadata& metadata, std::string& error) const;

    std::filesystem::path folder;
};

}  // namespace sdk::gamesservice
