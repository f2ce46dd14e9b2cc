// The cloud copy as a player meets it: two devices on one account share a cloud folder; the game
// starts up signed in, downloads "monolith.bin", and either takes the cloud's progress or keeps
// its own and puts it in the cloud. Run through the assembled game and the games-service stand-in.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "sdk/gamesservice/SavedGameStore.h"
#include "src/core/EventManager.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/GameSaveManager.h"
#include "src/persistence/Monolith.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/services/analytics/AbTest.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "src/services/gamesservice/GamesServiceManager.h"
#include "src/services/gamesservice/GamesServiceSaveManager.h"
#include "src/ui/menus/SignInButton.h"
#include "tests/ui/GameUiFixture.h"

namespace {

using namespace blockfall;
using engine::LogLevel;
using sdk::gamesservice::SavedGameStore;

// Writes the level as the first value of the save data, which is where LevelIn reads it back.
SaveBytes Progress(int level) {
    GameSave save(GameSave::Type::WRITE, LevelManager::SAVE_FILE_VERSION);
    LevelManager::SaveData{level, 0, 2}.Write(save);
    return save.GetData();
}

// The same count gives the same bytes, so the tests compare whole gems.bin files with a fresh call
// instead of parsing them.
SaveBytes Gems(int count) {
    GameSave save(GameSave::Type::WRITE, GemManager::SAVE_FILE_VERSION);
    GemManager::SaveData{count}.Write(save);
    return save.GetData();
}

// test.bin with one experiment's variant.
SaveBytes Experiment(const std::string& key, const std::string& variant) {
    GameSave save(GameSave::Type::WRITE, AbTest::SAVE_FILE_VERSION);
    AbTest::SaveData data;
    data.entries.push_back({key, {variant, true}});
    data.Write(save);
    return save.GetData();
}

// tessel.bin with no ads and the configuration server's ETag.
SaveBytes CrossPromotion(const std::string& eTag) {
    // The ETag serves as a marker: it tells whether the device's file or the cloud's reached the
    // manager.
    GameSave save(GameSave::Type::WRITE, TesselAdManager::SAVE_FILE_VERSION);
    TesselAdManager::SaveData data;
    data.eTag = eTag;
    data.Write(save);
    return save.GetData();
}

// The level a progress.bin holds, or nullopt without one.
std::optional<int> LevelIn(const std::optional<SaveBytes>& file) {
    // Four bytes of version and four of level are the least a usable file has; anything shorter
    // counts as no level instead of reading as 0.
    if (!file || file->size() < 8) return std::nullopt;
    GameSave save(*file, "progress.bin");
    return save.ReadInt(0);
}

// One test plays both devices: the inherited data folder is the device under test, and PutInCloud
// acts for the other one through the shared cloud folder. Set the service options and the frame
// count before Start, which copies them into the command line.
class CloudSaveTest : public menustest::GameUiFixture {
protected:
    testsupport::TempDir cloud;
    // Captures the log from before the game starts, so that tests can require a message or its
    // absence from the start-up as well.
    engine::LogCapture log;
    std::vector<std::string> service = {"signedIn=true"};
    std::optional<long> frames;  // for Game::Run

    // The overrides are static and would carry over into the next test. Clearing them in the
    // destructor also covers a test that an ASSERT ended early.
    ~CloudSaveTest() override { GamesServiceManager::SetServiceOverrides({}, {}); }

