#pragma once
// One save file: a little-endian int32 version, then a module's fields in the module's order
// (int32, int64, one-byte bool, length-prefixed UTF-8 string), with no header or checksum.
// A GameSave is used once: made for writing, filled and handed to Save; or made for reading,
// loaded and read back field by field, each read with a fallback.
//
// A file reads cleanly when it holds its version and every field its reader asked for, whole and
// well formed; an older, shorter file of a lower version whose reader asks only for the fields of
// that version reads cleanly too. Modules load through LoadFields, which falls back on the backup
// when the file does not read cleanly.
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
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

    // READ only: the file's bytes (from the cloud copy when it is available) become readable, as
    // they are: Load alone never falls back on the backup.
    void Load(const std::string& name);

    // Loads the file and reads it with `readFields` (a module's reader, run on a READ save). When
    // the local file does not read cleanly (empty, cut inside a field, shorter than its version
    // promises, malformed) and its backup does, the backup's values are returned and the backup is
    // queued to be written back in its place; otherwise the file's own values (its complete fields
    // and fallbacks for the rest). Either way a file that did not read cleanly is kept out of its
    // backup until it is written again.
    // A file served by the cloud copy that reads cleanly is also queued for the device, so the
    // device holds the adopted state; one that does not read cleanly gives way to the device's file.
    template <typename ReadFields>
    static std::invoke_result_t<ReadFields&, GameSave&> LoadFields(const std::string& name, ReadFields&& readFields) {
        GameSave save(Type::READ, -1);
        save.Load(name);
        auto fields = readFields(save);
        if (save.cloudFile) {
            if (save.KeepCloudFile()) return fields;
            GameSave local(Type::READ, -1);
            local.LoadFromDevice(name);
            return local.WithBackup(readFields(local), readFields);
        }
        return save.WithBackup(std::move(fields), readFields);
    }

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
    // Loaded, and no read has failed so far (the version included).
    bool ReadCleanly() const { return CanRead() && readErrors.empty(); }
    const SaveBytes& GetData() const { return data; }
    // Messages of the reads that failed since loading, in order (also logged as errors).
    const std::vector<std::string>& GetReadErrors() const { return readErrors; }
    // A module's reader found the data inconsistent (a count the bytes cannot hold, …): logged like a
    // failed read, so the file does not read cleanly and LoadFields turns to the backup.
    void ReportDamage(const std::string& message) { ReportReadError(message); }
    // Bytes after the last field read (a file from a newer version, or damage).
    size_t RemainingBytes() const { return data.size() - position; }

    // Whether the file exists in the cloud copy while it is available, or on disk. A file the
    // cloud copy lacks is read from the device, so a module never takes first-run defaults over
    // progress the device holds.
    static bool Exists(const std::string& name);
    // Deletes the file from disk and, while it is available, from the cloud copy.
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
    // Copies the file in `folder` over its backup, when it exists and is not known to have failed
    // to read cleanly in this run (such a file never becomes the backup); false and `error` on failure.
    static bool CreateBackup(const std::filesystem::path& folder, const std::string& name, std::string& error);
    // Backs the file up, then replaces it with `data` through a flushed temporary file renamed over
    // it, so the file on disk is always one complete version (and no longer counts as one that did
    // not read cleanly). Safe to call from the writer thread.
    static WriteResult WriteFile(const std::filesystem::path& folder, const std::string& name, const SaveBytes& data);

private:
    // True when a local file was loaded and did not read cleanly: LoadFields tries the backup.
    bool NeedsBackup() const;
    // The values read from this device file, or its backup's when the file did not read cleanly.
    template <typename Fields, typename ReadFields>
    Fields WithBackup(Fields fields, ReadFields& readFields) const {
        if (!NeedsBackup()) return fields;
        GameSave backup = LoadBackup();
        auto backupFields = readFields(backup);
        if (AdoptBackup(backup)) return backupFields;
        return fields;
    }
    // After a cloud file was read: true when it read cleanly (and then the device is queued to
    // hold the same bytes); false with an error logged when it did not.
    bool KeepCloudFile() const;
    // Load from the device's file, whatever the cloud copy holds.
    void LoadFromDevice(const std::string& name);
    // A READ save of this file's backup; not loaded when there is none or it cannot be read.
    GameSave LoadBackup() const;
    // After both were read: logs the outcome, keeps this file out of its backup, and when `backup`
    // read cleanly queues it to be written back over the file and returns true.
    bool AdoptBackup(const GameSave& backup) const;
    void ReadLocalFile(const std::string& name);
    // Hands bytes to GameSaveManager, or writes them at once when there is none.
    static void QueueWrite(const std::string& name, const SaveBytes& bytes);
    void TakeVersion();
    bool Take(size_t count, const char* what, const unsigned char*& bytes);
    void ReportReadError(const std::string& message);

    Type type;
    int version = 0;
    SaveBytes data;
    size_t position = 0;
    bool loaded = false;
    bool localFile = false;  // Load went to a file on disk (not the cloud copy, not missing)
    bool cloudFile = false;  // Load went to the cloud copy
    std::string sourceName;
    std::vector<std::string> readErrors;
};

}  // namespace blockfall
