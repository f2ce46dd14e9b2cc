#pragma once
// One save file: a little-endian int32 version, then a module's fields in the module's order
// (int32, int64, one-byte bool, length-prefixed UTF-8 string), with no header or checksum.
// A GameSave is used once: made for writing, filled and handed to Save; or made for reading,
// loaded and read back field by field, each read with a fallback.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "src/persistence/SaveBytes.h"

namespace blockfall {

class GameSave {
public:
    enum class Type { READ = 0, WRITE = 1 };
    static constexpr const char* SAVES_FOLDER = "Saves";
    static constexpr const char* BACKUP_SUFFIX = "1";  // progress.bin is backed up to progress.bin1

    // WRITE writes `version` first; READ takes −1 (the version comes from the file).
    GameSave(Type type, int version);
    // A READ save of bytes held in memory, loaded at once; touches no folder (the save tool, the
    // cloud copy's checks). `sourceName` names the data in error messages.
    GameSave(SaveBytes bytes, std::string sourceName);

    // READ only: the file's bytes (from the cloud copy when it is available) become readable.
    void Load(const std::string& name);

    int ReadInt(int fallback);
    int64_t ReadLong(int64_t fallback);
    bool ReadBool(bool fallback);
    std::string ReadString(std::string fallback);
    void WriteInt(int value);
    void WriteLong(int64_t value);
    void WriteBool(bool value);
    void WriteString(const std::string& value);
    // WRITE only: hands a copy of the bytes to the cloud save when available, then to GameSaveManager.
    void Save(const std::string& name);

    Type GetType() const { return type; }
    int GetVersion() const { return version; }
    bool CanRead() const { return type == Type::READ && loaded; }
    const SaveBytes& GetData() const { return data; }
    // Messages of the reads that failed since loading, in order (also logged as errors).
    const std::vector<std::string>& GetReadErrors() const { return readErrors; }
    // Bytes after the last field read (a file from a newer version, or damage).
    size_t RemainingBytes() const { return data.size() - position; }

    // Whether the file exists (in the cloud copy while it is available, else on disk).
    static bool Exists(const std::string& name);
    // Deletes the file from the cloud copy while it is available, else from disk.
    static void Delete(const std::string& name);
    // The persistent data folder + "/Saves".
    static std::filesystem::path GetSavesDirectory();
    static std::filesystem::path GetSaveFilePath(const std::string& name);
    // Creates the saves folder when it is missing.
    static void CheckSavesDirectory();
    // A cloud save manager exists and says it is available.
    static bool IsCloudSaveAvailable();
    // What writing one file to disk did; an empty text means that part succeeded.
    struct WriteResult {
        std::string backupError;  // the backup failed; the write was still attempted
        std::string writeError;   // the write failed; the file on disk is the previous complete version
    };
    // Copies the file in `folder` over its backup, when it exists; false and `error` on failure.
    static bool CreateBackup(const std::filesystem::path& folder, const std::string& name, std::string& error);
    // Backs the file up, then replaces it with `data` through a flushed temporary file renamed over
    // it, so the file on disk is always one complete version. Safe to call from the writer thread.
    static WriteResult WriteFile(const std::filesystem::path& folder, const std::string& name, const SaveBytes& data);

private:
    void ReadLocalFile(const std::string& name);
    void TakeVersion();
    bool Take(size_t count, const char* what, const unsigned char*& bytes);
    void ReportReadError(const std::string& message);

    Type type;
    int version = 0;
    SaveBytes data;
    size_t position = 0;
    bool loaded = false;
    std::string sourceName;
    std::vector<std::string> readErrors;
};

}  // namespace blockfall