    std::filesystem::path Saves() const { return data.Path() / GameSave::SAVES_FOLDER; }
    // Writes the file directly, without the game's save code, so a running game does not learn of
    // it until something makes its modules read again. The ASSERT leaves only this helper, not the
    // calling test.
    void PutOnDevice(const std::string& name, const SaveBytes& bytes) {
        std::filesystem::create_directories(Saves());
        std::string error;
        ASSERT_TRUE(engine::WriteFileAtomically(Saves() / name, std::string(bytes.begin(), bytes.end()), error));
    }
    // An empty optional means there is no such file, which is different from a file without bytes.
    std::optional<SaveBytes> OnDevice(const std::string& name) const {
        std::optional<std::string> text = engine::ReadFile(Saves() / name);
        if (!text) return std::nullopt;
        return SaveBytes(text->begin(), text->end());
    }
    // Another device's upload: the monolith committed to the shared cloud folder.
    void PutInCloud(const SaveBytes& monolith) {
        // Uses a store object of its own on the folder, as a second device would, and so needs no
        // running game.
        SavedGameStore store(cloud.Path());
        std::string error;
        // Opening comes first because the commit needs the opened game, and its played time is the
        // base for the minute added below.
        std::optional<sdk::gamesservice::SavedGame> game = store.Open(Monolith::FILE_NAME, error);
        ASSERT_TRUE(game) << error;
        ASSERT_TRUE(
            store.Commit(*game, {game->metadata.totalPlayedTimeMs + 60'000, "other device"}, monolith, 0, error))
            << error;
    }
    // Packs sound files into a monolith; the overload that takes bytes is for tests that damage
    // them first.
    void PutInCloud(const Monolith::Entries& entries) { PutInCloud(Monolith::Pack(entries)); }
    // The cloud's files as the last upload left them.
    std::optional<Monolith::Entries> InCloud() const {
        // Reads the stored file itself and not the game's view of it, so it shows what another
        // device would get. No file gives nullopt quietly; a file that does not unpack also fails
        // the test.
        std::optional<std::string> text = engine::ReadFile(SavedGameStore(cloud.Path()).DataPath(Monolith::FILE_NAME));
        if (!text) return std::nullopt;
        std::string error;
        std::optional<Monolith::Entries> entries = Monolith::Unpack(SaveBytes(text->begin(), text->end()), error);
        EXPECT_TRUE(entries) << error;
        return entries;
    }
    // Gives nullopt both for a monolith that is not there and for an entry that is not in it. A
    // test that expects an entry to be gone should therefore also check that another one is still
    // present.
    static std::optional<SaveBytes> Entry(const std::optional<Monolith::Entries>& entries, const std::string& name) {
        if (!entries) return std::nullopt;
        for (const Monolith::Entry& entry : *entries)
            if (entry.name == name) return entry.data;
        return std::nullopt;
    }

    void Start() {
        // The rating card and the social offer are answered already: nothing covers the start menu.
        GameSave offers(GameSave::Type::WRITE, OfferManager::SAVE_FILE_VERSION);
        OfferManager::SaveData{false, 4, false, 6}.Write(offers);
        // A file that is already there stays, so a test can bring its own offers and a later Start
        // does not overwrite what the game saved.
        if (!OnDevice(OfferManager::SAVE_FILE_NAME)) PutOnDevice(OfferManager::SAVE_FILE_NAME, offers.GetData());
        CommandLine options;
        options.gamesService = service;
        options.cloudDir = cloud.String();
        options.frames = frames;
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
    }
    // The decision is made, uploads are done and every save is on disk.
    void Settle(int maxFrames = 60 * 60) {
        // All the conditions must hold in the same frame: the level is up, the load is decided, no
        // upload is running or queued, and the disk writer is idle. The default limit is a minute
        // of game time at 60 frames a second.
        ASSERT_TRUE(game->RunUntil(
            [] {
                const GamesServiceSaveManager* saves = GamesServiceSaveManager::instance;
                return LevelReady() && saves->IsLoadAllOver() && saves->IsUploadReady() && !saves->IsUploading() &&
                       saves->GetSaveQueue().empty() && GameSaveManager::instance->IsIdle();
            },
            maxFrames));
        // An upload may still begin just after the conditions were met; three frames let it start
        // and the second wait lets it finish.
        game->RunFrames(3);
        ASSERT_TRUE(game->RunUntil([] { return !GamesServiceSaveManager::instance->IsUploading(); }, maxFrames));
    }
    // Sends the event of a win instead of playing a level, then waits until the new progress is on
    // disk and in the cloud.
    void WinALevel() {
        EventManager::instance->Call(Events::Progression::Win(0, false, 0));
        ASSERT_NO_FATAL_FAILURE(Settle());
    }
};

// Answers quicker and slower than the start-up's five seconds of waiting: a slow download is
// decided in the background once the level is up, and restarts it when the cloud is ahead. With
// the sign-in answered at once, every module loads while the download is still under way.
const std::vector<std::string> LATENCIES[] = {{"signedIn=true", "answerLatencySeconds=0.25"},
                                              {"signedIn=true", "signInLatencySeconds=0", "answerLatencySeconds=8"}};

TEST_F(CloudSaveTest, ADeviceBehindTheCloudTakesTheCloudsProgressAndUploadsFromThere) {
    for (const std::vector<std::string>& latency : LATENCIES) {
        SCOPED_TRACE(latency.back());
        // The pass before ended at level 41 on both sides, so the device and the cloud are emptied
        // to give this latency the same starting point.
        std::filesystem::remove_all(Saves());
        std::filesystem::remove_all(cloud.Path());
        PutOnDevice("progress.bin", Progress(12));
        PutOnDevice("gems.bin", Gems(5));
        PutInCloud({{"progress.bin", Progress(40)}, {"gems.bin", Gems(300)}});
        // Must come before Start, which hands the options to the game.
        service = latency;
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Settle());

        EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 40);
        EXPECT_EQ(GemManager::instance->GetGemCount(), 300);
        EXPECT_EQ(LevelIn(OnDevice("progress.bin")), 40) << "the device follows the adopted copy";
        EXPECT_EQ(OnDevice("gems.bin"), Gems(300));

        // Adopting the cloud's copy is half of the check; the win shows that later saves build on
        // it, from 40 to 41, and go up again.
        ASSERT_NO_FATAL_FAILURE(WinALevel());
        EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 41);
        EXPECT_EQ(LevelIn(Entry(InCloud(), "progress.bin")), 41) << "the next save went up";
        // The gems did not change with the win, yet the upload still carries them, because the
        // monolith holds the files together.
        EXPECT_EQ(Entry(InCloud(), "gems.bin"), Gems(300));
    }
}

TEST_F(CloudSaveTest, ADeviceAheadOfTheCloudKeepsItsProgressAndOverwritesTheCloud) {
    for (const std::vector<std::string>& latency : LATENCIES) {
        SCOPED_TRACE(latency.back());
        std::filesystem::remove_all(Saves());
        std::filesystem::remove_all(cloud.Path());
        PutOnDevice("progress.bin", Progress(40));
        PutOnDevice("gems.bin", Gems(300));
        // The mirror of the test above: here the cloud has the lower level, and its 5 gems must
        // not replace the device's 300.
        PutInCloud({{"progress.bin", Progress(12)}, {"gems.bin", Gems(5)}, {"score.bin", {0, 0, 0, 0}}});
        service = latency;
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Settle());

        EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 40);
        EXPECT_EQ(GemManager::instance->GetGemCount(), 300);
        EXPECT_EQ(LevelIn(OnDevice("progress.bin")), 40);
        // Read once, so both entries checked below come from the same upload.
        const std::optional<Monolith::Entries> uploaded = InCloud();
        EXPECT_EQ(LevelIn(Entry(uploaded, "progress.bin")), 40) << "the cloud copy is the device's now";
        EXPECT_EQ(Entry(uploaded, "gems.bin"), Gems(300));
        // The right final numbers could also come from adopting the cloud and going back; the log
        // shows that no adoption took place. The capture spans both passes.
        EXPECT_FALSE(log.Contains(LogLevel::Info, "The cloud copy is ahead of the device and is adopted"));
    }
}

