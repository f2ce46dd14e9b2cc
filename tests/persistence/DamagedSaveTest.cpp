// A damaged save file next to its backup: the progress the player had is what comes back, on
// screen and on disk, and the damage never spreads to the backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "engine/core/Log.h"
#include "src/persistence/GameSave.h"
#include "src/progression/LevelManager.h"
#include "src/services/notifications/NotificationManager.h"
#include "src/progression/OfferManager.h"
#include "src/progression/Progression.h"
#include "src/services/analytics/SessionManager.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "tests/app/HeadlessGameTest.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;
using engine::LogLevel;
using savetest::Bytes;

namespace {

SaveBytes Progress(int level, int percent, int bonus) {
    GameSave save(GameSave::Type::WRITE, LevelManager::SAVE_FILE_VERSION);
    LevelManager::SaveData{level, percent, bonus}.Write(save);
    return save.GetData();
}

SaveBytes Cut(SaveBytes bytes, size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

const SaveBytes GOOD = Progress(7, 40, 3);        // what the player had before the damage
const SaveBytes NEWER = Progress(9, 0, 4);        // the version that got damaged
const SaveBytes AFTER_A_WIN = Progress(8, 0, 3);  // GOOD's level won

// progress.bin as the level manager of the game loads and saves it, through the real save writer.
class DamagedProgressTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    engine::LogCapture log;
    std::optional<savetest::SaveWorld> world;
    LevelManager* levels = nullptr;

    // Starts the game's managers over the files in the folder (a previous start is shut down first).
    void StartUp() {
        world.reset();
        world.emplace();
        ProgressionConfig config;
        config.commonLevelCount = 100;
        config.bonusLevelCount = 10;
        world->managers->AddComponent<Progression>(config);
        levels = world->managers->AddComponent<LevelManager>();
        world->RunFrames(1);
    }
    void WinALevel() {
        world->Raise<Events::Core::PreInit>();
        world->Raise(Events::Progression::Win(0, false, 0));
        ASSERT_TRUE(world->RunUntilSaved());
    }
    void ExpectLevel(int level, int percent, int bonus, const std::string& what) {
        EXPECT_EQ(levels->GetCommonLevelNumber(), level) << what;
        EXPECT_EQ(levels->GetCurrentLevelMaxProgressPercent(), percent) << what;
        EXPECT_EQ(levels->GetBonusLevelNumber(), bonus) << what;
    }
};

TEST_F(DamagedProgressTest, ADamagedFileGivesWayToItsGoodBackupWhichIsWrittenBack) {
    struct Case {
        const char* what;
        SaveBytes file;
        const char* message;
    };
    constexpr const char* DAMAGED_BUT_RESTORED =
        "File \"progress.bin\" did not read cleanly but a backup was used successfully";
    const Case cases[] = {
        {"empty", {}, "File \"progress.bin\" was 0 bytes but a backup was used successfully"},
        {"cut inside the version", Cut(NEWER, 2), DAMAGED_BUT_RESTORED},
        {"cut inside the level (6 bytes)", Cut(NEWER, 6), DAMAGED_BUT_RESTORED},
        {"ends after the level, short of what version 0 holds", Cut(NEWER, 8), DAMAGED_BUT_RESTORED},
    };
    for (const Case& c : cases) {
        folder.Put("progress.bin", c.file);
        folder.Put("progress.bin1", GOOD);
        log.Clear();
        StartUp();
        ExpectLevel(7, 40, 3, c.what);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.what;
        ASSERT_TRUE(world->RunUntilSaved());
        EXPECT_EQ(folder.Get("progress.bin"), GOOD) << c.what << ": the backup is restored in its place";
        EXPECT_EQ(folder.Get("progress.bin1"), GOOD) << c.what;

        log.Clear();
        StartUp();  // the next launch finds the progress again, with nothing to repair
        ExpectLevel(7, 40, 3, c.what);
        EXPECT_TRUE(log.Messages(LogLevel::Error).empty()) << c.what << ": " << log.Messages(LogLevel::Error).front();
    }
}

TEST_F(DamagedProgressTest, AFolderInPlaceOfTheFileIsNamedAsOneAndTheBackupIsUsed) {
    std::filesystem::create_directories(folder.File("progress.bin"));
    folder.Put("progress.bin1", GOOD);
    StartUp();
    ExpectLevel(7, 40, 3, "a folder named progress.bin");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Save \"progress.bin\" is a folder, not a file"));
    for (const std::string& message : log.Messages(LogLevel::Error))
        EXPECT_EQ(message.find("0 bytes"), std::string::npos) << message;
}

