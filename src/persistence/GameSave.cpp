/*
 * Turns one save into little-endian bytes and back, and decides which copy on disk or in the cloud
 * its values come from. Reading moves a single position forward through the loaded bytes, and a
 * failed read is recorded and answered with the caller's fallback, so a reader always runs to its
 * end. The recorded errors then decide whether the file, its backup or the device's copy is used.
 * Paths of files that read badly are remembered for the whole process, which links loading on one
 * thread with the backup step of writing on another. Fields must be read in the order they were
 * written, since the bytes carry no names or types.
 */
#include "src/persistence/GameSave.h"

#include <mutex>
#include <set>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "src/persistence/CloudSaveManagerBase.h"
#include "src/persistence/GameSaveManager.h"

namespace blockfall {
namespace {

constexpr int VARINT_MAX_BYTES = 5;  // a 32-bit length takes at most five 7-bit groups

// The view owns nothing: it is valid only while `bytes` is alive and unchanged.
std::string_view AsText(const SaveBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const unsigned char* text, size_t size) {
    size_t i = 0;
    while (i < size) {
        // The high bits of the lead byte give the count of continuation bytes, and its low bits
        // start the code point. A stray continuation byte such as 0x80 matches no pattern and is
        // refused.
        const unsigned char lead = text[i];
        size_t extra = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // `i` is below `size` here, so the subtraction cannot wrap. With size 3, i 2 and lead
        // 0xE2, one byte is left and two more are needed: 1 <= 2 refuses it before the loop reads
        // past the end.
        if (size - i <= extra) return false;  // the sequence runs past the end
        for (size_t k = 1; k <= extra; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (text[i + k] & 0x3F);
        }
        // Smallest code point that needs each count of extra bytes; entry 0 only fills the index,
        // as ASCII has already continued. The bytes C0 AF decode to 0x2F, below 0x80, so this
        // overlong form is refused.
        static constexpr uint32_t MIN_CODE[] = {0, 0x80, 0x800, 0x10000};
        if (code < MIN_CODE[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// The save files of this run that did not read cleanly and have not been written since, by path.
// Such a file is kept out of its backup. Loads add to it on the main thread; the writer thread
// asks and removes, hence the lock.
class FilesNotReadCleanly {
public:
    void Add(const std::filesystem::path& file) {
        std::lock_guard lock(mutex);
        files.insert(Key(file));
    }
    void Remove(const std::filesystem::path& file) {
        std::lock_guard lock(mutex);
        files.erase(Key(file));
    }
    bool Contains(const std::filesystem::path& file) {
        std::lock_guard lock(mutex);
        return files.contains(Key(file));
    }

private:
    // Normalising the text makes "Saves/./a" and "Saves/a" one entry, so a path added by a load is
    // found again by the writer. It works on the text alone and does not touch the disk.
    static std::string Key(const std::filesystem::path& file) { return file.lexically_normal().string(); }

    std::mutex mutex;
    std::set<std::string> files;
};

// One set serves loads and writes alike. The language guarantees that a local static is
// initialised once, even when two threads arrive here together.
FilesNotReadCleanly& NotReadCleanly() {
    static FilesNotReadCleanly files;
    return files;
}

}  // namespace

GameSave::GameSave(Type saveType, int saveVersion) : type(saveType) {
    CheckSavesDirectory();
    if (type == Type::WRITE) {
        if (saveVersion < 0) engine::Log::Error("You should provide a valid version number for a WRITE game save file");
        version = saveVersion;
        // The version must be the first four bytes, because TakeVersion reads it before a module's
        // reader sees the save.
        WriteInt(saveVersion);
    } else if (saveVersion >= 0) {
        engine::Log::Error("You should not provide a version number for a READ game save file");
    }
}

void GameSave::Load(const std::string& name) {
    if (type == Type::WRITE) {
        engine::Log::Warning("Load() called on WRITE game save.");
        return;
    }
    // A name found nowhere leaves `loaded` and `localFile` false: every later read gives its
    // fallback without an error, and NeedsBackup stays false, so a first run does not look for a
    // backup.
    if (!Exists(name)) {
        engine::Log::Warning("Attempted to load nonexistent save file \"" + name + "\".");
        return;
    }
    // Set before any read, so that an error in the version already names the file.
    sourceName = name;
    if (IsCloudSaveAvailable() && CloudSaveManagerBase::instance->Exists(name)) {
        // A cloud file that yields no data becomes zero bytes. The version read then fails and is
        // recorded, KeepCloudFile returns false and LoadFields goes to the device's file.
        data = CloudSaveManagerBase::instance->GetSaveData(name).value_or(SaveBytes{});
        loaded = true;
        cloudFile = true;
        TakeVersion();
        return;
    }
    ReadLocalFile(name);
}

void GameSave::LoadFromDevice(const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::exists(GetSaveFilePath(name), ec)) {
        engine::Log::Warning("Attempted to load nonexistent save file \"" + name + "\".");
        return;
    }
    sourceName = name;
    ReadLocalFile(name);
}

bool GameSave::KeepCloudFile() const {
    if (!ReadCleanly()) {
        engine::Log::Error("The cloud copy of \"" + sourceName + "\" did not read cleanly; the device's file is used");
        return false;
    }
    const std::optional<std::string> device = engine::ReadFile(GetSaveFilePath(sourceName));
    // An unreadable or differing device file is replaced with the cloud bytes; an identical one is
    // left alone, which saves a write and keeps its backup from being overwritten with the same
    // contents.
    if (!device || AsText(data) != *device) QueueWrite(sourceName, data);
    return true;
}

// `localFile` stays false, so NeedsBackup is false for bytes given this way, and a backup that is
// itself damaged does not lead to a search for another.
GameSave::GameSave(SaveBytes bytes, std::string name)
    : type(Type::READ), data(std::move(bytes)), loaded(true), sourceName(std::move(name)) {
    TakeVersion();
}

void GameSave::ReadLocalFile(const std::string& name) {
    // Set before the file is opened: a folder in its place or a failed read leaves `loaded` false,
    // and NeedsBackup must still answer true for those cases.
    localFile = true;
    std::error_code ec;
    if (std::filesystem::is_directory(GetSaveFilePath(name), ec)) {
        engine::Log::Error("Save \"" + name + "\" is a folder, not a file");
        return;
    }
    std::optional<std::string> contents = engine::ReadFile(GetSaveFilePath(name));
    if (!contents) {
        engine::Log::Error("Could not read save \"" + name + "\"");
        return;
    }
    // An empty or cut file is loaded as it is: its reads fail, and LoadFields turns to the backup.
    data.assign(contents->begin(), contents->end());
    loaded = true;
    TakeVersion();
}

bool GameSave::NeedsBackup() const { return localFile && !ReadCleanly(); }

// The unloaded save returned when there is nothing to read still works with a module's reader: its
// reads give fallbacks and log nothing, while ReadCleanly is false, so AdoptBackup turns it down.
GameSave GameSave::LoadBackup() const {
    const std::string backupName = sourceName + BACKUP_SUFFIX;
    std::error_code ec;
    if (!std::filesystem::exists(GetSaveFilePath(backupName), ec)) return GameSave(Type::READ, -1);
    std::optional<std::string> contents = engine::ReadFile(GetSaveFilePath(backupName));
    if (!contents) {
        engine::Log::Error("Could not read the backup \"" + backupName + "\"");
        return GameSave(Type::READ, -1);
    }
    return GameSave(SaveBytes(contents->begin(), contents->end()), backupName);
}

bool GameSave::AdoptBackup(const GameSave& backup) const {
    const std::string& name = sourceName;
    // Until the file is written again it must not be copied over a backup, good or not.
    NotReadCleanly().Add(GetSaveFilePath(name));
    // True only for a file that was read and had no bytes; one that could not be read at all is
    // reported as not reading cleanly.
    const bool empty = loaded && data.empty();
    if (backup.ReadCleanly()) {
        engine::Log::Error(empty ? "File \"" + name + "\" was 0 bytes but a backup was used successfully"
                                 : "File \"" + name + "\" did not read cleanly but a backup was used successfully");
        // Without a manager this writes at once, and WriteFile makes its backup first. The path
        // therefore has to be marked before this call, or the damaged file would be copied over
        // the good backup.
        QueueWrite(name, backup.data);
        return true;
    }
    // A save that cannot be read here means the backup was absent or unreadable, as opposed to
    // loaded but empty or damaged.
    if (!backup.CanRead())
        engine::Log::Error(empty ? "File \"" + name + "\" is 0 bytes and no backup is available"
                                 : "File \"" + name + "\" did not read cleanly and no backup is available");
    else if (backup.data.empty())
        engine::Log::Error("Backup for file \"" + name + "\" is 0 bytes");
    else
        engine::Log::Error("Backup for file \"" + name + "\" did not read cleanly either");
    return false;
}

// Moves the position to byte 4, where the module's fields start. With fewer than four bytes the
// version is 0 and the failure is recorded, so the save no longer counts as read cleanly.
void GameSave::TakeVersion() { version = ReadInt(0); }

void GameSave::ReportReadError(const std::string& message) {
    const std::string where = sourceName.empty() ? "the save data" : "\"" + sourceName + "\"";
    const std::string text = message + " in " + where;
    readErrors.push_back(text);
    engine::Log::Error(text);
}

// Every read goes through this bounds check. `position` never exceeds the data size, so the
// subtraction cannot wrap, even for a huge `count` from a damaged string length. With 10 bytes,
// position 8 and count 4, only 2 are left and the read fails. The returned pointer stays valid
// only while `data` is unchanged.
bool GameSave::Take(size_t count, const char* what, const unsigned char*& bytes) {
    if (data.size() - position < count) {
        ReportReadError("Could not read " + std::string(what) + " at byte " + std::to_string(position) +
                        ": the data ends at byte " + std::to_string(data.size()));
        // Skipping to the end makes the following fields fail too, instead of being put together
        // from the leftover bytes of this one.
        position = data.size();
        return false;
    }
    bytes = data.data() + position;
    position += count;
    return true;
}

int GameSave::ReadInt(int fallback) {
    const unsigned char* bytes = nullptr;
    // CanRead comes first so that a save that was not loaded gives the fallback without recording
    // an error.
    if (!CanRead() || !Take(4, "an int", bytes)) return fallback;
    uint32_t value = 0;
    // Starts from the last byte, the most significant one. For 2C 01 00 00 the value goes 0, 0, 1,
    // 0x12C, which is 300.
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
    return static_cast<int>(value);
}

int64_t GameSave::ReadLong(int64_t fallback) {
    const unsigned char* bytes = nullptr;
    if (!CanRead() || !Take(8, "a long", bytes)) return fallback;
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return static_cast<int64_t>(value);
}

bool GameSave::ReadBool(bool fallback) {
    const unsigned char* bytes = nullptr;
    if (!CanRead() || !Take(1, "a bool", bytes)) return fallback;
    // Any nonzero byte counts as true, though WriteBool stores only 0 or 1.
    return bytes[0] != 0;
}

// The length comes as groups of seven bits, lowest first, with the high bit set on each byte but
// the last. The string's bytes follow and must be valid UTF-8. A failure at any of these steps
// returns the fallback.
std::string GameSave::ReadString(std::string fallback) {
    if (!CanRead()) return fallback;
    const size_t start = position;
    uint32_t length = 0;
    for (int group = 0;; ++group) {
        const unsigned char* byte = nullptr;
        if (group == VARINT_MAX_BYTES) {
            ReportReadError("Malformed string length at byte " + std::to_string(start));
            return fallback;
        }
        if (!Take(1, "a string length", byte)) return fallback;
        // The fifth group holds only the top bits of a non-negative 32-bit length.
        if (group == VARINT_MAX_BYTES - 1 && *byte > 0x07) {
            // The limit of 0x07 also refuses a fifth byte with its continuation bit set, so a
            // longer length cannot pass.
            ReportReadError("Malformed string length at byte " + std::to_string(start));
            return fallback;
        }
        // For AC 02 the first group gives 0x2C = 44 and the second 2 << 7 = 256, together 300.
        length |= static_cast<uint32_t>(*byte & 0x7F) << (7 * group);
        if ((*byte & 0x80) == 0) break;
    }
    const unsigned char* bytes = nullptr;
    // A length of 0 succeeds even at the very end of the data and gives an empty string, not the
    // fallback.
    if (!Take(length, "a string", bytes)) return fallback;
    if (!IsValidUtf8(bytes, length)) {
        ReportReadError("Invalid UTF-8 in the string at byte " + std::to_string(start));
        // The position is already past the string, so the fields after it are still read from
        // their right places.
        return fallback;
    }
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

void GameSave::WriteInt(int value) {
    if (type != Type::WRITE) {
        engine::Log::Warning("Game save not ready to write.");
        return;
    }
    // Shifting the unsigned form keeps the bit pattern of negative numbers: -1 is stored as FF FF
    // FF FF and ReadInt gives -1 back. 300 is stored as 2C 01 00 00.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

void GameSave::WriteLong(int64_t value) {
    if (type != Type::WRITE) {
        engine::Log::Warning("Game save not ready to write.");
        return;
    }
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

void GameSave::WriteBool(bool value) {
    if (type != Type::WRITE) {
        engine::Log::Warning("Game save not ready to write.");
        return;
    }
    data.push_back(value ? 1 : 0);
}

// The length counts bytes, not characters. The text has to be valid UTF-8, because ReadString
// refuses anything else.
void GameSave::WriteString(const std::string& value) {
    if (type != Type::WRITE) {
        engine::Log::Warning("Game save not ready to write.");
        return;
    }
    auto length = static_cast<uint32_t>(value.size());
    while (length >= 0x80) {
        // The cast keeps the low eight bits. For 300, 0x12C | 0x80 is 0x1AC, stored as AC; the
        // shift leaves 2, which ends the loop and is stored as 02.
        data.push_back(static_cast<unsigned char>(length | 0x80));
        length >>= 7;
    }
    data.push_back(static_cast<unsigned char>(length));
    data.insert(data.end(), value.begin(), value.end());
}

void GameSave::Save(const std::string& name) {
    if (type != Type::WRITE) {
        engine::Log::Warning("Save() called on READ game save.");
        return;
    }
    if (IsCloudSaveAvailable()) CloudSaveManagerBase::instance->Save(name, data);
    // The device gets the bytes even when the cloud took them, so a later run without the cloud
    // still finds this save.
    QueueWrite(name, data);
}

void GameSave::QueueWrite(const std::string& name, const SaveBytes& bytes) {
    if (GameSaveManager::instance)
        GameSaveManager::instance->Save(name, bytes);
    else
        GameSaveManager::WriteNow(name, bytes);
}

bool GameSave::Exists(const std::string& name) {
    if (IsCloudSaveAvailable() && CloudSaveManagerBase::instance->Exists(name)) return true;
    std::error_code ec;
    // With an error code the call does not throw; a failed check counts as a file that is not
    // there.
    return std::filesystem::exists(GetSaveFilePath(name), ec);
}

void GameSave::Delete(const std::string& name) {
    // Both places: a file left on the device would come back the next time it is read from there.
    if (IsCloudSaveAvailable()) CloudSaveManagerBase::instance->Delete(name);
    std::error_code ec;
    // Removing a file that does not exist sets no error, so deleting twice logs nothing.
    std::filesystem::remove(GetSaveFilePath(name), ec);
    if (ec) engine::Log::Error("Could not delete save \"" + name + "\": " + ec.message());
}

std::filesystem::path GameSave::GetSavesDirectory() { return engine::Paths::Current().persistentData / SAVES_FOLDER; }

std::filesystem::path GameSave::GetSaveFilePath(const std::string& name) { return GetSavesDirectory() / name; }

void GameSave::CheckSavesDirectory() {
    std::error_code ec;
    std::filesystem::create_directories(GetSavesDirectory(), ec);
    if (ec)
        engine::Log::Error("Could not create the saves folder " + GetSavesDirectory().string() + ": " + ec.message());
}

bool GameSave::IsCloudSaveAvailable() {
    return CloudSaveManagerBase::instance && CloudSaveManagerBase::instance->IsCloudSaveAvailable();
}

bool GameSave::CreateBackup(const std::filesystem::path& folder, const std::string& name, std::string& error) {
    const std::filesystem::path file = folder / name;
    std::error_code ec;
    // Having nothing to copy is a success: a first save has no earlier file, and a marked file is
    // held back on purpose so that the older backup survives.
    if (!std::filesystem::exists(file, ec) || NotReadCleanly().Contains(file)) return true;
    std::optional<std::string> current = engine::ReadFile(file);
    if (!current) {
        error = "Could not back up \"" + name + "\": cannot read " + file.string();
        return false;
    }
    std::string message;
    if (!engine::WriteFileAtomically(file.string() + BACKUP_SUFFIX, *current, message)) {
        error = "Could not back up \"" + name + "\": " + message;
        return false;
    }
    return true;
}

GameSave::WriteResult GameSave::WriteFile(const std::filesystem::path& folder, const std::string& name,
                                          const SaveBytes& data) {
    WriteResult result;
    // Must run before the write, while the earlier contents are still on disk. Its result can be
    // ignored because the error text carries it, and a failed backup does not stop the new data
    // from being written.
    CreateBackup(folder, name, result.backupError);
    std::string message;
    if (!engine::WriteFileAtomically(folder / name, AsText(data), message))
        result.writeError = "Could not write \"" + name + "\": " + message;
    else
        NotReadCleanly().Remove(folder / name);
    return result;
}

}  // namespace blockfall