TEST_F(CloudSaveTest, AnAdoptedCopyReachesTheExperimentsAndTheCrossPromotionToo) {
    PutOnDevice("progress.bin", Progress(12));
    PutOnDevice(AbTest::SAVE_FILE_NAME, Experiment("color", "red"));
    // The device and the cloud hold different values for both modules, so the checks can tell
    // which copy was read. The level, 40 against 12, is what puts the cloud ahead.
    PutOnDevice(TesselAdManager::SAVE_FILE_NAME, CrossPromotion("\"device\""));
    PutInCloud({{"progress.bin", Progress(40)},
                {AbTest::SAVE_FILE_NAME, Experiment("color", "blue")},
                {TesselAdManager::SAVE_FILE_NAME, CrossPromotion("\"cloud\"")}});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Settle());

    ASSERT_EQ(LevelManager::instance->GetCommonLevelNumber(), 40);
    EXPECT_EQ(AbTest::instance->GetVariant("color"), "blue") << "the player keeps the experiment of the cloud";
    EXPECT_EQ(TesselAdManager::instance->eTag, "\"cloud\"");
    // The adopted variant must be on disk too, or the next start without the cloud would bring
    // back "red".
    EXPECT_EQ(OnDevice(AbTest::SAVE_FILE_NAME), Experiment("color", "blue"));
}

// The game ends in the frame after a win: the upload of the new progress has not gone out yet.
TEST_F(CloudSaveTest, SavesWaitingForUploadWhenTheGameEndsReachTheCloudFirst) {
    PutOnDevice("progress.bin", Progress(40));
    // Limits the later Run to a single frame, too few for the normal upload to be relied on.
    frames = 1;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Settle());
    // Fixes the starting point: the cloud holds 40 before the win, so a 41 found later was
    // uploaded during Run.
    ASSERT_EQ(LevelIn(Entry(InCloud(), "progress.bin")), 40);

    EventManager::instance->Call(Events::Progression::Win(0, false, 0));
    // Guards the premise: if the save had already left the queue, the test would pass without
    // showing anything about the end of the game.
    ASSERT_FALSE(GamesServiceSaveManager::instance->GetSaveQueue().empty());
    std::ostringstream out;
    EXPECT_EQ(game->Run(out), 0);
    EXPECT_EQ(LevelIn(Entry(InCloud(), "progress.bin")), 41) << "the cloud copy has the last progress";
    EXPECT_TRUE(GamesServiceSaveManager::instance->GetSaveQueue().empty());
    EXPECT_FALSE(GamesServiceSaveManager::instance->IsUploading());
}

