/*
 * Keeps each saved game as a bytes file with a metadata file beside it, and uses revision numbers
 * to detect commits made from outdated copies. Open returns the revision a later Commit compares
 * with the one on disk; if they differ, the new data goes to a numbered conflict file instead of
 * over the saved game. The next Open ranks all versions by their metadata, moves the winner into
 * the main file and removes the rest. Nothing is cached between calls: the folder is the only
 * state, read afresh each time.
 */
#include "sdk/gamesservice/SavedGameStore.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/files/Files.h"

namespace sdk::gamesservice {
namespace {

constexpr const char* METADATA_SUFFIX = ".meta.json";
// Conflict files are named "<name>.conflict.<number>". IsValidName refuses names containing this
// text, so one saved game's name cannot look like another's conflict file.
constexpr const char* CONFLICT_INFIX = ".conflict.";

// The view borrows the bytes, so it must not outlive the vector it was made from.
std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

SavedGameStore::SavedGameStore(std::filesystem::path cloudFolder) : folder(std::move(cloudFolder) / FOLDER) {}

// Keeps a name inside the folder and unambiguous on disk: both kinds of slash are refused whatever
// the platform, and so is a null character, at which system calls would cut the path short.
bool SavedGameStore::IsValidName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos &&
           name.find(CONFLICT_INFIX) == std::string::npos;
}

std::filesystem::path SavedGameStore::DataPath(const std::string& name) const {
    return folder / name;
}

std::filesystem::path SavedGameStore::MetadataPath(const std::string& name) const {
    return folder / (name + METADATA_SUFFIX);
}

std::optional<SavedGameMetadata> SavedGameStore::ReadMetadata(const std::filesystem::path& file) const {
    const std::optional<std::string> text = engine::ReadFile(file);
    if (!text) return std::nullopt;
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so falls into the next check.
    const nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    if (!root.is_object()) return std::nullopt;
    SavedGameMetadata metadata;
    // Absent fields fall back to zero or empty text, so a partial file still gives usable
    // metadata.
    metadata.totalPlayedTimeMs = root.value("totalPlayedTimeMs", int64_t{0});
    metadata.description = root.value("description", std::string());
    metadata.modifiedUnixMs = root.value("modifiedUnixMs", int64_t{0});
    metadata.revision = root.value("revision", int64_t{0});
    return metadata;
}

bool SavedGameStore::WriteMetadata(const std::filesystem::path& file, const SavedGameMetadata& metadata,
                                   std::string& error) const {
    const nlohmann::json root = {{"totalPlayedTimeMs", metadata.totalPlayedTimeMs},
                                 {"description", metadata.description},
                                 {"modifiedUnixMs", metadata.modifiedUnixMs},
                                 {"revision", metadata.revision}};
    return engine::WriteFileAtomically(file, root.dump(2) + "\n", error);
}

// Finds versions by their bytes files; metadata alone does not make one. Bytes with missing or
// unreadable metadata still count, with zero played time and revision 0, so they lose to any
// version that has played time.
std::vector<SavedGameStore::Version> SavedGameStore::Versions(const std::string& name) const {
    std::vector<Version> versions;
    std::error_code ec;
    if (std::filesystem::exists(DataPath(name), ec))
        versions.push_back({name, ReadMetadata(MetadataPath(name)).value_or(SavedGameMetadata{})});
    const std::string prefix = name + CONFLICT_INFIX;
    std::vector<std::string> conflicts;
    // The error-code form makes a missing folder an empty listing instead of an exception, which
    // is how a first open finds no versions.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with(prefix) && !file.ends_with(METADATA_SUFFIX)) conflicts.push_back(file);
    }
    // Directory order is unspecified, so sorting makes ties between conflicts come out the same
    // each time. The order is textual: number 10 comes before number 2.
    std::sort(conflicts.begin(), conflicts.end());
    for (const std::string& file : conflicts)
        versions.push_back({file, ReadMetadata(folder / (file + METADATA_SUFFIX)).value_or(SavedGameMetadata{})});
    return versions;
}

