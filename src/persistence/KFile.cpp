/*
 * Maps relative paths into the persistent and streaming folders and does whole-file reads, writes
 * and deletes there. Each call works out its path afresh and keeps no state. Failed writes and
 * deletes are logged rather than returned, while a failed read gives nullopt.
 */
#include "src/persistence/KFile.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/files/Files.h"

namespace blockfall {
namespace {

std::string Join(const std::filesystem::path& folder, const std::string& path) {
    // Joining an absolute path would throw the folder away, so the root is stripped first: "data"
    // and "/levels/a.bin" give "data/levels/a.bin".
    return (folder / std::filesystem::path(path).relative_path()).string();
}

}  // namespace

std::string KFile::GetPersistentDataPath(const std::string& path) {
    return Join(engine::Paths::Current().persistentData, path);
}

bool KFile::PersistentDataExists(const std::string& path) {
    const std::filesystem::path file = GetPersistentDataPath(path);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return std::filesystem::exists(file, ec);
}

void KFile::DeletePersistentData(const std::string& path) {
    std::error_code ec;
    // A file that was not there returns false with no error set, and is not logged.
    if (!std::filesystem::remove(GetPersistentDataPath(path), ec) && ec)
        engine::Log::Error("Could not delete \"" + path + "\": " + ec.message());
}

void KFile::WritePersistentData(const std::string& path, const Bytes& bytes) {
    // An existing file keeps its contents when the new ones are empty.
    if (bytes.empty()) return;
    std::string error;
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!engine::WriteFileAtomically(GetPersistentDataPath(path), contents, error))
        engine::Log::Error("Could not write \"" + path + "\": " + error);
}

void KFile::CopyFromStreamingToPersistent(const std::string& source, const std::string& target) {
    if (PersistentDataExists(target)) return;
    // The check above has already created the target's folders. If the source cannot be read,
    // nothing is written and the next call tries again.
    if (std::optional<Bytes> bytes = ReadStreamingAsset(source)) WritePersistentData(target, *bytes);
}

// Reads the whole file to answer, so the cost grows with its size, and a file that cannot be
// opened counts as absent.
bool KFile::StreamingAssetExists(const std::string& path) { return ReadStreamingAsset(path).has_value(); }

std::string KFile::GetStreamingDataPath(const std::string& path) {
    return Join(engine::Paths::Current().streamingAssets, path);
}

std::optional<KFile::Bytes> KFile::ReadStreamingAsset(const std::string& path) {
    std::optional<std::string> contents = engine::ReadFile(GetStreamingDataPath(path));
    if (!contents) return std::nullopt;
    return Bytes(contents->begin(), contents->end());
}

}  // namespace blockfall