TEST_F(CloudSaveTest, AServiceThatNeverAnswersDoesNotHoldUpTheEnd) {
    // The commit gets no answer, so an upload that has begun never completes.
    service = {"signedIn=true", "neverAnswer=commit"};
    PutOnDevice("progress.bin", Progress(40));
    frames = 1;
    ASSERT_NO_FATAL_FAILURE(Start());
    // The class's own Settle waits for uploads to finish and would run out of frames here, so the
    // test waits only until one is under way.
    ASSERT_TRUE(game->RunUntil([] { return GamesServiceSaveManager::instance->IsUploading(); }, 60 * 10));

    std::ostringstream out;
    // Run has to return with the normal exit code although the upload is still open; the warning
    // below is the trace it leaves.
    EXPECT_EQ(game->Run(out), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "The last saves could not be uploaded before the game ended"));
}

TEST_F(CloudSaveTest, ADamagedMonolithIsNeverHalfApplied) {
    // A sound progress.bin entry first, then a gems.bin entry cut short.
    SaveBytes cut = Monolith::Pack({{"progress.bin", Progress(40)}, {"gems.bin", Gems(300)}});
    // The last two bytes belong to the 8-byte gems.bin, which leaves 6 of them. The progress.bin
    // entry before it is still whole, so code that applied entries as it read them would show
    // level 40.
    cut.resize(cut.size() - 2);
    PutOnDevice("progress.bin", Progress(12));
    PutOnDevice("gems.bin", Gems(5));
    PutInCloud(cut);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Settle());

    // Both values are the device's: the sound entry was not taken either.
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 12);
    EXPECT_EQ(GemManager::instance->GetGemCount(), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Monolith entry \"gems.bin\" claims 8 bytes, 6 are left; the cloud copy is not used"))
        << testing::PrintToString(log.Messages(LogLevel::Error));
    EXPECT_EQ(LevelIn(Entry(InCloud(), "progress.bin")), 12) << "the damaged monolith was replaced by the device's";
}

TEST_F(CloudSaveTest, AfterSigningOutTheDeviceAloneKeepsTheSaves) {
    PutOnDevice("progress.bin", Progress(12));
    PutInCloud({{"progress.bin", Progress(40)}});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Settle());
    engine::SceneObject& button = Object("StartMenu/SignInButton");
    SignInButton& signIn = *button.GetComponent<SignInButton>();
    EXPECT_EQ(signIn.GetText(), "Sign out");
    // Taken before signing out, so that an upload made afterwards would show as a difference.
    const int uploads = GamesServiceSaveManager::instance->GetCompletedUploadCount();

    // The base fixture's Settle is named in full because the Settle of this class hides it, and it
    // is the base one that is wanted before a tap.
    menustest::GameUiFixture::Settle();
    Tap(button);
    RunSeconds(1.0f);
    EXPECT_EQ(signIn.GetText(), "Sign in");
    EXPECT_FALSE(GameSave::IsCloudSaveAvailable());

    EventManager::instance->Call(Events::Progression::Win(0, false, 0));
    // Waits for the disk alone, as no upload is expected once the player is signed out.
    ASSERT_TRUE(game->RunUntil([] { return GameSaveManager::instance->IsIdle(); }, 60 * 60));
    RunSeconds(1.0f);
    EXPECT_EQ(LevelIn(OnDevice("progress.bin")), 41);
    EXPECT_TRUE(GamesServiceSaveManager::instance->GetSaveQueue().empty()) << "nothing piles up for upload";
    EXPECT_EQ(GamesServiceSaveManager::instance->GetCompletedUploadCount(), uploads);
    // The cloud stays at the level it had before signing out while the device went on to 41.
    EXPECT_EQ(LevelIn(Entry(InCloud(), "progress.bin")), 40);

    // A module reading now reads the device, not the downloaded copy.
    PutOnDevice("gems.bin", Gems(77));
    // Makes the modules read their saves again. The 77 gems exist only on the device, and the
    // level would fall back to 40 if the downloaded copy were still in use.
    EventManager::instance->Call<Events::DataStorage::CloudSaveLoaded>();
    EXPECT_EQ(GemManager::instance->GetGemCount(), 77);
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 41);
}