TEST_F(DamagedProgressTest, ASaveAfterADamagedLoadNeverCopiesTheDamageOverTheBackup) {
    for (const bool restoredFirst : {false, true}) {
        const std::string what = restoredFirst ? "saved once the backup was written back" : "saved at once";
        folder.Put("progress.bin", Cut(NEWER, 6));
        folder.Put("progress.bin1", GOOD);
        StartUp();
        if (restoredFirst) {
            ASSERT_TRUE(world->RunUntilSaved());
        }
        WinALevel();
        ExpectLevel(8, 0, 3, what);
        EXPECT_EQ(folder.Get("progress.bin"), AFTER_A_WIN) << what;
        EXPECT_EQ(folder.Get("progress.bin1"), GOOD) << what;

        WinALevel();  // from now on the file is sound and backs up as usual
        EXPECT_EQ(folder.Get("progress.bin1"), AFTER_A_WIN) << what;
    }
}

TEST_F(DamagedProgressTest, WithoutAUsableBackupTheFallbacksAreUsedAndTheBackupIsLeftAlone) {
    struct Case {
        const char* what;
        SaveBytes file;
        std::optional<SaveBytes> backup;
        const char* message;
    };
    const Case cases[] = {
        {"no backup", Cut(NEWER, 6), std::nullopt,
         "File \"progress.bin\" did not read cleanly and no backup is available"},
        {"an empty file, no backup", {}, std::nullopt, "File \"progress.bin\" is 0 bytes and no backup is available"},
        {"an empty backup", Cut(NEWER, 6), SaveBytes{}, "Backup for file \"progress.bin\" is 0 bytes"},
        {"a cut backup", Cut(NEWER, 6), Cut(GOOD, 6), "Backup for file \"progress.bin\" did not read cleanly either"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder.File("progress.bin1"));
        folder.Put("progress.bin", c.file);
        if (c.backup) folder.Put("progress.bin1", *c.backup);
        log.Clear();
        StartUp();
        ExpectLevel(1, 1, 1, c.what);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.what;

        WinALevel();
        ExpectLevel(2, 0, 1, c.what);
        EXPECT_EQ(folder.Get("progress.bin"), Progress(2, 0, 1)) << c.what;
        EXPECT_EQ(folder.Get("progress.bin1"), c.backup) << c.what << ": the damaged file did not become the backup";
    }
}

// Offers are read by the file's version: an older file is shorter and still sound.
TEST_F(DamagedProgressTest, AnOlderShorterFileIsReadAsItIsAndKeepsItsPlace) {
    const SaveBytes older = Bytes({0, 0, 0, 0, 0, 9, 0, 0, 0});  // version 0: the rate offer only
    const SaveBytes backup = Bytes({2, 0, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 71, 0, 0, 0});
    folder.Put(OfferManager::SAVE_FILE_NAME, older);
    folder.Put(std::string(OfferManager::SAVE_FILE_NAME) + GameSave::BACKUP_SUFFIX, backup);

    OfferManager::SaveData data = GameSave::LoadFields(OfferManager::SAVE_FILE_NAME, OfferManager::SaveData::Read);
    EXPECT_FALSE(data.shouldTryToShowRateOffer);
    EXPECT_EQ(data.nextRateOfferTryLevel, 9);
    EXPECT_TRUE(data.shouldTryToShowInstagramOffer) << "what a version-0 file means";
    EXPECT_EQ(data.nextInstagramOfferTryLevel, OfferManager::FIRST_INSTAGRAM_OFFER_LEVEL);
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
    EXPECT_EQ(folder.Get(OfferManager::SAVE_FILE_NAME), older);

    // The same length of a version-2 file is cut short: its backup wins and is written back.
    folder.Put(OfferManager::SAVE_FILE_NAME, Cut(backup, older.size()));
    data = GameSave::LoadFields(OfferManager::SAVE_FILE_NAME, OfferManager::SaveData::Read);
    EXPECT_TRUE(data.shouldTryToShowRateOffer);
    EXPECT_EQ(data.nextRateOfferTryLevel, 5);
    EXPECT_FALSE(data.shouldTryToShowInstagramOffer);
    EXPECT_EQ(data.nextInstagramOfferTryLevel, 71);
    EXPECT_EQ(folder.Get(OfferManager::SAVE_FILE_NAME), backup);
}

// The whole game: every module's file is damaged after a first launch, with the file of that
// launch as its backup; the next launch finds every module's state again.
class DamagedSavesGameTest : public testsupport::HeadlessGameTest {
protected:
    std::filesystem::path Saves() const { return data.Path() / GameSave::SAVES_FOLDER; }
    std::map<std::string, SaveBytes> ReadSaves() const {
        std::map<std::string, SaveBytes> files;
        for (const auto& entry : std::filesystem::directory_iterator(Saves())) {
            std::optional<std::string> text = engine::ReadFile(entry.path());
            if (text) files[entry.path().filename().string()] = SaveBytes(text->begin(), text->end());
        }
        return files;
    }
    void Put(const std::string& name, const SaveBytes& bytes) const {
        std::string error;
        ASSERT_TRUE(engine::WriteFileAtomically(Saves() / name, std::string(bytes.begin(), bytes.end()), error))
            << error;
    }
    void PlayUntilTheLevelIsReady() {
        ASSERT_TRUE(game->RunUntil([] { return LevelReady(); }, 60 * 30));
        game->RunFrames(30);
        game.reset();  // writes whatever is still queued
    }
};

