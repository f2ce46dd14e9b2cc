#pragma once
// The folders the game reads and writes, and whole-file reads and atomic writes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Where things live; set once at start-up from the command line, read everywhere.
struct Paths {
    std::filesystem::path persistentData;   // saves, screenshots, caches
    std::filesystem::path config;           // the preferences store
    std::filesystem::path streamingAssets;  // read-only level files
    std::filesystem::path assets;           // configuration, shaders, sounds

    // $XDG_DATA_HOME/blockfall or ~/.local/share/blockfall, and the matching config folder.
    static Paths Defaults(const std::filesystem::path& assetsFolder);
    static const Paths& Current();
    static void SetCurrent(Paths paths);
};

// Reads a whole file; nullopt when it can't be opened.
std::optional<std::string> ReadFile(const std::filesystem::path& file);
// Writes a temporary file in the same folder, flushes it to disk and renames it over `file`, so the
// file on disk is always a complete old or new version. Creates missing folders. False and `error` on failure.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string& error);

}  // namespace engine
