#pragma once
// Path helpers for the persistent data folder and the read-only streaming-assets folder. Paths are
// relative and "/" separated.
#include <optional>
#include <string>
#include <vector>

#include "src/persistence/SaveBytes.h"

namespace blockfall {

class KFile {
public:
    using Bytes = SaveBytes;

    // Persistent data folder + "/" + path.
    static std::string GetPersistentDataPath(const std::string& path);
    // Creates every missing folder of `path` below the persistent data folder, then tells whether the file exists.
    static bool PersistentDataExists(const std::string& path);
    static void DeletePersistentData(const std::string& path);
    // Replaces the file atomically; does nothing when there are no bytes.
    static void WritePersistentData(const std::string& path, const Bytes& bytes);
    // Copies a read-only file to the persistent folder unless the target exists already.
    static void CopyFromStreamingToPersistent(const std::string& source, const std::string& target);
    static bool StreamingAssetExists(const std::string& path);
    // Streaming-assets folder + "/" + path.
    static std::string GetStreamingDataPath(const std::string& path);
    // The whole read-only file, read at once; nullopt when it cannot be read.
    static std::optional<Bytes> ReadStreamingAsset(const std::string& path);
};

}  // namespace blockfall