std::optional<SavedGame> SavedGameStore::Open(const std::string& name, std::string& error) {
    std::vector<Version> versions = Versions(name);
    // Nothing is written for a new saved game. It opens at revision 0, which is also what Commit
    // assumes when there is no metadata.
    if (versions.empty()) return SavedGame{name, {}};
    // Longest played time wins; on a tie the later modification, then the saved game itself.
    const auto best = std::max_element(versions.begin(), versions.end(), [](const Version& a, const Version& b) {
        if (a.metadata.totalPlayedTimeMs != b.metadata.totalPlayedTimeMs)
            return a.metadata.totalPlayedTimeMs < b.metadata.totalPlayedTimeMs;
        return a.metadata.modifiedUnixMs < b.metadata.modifiedUnixMs;
    });
    SavedGameMetadata kept = best->metadata;
    if (best->fileName != name) {
        // A conflicting version won: it becomes the saved game, one revision past both.
        const std::optional<std::string> bytes = engine::ReadFile(folder / best->fileName);
        if (!bytes) {
            error = "cannot read " + (folder / best->fileName).string();
            return std::nullopt;
        }
        // Going past the highest revision makes copies opened earlier outdated, so their commits
        // become conflicts. Example: from revision 3 one device commits 5000 ms as revision 4,
        // another commits 7000 ms as a conflict, also revision 4; the 7000 ms version wins and is
        // stored as revision 5.
        for (const Version& version : versions) kept.revision = std::max(kept.revision, version.metadata.revision);
        ++kept.revision;
        if (!engine::WriteFileAtomically(DataPath(name), *bytes, error) ||
            !WriteMetadata(MetadataPath(name), kept, error))
            return std::nullopt;
    }
    std::error_code ec;
    // The losers go only after the winner is in place, so a failed write above leaves every
    // version for another try. Removal errors are ignored: a leftover simply competes again at the
    // next open.
    for (const Version& version : versions) {
        if (version.fileName == name) continue;
        std::filesystem::remove(folder / version.fileName, ec);
        std::filesystem::remove(folder / (version.fileName + METADATA_SUFFIX), ec);
    }
    return SavedGame{name, kept};
}

// Uses only the name of `game`, not its revision, so it returns later commits too. A missing file
// is an empty result, while an existing file that cannot be read is an error.
std::optional<Bytes> SavedGameStore::Read(const SavedGame& game, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(DataPath(game.name), ec)) return Bytes{};
    const std::optional<std::string> bytes = engine::ReadFile(DataPath(game.name));
    if (!bytes) {
        error = "cannot read " + DataPath(game.name).string();
        return std::nullopt;
    }
    return Bytes(bytes->begin(), bytes->end());
}

std::optional<SavedGame> SavedGameStore::Commit(const SavedGame& game, const SavedGameMetadataUpdate& update,
                                                const Bytes& data, int64_t nowUnixMs, std::string& error) {
    const int64_t current = ReadMetadata(MetadataPath(game.name)).value_or(SavedGameMetadata{}).revision;
    SavedGameMetadata metadata{update.totalPlayedTimeMs, update.description, nowUnixMs, game.metadata.revision + 1};
    std::string file = game.name;
    // Any difference counts, not just a higher number on disk. If the saved game was deleted
    // meanwhile, disk counts as revision 0 and a copy at revision 3 is stored as a conflict.
    if (current != game.metadata.revision) {
        // Someone committed since this copy was opened: keep both, the next open decides.
        int index = 0;
        // Takes the first free number, so earlier unresolved conflicts are not overwritten.
        std::error_code ec;
        while (std::filesystem::exists(folder / (game.name + CONFLICT_INFIX + std::to_string(index)), ec)) ++index;
        file = game.name + CONFLICT_INFIX + std::to_string(index);
    }
    // The bytes first: a crash between the two leaves complete bytes with the older metadata.
    if (!engine::WriteFileAtomically(folder / file, AsText(data), error) ||
        !WriteMetadata(folder / (file + METADATA_SUFFIX), metadata, error))
        return std::nullopt;
    return SavedGame{game.name, metadata};
}

// Works without comparing revisions, so an outdated copy deletes newer commits as well. A saved
// game with no files counts as deleted; a failure stops the loop and leaves the remaining versions
// in place.
bool SavedGameStore::Delete(const SavedGame& game, std::string& error) {
    std::error_code ec;
    for (const Version& version : Versions(game.name)) {
        std::filesystem::remove(folder / version.fileName, ec);
        if (ec) {
            error = "cannot delete " + (folder / version.fileName).string() + ": " + ec.message();
            return false;
        }
        std::filesystem::remove(folder / (version.fileName + METADATA_SUFFIX), ec);
    }
    return true;
}

}  // namespace sdk::gamesservice
