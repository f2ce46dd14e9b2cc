// The save-file container: byte layout, reading damaged files, the empty-file backup rule and
// reads and writes through a cloud copy. DamagedSaveTest follows damaged files through the game.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Log.h"
#include "src/persistence/CloudSaveManagerBase.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/KFile.h"
#include "src/progression/LevelManager.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;
using engine::LogLevel;
using savetest::Bytes;

namespace {

// Checks save files byte by byte: what a GameSave writes, what it gives back from sound and
// damaged data, and which source it reads from. Written builds a save in memory and LoadedFile
// reads one from the test folder, while other tests hand raw bytes straight to the constructor.
// Without a SaveWorld there is no manager, so saves reach the disk at once; the cloud tests create
// one and must run frames before they look at the disk. Error counts rely on the fixture's log
// capture, which collects over the whole test.
class GameSaveTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    engine::LogCapture log;

    // The callback may also call Save on the object, which is how tests put a file on disk in one
    // step.
    GameSave Written(int version, const std::function<void(GameSave&)>& fill) {
        GameSave save(GameSave::Type::WRITE, version);
        fill(save);
        return save;
    }
    GameSave LoadedFile(const std::string& name) {
        // A READ save takes its version from the file, and any real version number passed here
        // would be logged as an error, so -1 is given.
        GameSave save(GameSave::Type::READ, -1);
        save.Load(name);
        return save;
    }
};