TEST_F(DamagedSavesGameTest, EveryModuleFindsItsStateAgainInTheBackup) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    PlayUntilTheLevelIsReady();
    std::map<std::string, SaveBytes> good;
    for (const auto& [name, bytes] : ReadSaves())
        if (name.ends_with(".bin")) good[name] = bytes;
    ASSERT_TRUE(good.contains(LevelManager::SAVE_FILE_NAME) && good.contains(SessionManager::SAVE_FILE_NAME));

    std::map<std::string, std::string> messages;  // what each damage is reported as
    for (const auto& [name, bytes] : good) {
        const bool empty = messages.size() % 2 == 0;
        Put(name + GameSave::BACKUP_SUFFIX, bytes);
        Put(name, empty ? SaveBytes{} : Cut(bytes, bytes.size() - 1));
        messages[name] = "File \"" + name + (empty ? "\" was 0 bytes" : "\" did not read cleanly") +
                         " but a backup was used successfully";
    }
    engine::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(Launch());
    PlayUntilTheLevelIsReady();

    std::map<std::string, SaveBytes> expected = good;
    GameSave lastSession(good[SessionManager::SAVE_FILE_NAME], SessionManager::SAVE_FILE_NAME);
    GameSave nextSession(GameSave::Type::WRITE, SessionManager::SAVE_FILE_VERSION);
    SessionManager::SaveData{SessionManager::SaveData::Read(lastSession).sessionNum + 1}.Write(nextSession);
    expected[SessionManager::SAVE_FILE_NAME] = nextSession.GetData();
    const std::map<std::string, SaveBytes> after = ReadSaves();
    for (const auto& [name, bytes] : good) {
        EXPECT_TRUE(log.Contains(LogLevel::Error, messages[name])) << messages[name];
        if (name == NotificationManager::SAVE_FILE_NAME) {
            // Planned anew at every start: what carries over is the player's answer and the content
            // rotation's seed, which a file of defaults would have drawn afresh.
            GameSave was(good[name], name), is(after.at(name), name);
            const NotificationManager::SaveData before = NotificationManager::SaveData::Read(was);
            const NotificationManager::SaveData now = NotificationManager::SaveData::Read(is);
            EXPECT_EQ(now.contentSeed, before.contentSeed) << name;
            EXPECT_EQ(now.authorized, before.authorized) << name;
            EXPECT_GT(now.sessionStarts.size(), before.sessionStarts.size()) << name;
            // Rewritten at least once since: its backup is one of its own sound versions.
            GameSave backup(after.at(name + GameSave::BACKUP_SUFFIX), name);
            EXPECT_EQ(NotificationManager::SaveData::Read(backup).contentSeed, before.contentSeed) << name;
            EXPECT_TRUE(backup.ReadCleanly()) << name << ": the backup is a sound file";
        } else if (name == TesselAdManager::SAVE_FILE_NAME) {
            // The cross-promotion panel shown at the level's start counts its show: the ads carry
            // over with their paths and marks, each shown at least as often as before.
            GameSave was(good[name], name), is(after.at(name), name);
            const TesselAdManager::SaveData before = TesselAdManager::SaveData::Read(was);
            const TesselAdManager::SaveData now = TesselAdManager::SaveData::Read(is);
            EXPECT_EQ(now.downloadPath, before.downloadPath);
            EXPECT_EQ(now.eTag, before.eTag);
            ASSERT_EQ(now.ads.size(), before.ads.size());
            for (size_t i = 0; i < now.ads.size(); ++i) {
                EXPECT_EQ(now.ads[i].adId, before.ads[i].adId);
                EXPECT_EQ(now.ads[i].clicked, before.ads[i].clicked);
                EXPECT_GE(now.ads[i].showCount, before.ads[i].showCount);
            }
            GameSave backup(after.at(name + GameSave::BACKUP_SUFFIX), name);
            TesselAdManager::SaveData::Read(backup);
            EXPECT_TRUE(backup.ReadCleanly()) << name << ": the backup is a sound file";
        } else {
            EXPECT_EQ(after.at(name), expected[name]) << name;
            EXPECT_EQ(after.at(name + GameSave::BACKUP_SUFFIX), bytes) << name << ": the backup is the sound file";
        }
    }
}

}  // namespace