TEST_F(CloudSaveTest, SigningInFromTheStartMenuTakesACloudThatIsAhead) {
    service = {"signedIn=false"};
    // Level 2: no road map comes before it to cover the start menu.
    PutOnDevice("progress.bin", Progress(2));
    PutInCloud({{"progress.bin", Progress(40)}, {"gems.bin", Gems(300)}});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Settle());
    // Until the player signs in, the higher level in the cloud has no effect.
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 2);
    engine::SceneObject& button = Object("StartMenu/SignInButton");
    EXPECT_EQ(button.GetComponent<SignInButton>()->GetText(), "Sign in");

    menustest::GameUiFixture::Settle();
    Tap(button);
    // Allows five seconds of game time for the sign-in, the download and the decision before the
    // scene change begins.
    ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 300))
        << "the game scene restarts with the cloud's state";
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 40);
    EXPECT_EQ(GemManager::instance->GetGemCount(), 300);
    // Looked up again, because the scene restarted and the reference taken before the tap may no
    // longer be valid.
    EXPECT_EQ(Object("StartMenu/SignInButton").GetComponent<SignInButton>()->GetText(), "Sign out");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Signed in as: Player"));
}

TEST_F(CloudSaveTest, ARefusedSignInLeavesEverythingOnTheDevice) {
    // The player starts signed out and the service turns the attempt down, so the tap leads to a
    // failure and not to a download.
    service = {"signedIn=false", "signIn=refused"};
    PutOnDevice("progress.bin", Progress(3));
    PutInCloud({{"progress.bin", Progress(40)}});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Settle());
    menustest::GameUiFixture::Settle();
    Tap(Object("StartMenu/SignInButton"));
    RunSeconds(2.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Sign-in failed"));
    EXPECT_EQ(Object("StartMenu/SignInButton").GetComponent<SignInButton>()->GetText(), "Sign in");
    // The cloud's level 40 was there to be taken, so staying at 3 shows that a failed sign-in
    // applies nothing.
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 3);
    EXPECT_FALSE(GameSave::IsCloudSaveAvailable());
}

TEST_F(CloudSaveTest, ADeleteWhileSignedInRemovesTheFileFromTheCloudAndTheDevice) {
    PutOnDevice("progress.bin", Progress(40));
    PutOnDevice("gems.bin", Gems(300));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Settle());
    // The cloud began empty, so this entry came from the device's first upload. Without this
    // check, its absence at the end would prove nothing.
    ASSERT_TRUE(Entry(InCloud(), "gems.bin"));

    GameSave::Delete("gems.bin");
    // Checked without running a frame: the file is gone at once for the game and on disk, and only
    // the cloud has to wait for the next upload.
    EXPECT_FALSE(GameSave::Exists("gems.bin"));
    EXPECT_FALSE(OnDevice("gems.bin"));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_FALSE(Entry(InCloud(), "gems.bin")) << "the next upload carries the copy without it";
    // The other file is still there, so the monolith was uploaded without gems.bin and not lost as
    // a whole.
    EXPECT_EQ(LevelIn(Entry(InCloud(), "progress.bin")), 40);
}

TEST_F(CloudSaveTest, AServiceThatNeverAnswersLeavesTheDeviceInCharge) {
    // The download is never answered, so the game's own time limit has to end the load.
    service = {"signedIn=true", "neverAnswer=read"};
    PutOnDevice("progress.bin", Progress(12));
    PutInCloud({{"progress.bin", Progress(40)}});
    ASSERT_NO_FATAL_FAILURE(Start());
    // Waits for the operation's time limit plus five seconds, at 60 frames a second, so the wait
    // follows the constant if it changes.
    ASSERT_TRUE(game->RunUntil([] { return GamesServiceSaveManager::instance->IsLoadAllOver(); },
                               static_cast<int>(60 * (GamesServiceSaveManager::OPERATION_TIMEOUT_SECONDS + 5))));
    RunSeconds(1.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not load \"monolith.bin\""));
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), 12);
    // With no copy read, the cloud does not count as available and saves go on using the device.
    EXPECT_FALSE(GameSave::IsCloudSaveAvailable());
    EXPECT_EQ(LevelIn(Entry(InCloud(), "progress.bin")), 40) << "a cloud that could not be read is left alone";
}

}  // namespace