TEST_F(GameSaveTest, FieldsAreLittleEndianAfterTheVersion) {
    GameSave progress = Written(LevelManager::SAVE_FILE_VERSION, [](GameSave& save) {
        LevelManager::SaveData{12, 0, 3}.Write(save);
    });
    // The first four bytes are the version, so raising SAVE_FILE_VERSION changes this expectation.
    // The values 12, 0 and 3 follow as four bytes each.
    EXPECT_EQ(progress.GetData(), Bytes({0, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));

    GameSave mixed = Written(7, [](GameSave& save) {
        save.WriteInt(-2);
        save.WriteLong(0x0102030405060708LL);
        save.WriteBool(true);
        save.WriteString("abc");
    });
    // In order: version 7, -2 in two's complement, the long with its lowest byte 08 first, one
    // byte for the bool, then the string's length and its characters with no terminator. That
    // makes 4 + 4 + 8 + 1 + 1 + 3 = 21 bytes.
    EXPECT_EQ(mixed.GetData(), Bytes({7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 1, 3, 'a', 'b', 'c'}));
}

TEST_F(GameSaveTest, StringLengthsAreSevenBitGroups) {
    struct Case {
        size_t length;
        std::vector<int> prefix;
    };
    // Each prefix byte carries seven bits, lowest group first, and its high bit says that another
    // byte follows. 200 is 72 + 1 * 128, so it becomes 0x48 | 0x80 = 0xC8, then 0x01. 127 and 128
    // lie on either side of the step to two bytes, and 16384 is the first length that needs three.
    for (const Case& c : {Case{0, {0x00}}, Case{127, {0x7F}}, Case{128, {0x80, 0x01}}, Case{200, {0xC8, 0x01}},
                          Case{16384, {0x80, 0x80, 0x01}}}) {
        GameSave save(GameSave::Type::WRITE, 0);
        save.WriteString(std::string(c.length, 'x'));
        const SaveBytes& data = save.GetData();
        ASSERT_EQ(data.size(), 4 + c.prefix.size() + c.length) << c.length;
        for (size_t i = 0; i < c.prefix.size(); ++i) EXPECT_EQ(data[4 + i], c.prefix[i]) << c.length;

        GameSave back(data, "test");
        // The fallback has eight characters, a length no case uses, so a failed read cannot pass
        // for a good one.
        EXPECT_EQ(back.ReadString("fallback").size(), c.length);
    }
}

TEST_F(GameSaveTest, EveryFieldTypeReadsBackFromDisk) {
    const std::string text = "Grüße, 世界";
    Written(3, [&](GameSave& save) {
        save.WriteInt(INT32_MIN);
        save.WriteLong(-1234567890123LL);
        save.WriteBool(false);
        save.WriteString(text);
        save.WriteString("");
        // With no manager, the file is complete when this returns and can be loaded right after.
        save.Save("mixed.bin");
    });
    GameSave save = LoadedFile("mixed.bin");
    ASSERT_TRUE(save.CanRead());
    EXPECT_EQ(save.GetVersion(), 3);
    // The fallbacks from here on differ from the stored values, so a read that failed would show.
    EXPECT_EQ(save.ReadInt(0), INT32_MIN);
    EXPECT_EQ(save.ReadLong(0), -1234567890123LL);
    EXPECT_FALSE(save.ReadBool(true));
    EXPECT_EQ(save.ReadString(""), text);
    EXPECT_EQ(save.ReadString("fallback"), "");
    // Zero here proves that the reads together consumed exactly the bytes that the writes
    // produced.
    EXPECT_EQ(save.RemainingBytes(), 0u);
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

TEST_F(GameSaveTest, AFileWithOnlyItsVersionGivesTheFallbackAndOneError) {
    GameSave save(Bytes({0, 0, 0, 0}), "progress.bin");
    EXPECT_EQ(save.ReadInt(7), 7);
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    // The save keeps its own list of read errors besides the log.
    EXPECT_EQ(save.GetReadErrors().size(), 1u);
}

TEST_F(GameSaveTest, DamagedDataKeepsTheCompleteLeadingFields) {
    struct Case {
        const char* what;
        SaveBytes bytes;  // the version, an int 5, a string, an int; damaged from the string on
        std::string text;
        int last;
        int errors;
    };
    // A bad length loses the reader's position, so the string and the int after it both fall back:
    // two errors. Length 50 shows this, with only six bytes left but enough for an int. Invalid
    // UTF-8 with a sound length costs just the string: 0xC3 needs a continuation byte and 0x28 is
    // none, yet the reader knows where the string ends and still reads 9.
    const Case cases[] = {
        {"cut inside the last int", Bytes({0, 0, 0, 0, 5, 0, 0, 0, 2, 'h', 'i', 9, 0}), "hi", -1, 1},
        {"string longer than the data", Bytes({0, 0, 0, 0, 5, 0, 0, 0, 50, 'h', 'i', 9, 0, 0, 0}), "fallback", -1, 2},
        {"invalid UTF-8 (the reader goes on after it)", Bytes({0, 0, 0, 0, 5, 0, 0, 0, 2, 0xC3, 0x28, 9, 0, 0, 0}),
         "fallback", 9, 1},
        {"length that never ends", Bytes({0, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "fallback", -1, 2},
    };
    for (const Case& c : cases) {
        // The capture spans the whole test, so it is emptied to count each case's errors alone.
        log.Clear();
        GameSave save(c.bytes, "damaged.bin");
        EXPECT_EQ(save.ReadInt(-1), 5) << c.what;
        EXPECT_EQ(save.ReadString("fallback"), c.text) << c.what;
        EXPECT_EQ(save.ReadInt(-1), c.last) << c.what;
        const std::vector<std::string> errors = log.Messages(LogLevel::Error);
        EXPECT_EQ(static_cast<int>(errors.size()), c.errors) << c.what;
        for (const std::string& message : errors) EXPECT_NE(message.find("\"damaged.bin\""), std::string::npos) << message;
    }
}

TEST_F(GameSaveTest, WrongUseIsReportedAndChangesNothing) {
    GameSave read(GameSave::Type::READ, 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "You should not provide a version number for a READ game save file"));
    read.WriteInt(1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Game save not ready to write."));
    read.Save("read.bin");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Save() called on READ game save."));
    EXPECT_EQ(read.ReadInt(4), 4) << "nothing was loaded";
    EXPECT_FALSE(read.CanRead());

    GameSave write(GameSave::Type::WRITE, -3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "You should provide a valid version number for a WRITE game save file"));
    // -3 is 0xFFFFFFFD, stored lowest byte first.
    EXPECT_EQ(write.GetData(), Bytes({0xFD, 0xFF, 0xFF, 0xFF})) << "a negative version is still written";
    write.Load("write.bin");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Load() called on WRITE game save."));
    EXPECT_EQ(write.ReadInt(4), 4);

    GameSave missing = LoadedFile("missing.bin");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Attempted to load nonexistent save file \"missing.bin\"."));
    EXPECT_FALSE(missing.CanRead());
    EXPECT_FALSE(folder.Has("read.bin"));
}

TEST_F(GameSaveTest, AnEmptyFileIsReadFromItsBackupWhichTakesItsPlace) {
    // The fallback 9 tells a failed read from the 40 held in the backup.
    const auto firstInt = [](GameSave& save) { return save.ReadInt(9); };
    folder.Put("progress.bin", {});
    folder.Put("progress.bin1", Bytes({0, 0, 0, 0, 40, 0, 0, 0}));
    EXPECT_EQ(GameSave::LoadFields("progress.bin", firstInt), 40);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "File \"progress.bin\" was 0 bytes but a backup was used successfully"));
    EXPECT_EQ(folder.Get("progress.bin"), Bytes({0, 0, 0, 0, 40, 0, 0, 0})) << "written at once without a manager";

    folder.Put("gems.bin", {});
    // The reader still runs when there is nothing to read, so the caller gets the reader's own
    // fallback.
    EXPECT_EQ(GameSave::LoadFields("gems.bin", firstInt), 9);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "File \"gems.bin\" is 0 bytes and no backup is available"));

    folder.Put("score.bin", {});
    folder.Put("score.bin1", {});
    EXPECT_EQ(GameSave::LoadFields("score.bin", firstInt), 9);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Backup for file \"score.bin\" is 0 bytes"));
    // The file must still exist with zero bytes; a deleted one would compare unequal.
    EXPECT_EQ(folder.Get("score.bin"), SaveBytes{}) << "nothing better to put in its place";
}

TEST_F(GameSaveTest, GameSaveCreatesTheSavesFolder) {
    std::filesystem::remove_all(folder.Saves());
    // Constructing the save is enough to create the folder; nothing is loaded or written.
    GameSave save(GameSave::Type::READ, -1);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Saves()));
}

// A signed-in cloud copy: reads come from it, saves go to it and to the disk.
class FakeCloudSave : public CloudSaveManagerBase {
public:
    // Set to false to act as signed out; the stored files stay as they are.
    bool available = true;
    std::map<std::string, SaveBytes> files;

    bool IsCloudSaveAvailable() const override { return available; }
    void LoadAll(bool) override {}
    // An empty entry counts as absent here, although GetSaveData would still return its zero
    // bytes.
    bool Exists(const std::string& name) const override {
        auto it = files.find(name);
        return it != files.end() && !it->second.empty();
    }
    std::optional<SaveBytes> GetSaveData(const std::string& name) const override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    void Save(const std::string& name, const SaveBytes& data) override { files[name] = data; }
    void Delete(const std::string& name) override { files.erase(name); }
    engine::Routine InitialWait() override { co_return; }
};

TEST_F(GameSaveTest, ACloudCopyServesReadsAndReceivesEverySave) {
    savetest::SaveWorld world;
    auto* cloud = world.managers->AddComponent<FakeCloudSave>();
    // GameSave is never handed the cloud object, so the tests depend on this shared pointer being
    // the fake.
    ASSERT_EQ(CloudSaveManagerBase::instance, cloud);
    folder.Put("progress.bin", Bytes({0, 0, 0, 0, 12, 0, 0, 0}));
    // The device holds 12 and the cloud 40, so the value read tells which source was used.
    cloud->files["progress.bin"] = Bytes({0, 0, 0, 0, 40, 0, 0, 0});

    EXPECT_EQ(LoadedFile("progress.bin").ReadInt(1), 40);
    EXPECT_FALSE(GameSave::Exists("gems.bin"));

    Written(0, [](GameSave& save) {
        save.WriteInt(77);
        save.Save("gems.bin");
    });
    world.RunUntilSaved();
    EXPECT_EQ(cloud->files["gems.bin"], Bytes({0, 0, 0, 0, 77, 0, 0, 0}));
    EXPECT_EQ(folder.Get("gems.bin"), Bytes({0, 0, 0, 0, 77, 0, 0, 0}));

    cloud->available = false;
    // Still 12 after the cloud's 40 was read above: a plain Load does not copy the cloud's data to
    // the device. LoadFields does, as the next test shows.
    EXPECT_EQ(LoadedFile("progress.bin").ReadInt(1), 12) << "signed out: the device's file again";
}

TEST_F(GameSaveTest, ACloudFileIsCopiedToTheDeviceAndADamagedOneGivesWayToTheDevicesFile) {
    savetest::SaveWorld world;
    auto* cloud = world.managers->AddComponent<FakeCloudSave>();
    auto levelOf = [](GameSave& save) {
        const int version = save.GetVersion();
        return std::make_pair(version, save.ReadInt(1));
    };
    const SaveBytes device = Bytes({0, 0, 0, 0, 12, 0, 0, 0});
    folder.Put("progress.bin", device);

    // Seven bytes: the version is whole but the level has only three of its four. The failed
    // ReadInt makes LoadFields run the reader again on the device's file, so a reader has to cope
    // with being called twice.
    cloud->files["progress.bin"] = Bytes({0, 0, 0, 0, 40, 0, 0});  // cut inside the level
    EXPECT_EQ(GameSave::LoadFields("progress.bin", levelOf).second, 12);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "The cloud copy of \"progress.bin\" did not read cleanly; the device's file is used"));
    // Any copy queued by mistake would reach the disk here, before the check.
    world.RunUntilSaved();
    EXPECT_EQ(folder.Get("progress.bin"), device) << "the damage is not copied to the device";

    cloud->files["progress.bin"] = Bytes({0, 0, 0, 0, 40, 0, 0, 0});
    EXPECT_EQ(GameSave::LoadFields("progress.bin", levelOf).second, 40);
    // The copy to the device goes through the manager, so frames must run before the file changes.
    world.RunUntilSaved();
    EXPECT_EQ(folder.Get("progress.bin"), cloud->files["progress.bin"]) << "the device follows the cloud copy";
}

TEST_F(GameSaveTest, KFileFoldersAndWrites) {
    // Asking about a file creates the folders above it, even when the file itself does not exist.
    EXPECT_FALSE(KFile::PersistentDataExists("Screenshots/2024/shot.png"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Root() / "Screenshots" / "2024"));

    KFile::WritePersistentData("cache/empty.bin", {});
    EXPECT_FALSE(KFile::PersistentDataExists("cache/empty.bin")) << "no bytes, no file";
    KFile::WritePersistentData("cache/data.bin", Bytes({1, 2}));
    EXPECT_TRUE(KFile::PersistentDataExists("cache/data.bin"));
    KFile::DeletePersistentData("cache/data.bin");
    EXPECT_FALSE(KFile::PersistentDataExists("cache/data.bin"));
}

}  // namespace
