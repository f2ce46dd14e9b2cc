// The challenges as a player meets them: the menu opened from the start menu by real taps, the
// locks and the unlock ad, the attempt across soft restarts, the end screens' way back to the
// menu, the file on disk, the start menu's marker, and the built-in player through the menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "app/CommandLine.h"
#include "app/MenuNavigator.h"
#include "engine/ui/Text.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/features/challenges/ChallengeStartMenu.h"
#include "src/features/challenges/ChallengesManager.h"
#include "src/features/challenges/ChallengesMenu.h"
#include "src/features/challenges/ChallengesNotificationController.h"
#include "src/levels/LevelGenerator.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/GameSaveManager.h"
#include "src/services/ads/AdManager.h"
#include "src/ui/endscreens/FailMenu.h"
#include "src/ui/endscreens/WinMenu.h"
#include "src/ui/framework/Ui.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

// Runs a real game frame by frame, acts on it through taps on canvas paths and raised events, and
// checks the challenge manager, the visible objects and the save file together. A fixture test
// starts the game on a common level first, because the singletons it reads belong to that game,
// and then opens the menu or starts a challenge through the manager. Level changes are awaited as
// a transition that begins and then a level that is ready. Plain tests cover the record reader,
// the list colours and the option parser without a game, and two runs at the end judge the whole
// program by its exit value and output.
const std::string MENU = "ChallengesMenu";
const std::string LIST = MENU + "/ScrollRect/ListParent/Challenges/";
const std::string BOX = MENU + "/ChallengeBox";
const std::string VIDEO_BOX = MENU + "/VideoBox";
constexpr int CHALLENGES_LOCK_LEVEL = 10;  // the shipped start menu opens the button there

// Helpers that use ASSERT return void, as GoogleTest requires, and a fatal failure leaves only the
// helper itself. Callers therefore wrap them in ASSERT_NO_FATAL_FAILURE; without it a test would
// go on after a failed step.
class ChallengesTest : public GameUiFixture {
protected:
    // Dereferences the instance unchecked, so a game must have been started before the first call.
    ChallengesManager& Challenges() { return *ChallengesManager::instance; }
    // Builds a navigator over the current game on each call, so none is left pointing at a game
    // that a test has dropped with game.reset().
    MenuNavigator Menus() { return MenuNavigator(*game); }

    void StartAtLevel(int level, CommandLine options = {}) {
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        ASSERT_NO_FATAL_FAILURE(PlayCommonLevel(level));
    }
    // Setting up what earlier sessions left behind (not the behaviour under test).
    void MarkFinished(int count) {
        // Sets the flags in memory only, with no win and no call to Save. MarkFinished(2) marks
        // indexes 0 and 1, which makes #3 the next in line. Call it after the game has started and
        // before the menu is opened.
        for (int i = 0; i < count; ++i) Challenges().GetChallenge(i)->finished = true;
    }
    void OpenMenu() {
        std::string error;
        ASSERT_TRUE(Menus().OpenFromStartMenu("challenges", error)) << error;
    }
    // Takes a zero-based index, while the rows are named from one: TapChallenge(2) taps
    // "Challenge3/Button". The short run afterwards gives a box time to appear, or, for a locked
    // row, time to appear wrongly.
    void TapChallenge(int index) {
        ASSERT_TRUE(Menus().TapWhenShown(LIST + "Challenge" + std::to_string(index + 1) + "/Button")) << index;
        RunSeconds(0.1f);
    }
    bool Shown(const std::string& path) { return Menus().FindShown(path) != nullptr; }
    std::string TextOf(const std::string& path) {
        engine::SceneObject* object = CanvasObject().Find(path);
        return object && object->GetComponent<engine::Text>() ? object->GetComponent<engine::Text>()->text : "<none>";
    }
    // Taps the challenge box's start and waits for the challenge's level to be ready.
    void StartFromBox() {
        // The tap must set off the transition almost at once, hence the limit of 10 against the
        // 600 allowed for the level to become ready.
        ASSERT_TRUE(Menus().TapWhenShown(BOX + "/Box/Buttons/Start"));
        ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 10));
        ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    }
    // Waits for the transition to begin before waiting for a ready level. With the second wait
    // alone, the level being left could already count as ready and the test would go on too early.
    // It must be called before the transition is over, or the first wait runs out.
    void WaitForNewLevel() {
        ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 600));
        ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    }
    // The auto parameter takes events of different types, with data such as Fail(10, true) or
    // without such as SkipLevel{}.
    void Raise(const auto& event) { EventManager::instance->Call(event); }
    // Wins by event instead of playing the level through, then runs a few frames so that what
    // follows the win can happen. The tests touch the level beforehand, so the win falls into a
    // level in play.
    void Win() {
        Raise(Events::Progression::SkipLevel{});
        RunSeconds(0.1f);
    }
    std::filesystem::path SaveFile(const std::string& name = ChallengesManager::SAVE_FILE_NAME) {
        return data.Path() / "Saves" / name;
    }
    // Lets some frames pass so that a save still waiting can be handed over, then flushes. Tests
    // call this before they read or remove a save file; otherwise a late write could change the
    // result.
    void FlushSaves() {
        RunSeconds(0.2f);
        if (GameSaveManager::instance) GameSaveManager::instance->Flush();
    }
    // Reads the file back through the same reader the game uses. The version is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    ChallengesManager::SaveData SavedOnDisk() {
        FlushSaves();
        std::ifstream in(SaveFile(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        GameSave save(SaveBytes(bytes.begin(), bytes.end()), "challenges.bin");
        EXPECT_EQ(save.GetVersion(), ChallengesManager::SAVE_FILE_VERSION);
        return ChallengesManager::SaveData::Read(save);
    }
};

TEST_F(ChallengesTest, OnlyTheFirstIsOpenAndEachFinishOpensTheNext) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(CHALLENGES_LOCK_LEVEL));
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    EXPECT_TRUE(Object(LIST + "Challenge2/Lock").IsActiveSelf());
    EXPECT_FALSE(Object(LIST + "Challenge1/Lock").IsActiveSelf());
    // Index 1 is #2, still locked because #1 is unfinished. Both boxes are checked, so a locked
    // row can offer neither a start nor an ad.
    ASSERT_NO_FATAL_FAILURE(TapChallenge(1));
    EXPECT_FALSE(Shown(BOX)) << "a locked challenge does nothing";
    EXPECT_FALSE(Shown(VIDEO_BOX));

    ASSERT_NO_FATAL_FAILURE(TapChallenge(0));
    ASSERT_TRUE(Shown(BOX));
    EXPECT_EQ(TextOf(BOX + "/Box/TopBar/Title"), "Challenge #1");
    EXPECT_EQ(TextOf(BOX + "/Box/Description"), "Don't eat the red blocks");

    ASSERT_NO_FATAL_FAILURE(StartFromBox());
    EXPECT_EQ(Challenges().GetActiveChallengeNumber(), 1);
    EXPECT_EQ(LevelManager::instance->loadedLevelType, static_cast<int>(LevelManager::LevelType::CHALLENGE));
    EXPECT_TRUE(MessageManager::instance->AskBool("IsChallengeLevel"));
    ASSERT_NO_FATAL_FAILURE(TouchLevel());
    Win();
    EXPECT_TRUE(Challenges().GetChallenge(0)->finished);
    EXPECT_TRUE(Challenges().WasCurrentChallengeFinishedForFirstTime());

    // The win screen's way on comes back to the menu, on common levels again, with #2 open.
    ASSERT_TRUE(Menus().TapWhenShown("WinMenu/NextButton", 60 * 5));
    ASSERT_NO_FATAL_FAILURE(WaitForNewLevel());
    EXPECT_FALSE(Challenges().IsAnyChallengeActive());
    EXPECT_EQ(LevelManager::instance->loadedLevelType, static_cast<int>(LevelManager::LevelType::COMMON));
    EXPECT_EQ(LevelManager::instance->GetCommonLevelNumber(), CHALLENGES_LOCK_LEVEL) << "a challenge win moves no level on";
    ASSERT_TRUE(Shown(MENU));
    EXPECT_FALSE(Shown(BOX)) << "a finished challenge opens no box";
    // The menu has to be up as soon as the level is ready, but the row marks are read only after a
    // second more, which leaves time for them to change.
    RunSeconds(1.0f);
    EXPECT_TRUE(Object(LIST + "Challenge1/CheckMark").IsActiveSelf());
    EXPECT_FALSE(Object(LIST + "Challenge2/Lock").IsActiveSelf());
    EXPECT_TRUE(Object(LIST + "Challenge3/Lock").IsActiveSelf());
    // Only #1 may be stored as finished. That #2 is now open is not a finish, so its record must
    // stay false.
    const ChallengesManager::SaveData saved = SavedOnDisk();
    ASSERT_EQ(saved.records.size(), 15u);
    EXPECT_TRUE(saved.records[0].finished);
    EXPECT_FALSE(saved.records[1].finished);
    EXPECT_TRUE(saved.hasPlayedAnyChallenge);
}

TEST_F(ChallengesTest, EveryThirdWaitsForItsUnlockAdWhichOpensItForGood) {
    struct Case {
        const char* name;
        bool ads;
    };
    // Both passes must end the same way: with ads switched off the button still has to lead to the
    // challenge box, or the player could never get past #3.
    for (const Case& c : {Case{"with ads", true}, Case{"without ads", false}}) {
        SCOPED_TRACE(c.name);
        const bool ads = c.ads;
        // The setting has to be in place before the game's first frame, so it goes in through the
        // hook. The flag is captured by value, so the stored function does not depend on a
        // variable of this loop pass.
        beforeFirstFrame = [ads] { App::currentConfig.ads = ads; };
        // The game goes before the file does, so that it cannot write the file again. Without the
        // removal the second pass would load #3 as already unlocked. If there is no file,
        // std::filesystem::remove just returns false.
        game.reset();
        std::filesystem::remove(SaveFile());
        ASSERT_NO_FATAL_FAILURE(StartAtLevel(CHALLENGES_LOCK_LEVEL));
        MarkFinished(2);
        ASSERT_NO_FATAL_FAILURE(OpenMenu());
        EXPECT_TRUE(Object(LIST + "Challenge3/NumberLayout/Video").IsActiveSelf());
        EXPECT_TRUE(Challenges().IsAnyChallengeVideoLocked());
        ASSERT_NO_FATAL_FAILURE(TapChallenge(2));
        ASSERT_TRUE(Shown(VIDEO_BOX));
        EXPECT_FALSE(Shown(BOX));
        EXPECT_EQ(TextOf(VIDEO_BOX + "/Box/TopBar/Title"), "Challenge #3");
        // Only the pass with ads waits for one to be loaded, since a tap before that would have
        // nothing to show.
        if (ads) {
            ASSERT_TRUE(game->RunUntil([] { return AdManager::instance->IsRewardedAdReady(); }, 60 * 30));
        }
        ASSERT_TRUE(Menus().TapWhenShown(VIDEO_BOX + "/Box/Buttons/Start"));
        // The test ad plays and closes by itself; then the challenge box for #3 comes up.
        ASSERT_TRUE(game->RunUntil([&] { return Shown(BOX); }, 60 * 40));
        EXPECT_FALSE(Shown(VIDEO_BOX));
        EXPECT_EQ(TextOf(BOX + "/Box/TopBar/Title"), "Challenge #3");
        EXPECT_FALSE(Object(LIST + "Challenge3/NumberLayout/Video").IsActiveSelf());
        EXPECT_FALSE(Challenges().IsAnyChallengeVideoLocked());
        // at() throws on a list that is too short, which fails the test instead of reading past
        // the end.
        EXPECT_TRUE(SavedOnDisk().records.at(2).specialUnlockConditionComplete) << "unlocked before it is ever played";
        // The configuration is static and outlives the game, so the hook and the setting are put
        // back for whatever starts next.
        beforeFirstFrame = nullptr;
        App::currentConfig.ads = true;
    }
}

TEST_F(ChallengesTest, AFailedUnlockAdChangesNothing) {
    CommandLine options;
    // Makes the test ad close before it has earned its reward, so the tap on the start button
    // leads to an ad that does not count.
    options.adsSdk = {"showOutcome=closed-early"};
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(CHALLENGES_LOCK_LEVEL, options));
    MarkFinished(2);
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    ASSERT_NO_FATAL_FAILURE(TapChallenge(2));
    ASSERT_TRUE(Menus().TapWhenShown(VIDEO_BOX + "/Box/Buttons/Start"));
    // There is no event to wait for when nothing should happen, so a fixed time passes that leaves
    // room for the ad to play and close.
    RunSeconds(20.0f);
    EXPECT_FALSE(Shown(BOX));
    EXPECT_TRUE(Challenges().IsVideoLocked(2));
}

// Follows one attempt through start, soft restart, fail, revive and win. The active number must
// stay 1 all the way, and only the restart after the win may clear it.
TEST_F(ChallengesTest, TheAttemptLivesAcrossRestartsAndARevivedWinStillFinishesIt) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(CHALLENGES_LOCK_LEVEL));
    Challenges().StartChallenge(0);
    ASSERT_NO_FATAL_FAILURE(WaitForNewLevel());
    ASSERT_EQ(Challenges().GetActiveChallengeNumber(), 1) << "starting a challenge must not end its attempt";
    EXPECT_FLOAT_EQ(LevelGenerator::instance->GetLevelRotation(), 45.0f);
    // Challenge levels carry no gems and no key, which the built-in player's results confirm with
    // a gem count of 0.
    EXPECT_EQ(GameManager::instance->totalGemNum, 0);
    EXPECT_FALSE(GameManager::instance->hasKey);
    RunSeconds(0.5f);
    EXPECT_TRUE(Shown("ChallengeStartMenu"));
    EXPECT_EQ(TextOf("ChallengeStartMenu/Banner/Title"), "Challenge #1");
    // The common level is 10 here, so 1 and 2 can be told apart from the common level's own number
    // and the one after it.
    EXPECT_EQ(TextOf("ProgressBar/CurrentLevelCircle/CurrentLevel"), "1") << "the HUD shows the challenge's number";
    EXPECT_EQ(TextOf("ProgressBar/NextLevelCircle/NextLevel"), "2");

    ASSERT_NO_FATAL_FAILURE(RestartLevel());
    EXPECT_EQ(Challenges().GetActiveChallengeNumber(), 1) << "a soft restart keeps a running attempt";

    ASSERT_NO_FATAL_FAILURE(TouchLevel());
    Raise(Events::Progression::Fail(10, true));
    // A fail marks the try as over, yet the attempt itself must survive it: if the number were
    // cleared here, the win after a revive would have no challenge to finish.
    EXPECT_TRUE(Challenges().GetChallenge(0)->tryOver);
    Raise(Events::Progression::Revive{});
    EXPECT_EQ(Challenges().GetActiveChallengeNumber(), 1) << "the revived level is still the challenge";
    Win();
    EXPECT_TRUE(Challenges().GetChallenge(0)->finished);
    ASSERT_NO_FATAL_FAILURE(RestartLevel());
    EXPECT_FALSE(Challenges().IsAnyChallengeActive());
}

TEST_F(ChallengesTest, TheFailScreenAndTheStartScreensHomeGoBackToTheMenuOnThatChallenge) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(CHALLENGES_LOCK_LEVEL));
    // Finishing #1 opens #2. Using the second challenge lets the box title prove that the menu
    // returns to the challenge just left and not simply to the first.
    MarkFinished(1);
    struct Case {
        const char* name;
        // Each case supplies its own way out of the level. The functions return void so that
        // ASSERT works inside them, and the loop's wrapper passes a failure on to the test.
        std::function<void()> leave;
    };
    const std::vector<Case> cases = {
        {"fail screen",
         [this] {
             ASSERT_NO_FATAL_FAILURE(TouchLevel());
             Raise(Events::Progression::Fail(10, true));
             ASSERT_TRUE(Menus().TapWhenShown("FailMenu/DeclineButton", 60 * 15));
         }},
        {"start screen's home", [this] { ASSERT_TRUE(Menus().TapWhenShown("ChallengeStartMenu/HomeButton")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting through the manager needs no tap, so the second pass can begin while the menu
        // and box of the first are still open.
        Challenges().StartChallenge(1);
        ASSERT_NO_FATAL_FAILURE(WaitForNewLevel());
        ASSERT_EQ(Challenges().GetActiveChallengeNumber(), 2);
        ASSERT_NO_FATAL_FAILURE(c.leave());
        ASSERT_NO_FATAL_FAILURE(WaitForNewLevel());
        EXPECT_FALSE(Challenges().IsAnyChallengeActive()) << "back on common levels";
        EXPECT_EQ(LevelManager::instance->loadedLevelType, static_cast<int>(LevelManager::LevelType::COMMON));
        EXPECT_TRUE(Shown(MENU));
        EXPECT_TRUE(Shown(BOX)) << "on the same, unfinished challenge";
        EXPECT_EQ(TextOf(BOX + "/Box/TopBar/Title"), "Challenge #2");
        EXPECT_FALSE(Shown("StartMenu/ButtonsBar")) << "the start menu waits behind the challenges menu";
    }
}

// A second win of a finished challenge must leave the disk alone. The test takes one save file
// away after the expected writes and looks at the end whether it has come back.
TEST_F(ChallengesTest, AFinishedChallengeWonAgainEarnsNothingAndWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(CHALLENGES_LOCK_LEVEL));
    MarkFinished(1);
    Challenges().Save();
    Challenges().StartChallenge(0);  // the first start of any challenge is saved
    ASSERT_NO_FATAL_FAILURE(WaitForNewLevel());
    // The writes from Save and from the first start must be on disk before the file is removed;
    // one arriving later would bring it back and look like a write caused by the win.
    FlushSaves();
    std::filesystem::remove(SaveFile("challenges.bin1"));
    ASSERT_NO_FATAL_FAILURE(TouchLevel());
    Win();
    EXPECT_FALSE(Challenges().WasCurrentChallengeFinishedForFirstTime());
    // No reward and no way on: the win screen goes back by itself.
    RunSeconds(1.5f);
    // Checked while the win screen is still up. The time run before this must stay short enough
    // that WaitForNewLevel can still see the transition of the automatic return.
    EXPECT_FALSE(Shown("WinMenu/NextButton"));
    EXPECT_FALSE(Shown("WinMenu/RewardButton"));
    ASSERT_NO_FATAL_FAILURE(WaitForNewLevel());
    EXPECT_TRUE(Shown(MENU));
    FlushSaves();
    EXPECT_FALSE(std::filesystem::exists(SaveFile("challenges.bin1"))) << "challenges.bin was written again";
}

// One press may undo one layer only: the first closes the box and must leave the menu, the second
// closes the menu. The menu gets half a second to go, the box has to be gone at once.
TEST_F(ChallengesTest, TheBackKeyClosesTheBoxThenTheMenu) {
    ASSERT_NO_FATAL_FAILURE(StartAtLevel(CHALLENGES_LOCK_LEVEL));
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    ASSERT_NO_FATAL_FAILURE(TapChallenge(0));
    ASSERT_TRUE(Shown(BOX));
    PressBack();
    EXPECT_FALSE(Shown(BOX));
    EXPECT_TRUE(Shown(MENU));
    PressBack();
    RunSeconds(0.5f);
    EXPECT_FALSE(Shown(MENU));
    EXPECT_TRUE(Shown("StartMenu"));
}

TEST_F(ChallengesTest, TheButtonsMarkerShowsFromLevelTwentyUntilAChallengeIsStarted) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const std::string badge = "StartMenu/ButtonsBar/CHALLENGEButton/Notifications/Badge";
    // The two sides of the limit: at 19 the marker must be off, at 20 on. The rule in ShouldShow
    // and the badge object are checked separately, so a badge that does not follow its rule is
    // caught.
    for (const int level : {19, 20}) {
        SCOPED_TRACE(level);
        ASSERT_NO_FATAL_FAILURE(PlayCommonLevel(level));
        RunSeconds(1.0f);
        EXPECT_EQ(ChallengesNotificationController::ShouldShow(), level >= 20);
        EXPECT_EQ(Object(badge).IsActiveSelf(), level >= 20);
    }
    Challenges().StartChallenge(0);
    ASSERT_NO_FATAL_FAILURE(WaitForNewLevel());
    ASSERT_NO_FATAL_FAILURE(RestartLevel());  // abandon: the reload is a challenge again; home out of it
    ASSERT_TRUE(Menus().TapWhenShown("ChallengeStartMenu/HomeButton"));
    ASSERT_NO_FATAL_FAILURE(WaitForNewLevel());
    // Going home from a challenge opens the challenges menu over the start menu, so it is hidden
    // to bring the button and its badge to the front again.
    Ui().Invoke("HideChallengesMenu");
    RunSeconds(1.0f);
    // Challenges do not move the common level, so it is still 20 and only the started challenge
    // can have turned the marker off.
    EXPECT_FALSE(ChallengesNotificationController::ShouldShow());
    EXPECT_FALSE(Object(badge).IsActiveSelf());
}

// ---- the file -----------------------------------------------------------------------------------------

SaveBytes FileBytes(int version, int count, int records, bool played, bool allFinished = true) {
    // Writes the count apart from the number of records really stored, so a test can make a file
    // whose count is wrong. The layout is the count, two flags per record, then the played flag.
    GameSave save(GameSave::Type::WRITE, version);
    save.WriteInt(count);
    for (int i = 0; i < records; ++i) {
        save.WriteBool(allFinished);
        // Records 0, 2, 4 and so on carry the unlock flag and the odd ones do not, while the
        // finished flag is the same for the whole file.
        save.WriteBool(i % 2 == 0);
    }
    save.WriteBool(played);
    return save.GetData();
}

TEST(ChallengesFileTest, RecordsAreReadAsFarAsTheDataGoes) {
    struct Case {
        const char* name;
        int count;
        int records;
        size_t expectRecords;
    };
    // With a count of 100 over 15 records, the data holds 30 record flags and one more. The reader
    // must stop after 15 pairs and take the last flag as the played flag, not as the start of a
    // sixteenth record. A negative count gives no records, and the flag is still read.
    const Case cases[] = {
        {"fifteen", 15, 15, 15},
        {"fewer than fifteen", 3, 3, 3},
        {"more than fifteen", 17, 17, 17},
        {"a count beyond the data", 100, 15, 15},
        {"a damaged, huge count", 2'000'000'000, 15, 15},
        {"a negative count", -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSave save(FileBytes(1, c.count, c.records, true), "challenges.bin");
        const ChallengesManager::SaveData data = ChallengesManager::SaveData::Read(save);
        EXPECT_EQ(data.records.size(), c.expectRecords);
        EXPECT_TRUE(data.hasPlayedAnyChallenge) << "the flag after the records is still found";
        // Nothing may be left over, which shows that the reader ended exactly behind the played
        // flag.
        EXPECT_EQ(save.RemainingBytes(), 0u);
    }
}

class ChallengesFileLoadTest : public ChallengesTest {
protected:
    // Must run before StartGame, so the folder is created here because no game has made it yet.
    // The temporary stream closes at the end of the statement, which puts the whole file on disk
    // before anything loads it, and binary mode keeps the bytes unchanged.
    void WriteFile(const SaveBytes& bytes) {
        std::filesystem::create_directories(data.Path() / "Saves");
        std::ofstream(SaveFile(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(ChallengesFileLoadTest, AnOlderOrShortFileLeavesTheRestUnfinished) {
    struct Case {
        const char* name;
        SaveBytes bytes;
        // Counted over the challenges the game has, not over the records: seventeen stored records
        // still give 15.
        int finished;  // challenges read as finished
        bool played;
    };
    const std::vector<Case> cases = {
        {"version 0 is treated as absent", FileBytes(0, 15, 15, true), 0, false},
        {"three records", FileBytes(1, 3, 3, true), 3, true},
        {"seventeen records", FileBytes(1, 17, 17, true), 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.bytes);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        int finished = 0;
        for (int i = 0; i < Challenges().GetChallengeCount(); ++i) finished += Challenges().GetChallenge(i)->finished;
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(Challenges().HasAnyChallengeBeenPlayed(), c.played);
        // Starts behind the finished ones: after three records it checks 3 to 14, and with 15
        // finished it has nothing to check. For version 0 it covers the whole list and shows that
        // the unlock flags in the ignored file did not slip through.
        for (int i = c.finished; i < Challenges().GetChallengeCount(); ++i)
            EXPECT_FALSE(Challenges().GetChallenge(i)->specialUnlockConditionComplete) << i;
        // Only the version 0 case gets here. SavedOnDisk also checks the version, so the old file
        // must have been replaced by a current one.
        if (c.finished == 0) {
            const ChallengesManager::SaveData saved = SavedOnDisk();
            EXPECT_EQ(saved.records.size(), 15u) << "rewritten in the current layout";
        }
        // Ends the game before the next file is written, so it cannot save over that file and the
        // next start loads afresh.
        game.reset();
    }
}

// ---- colours ------------------------------------------------------------------------------------------

TEST(ChallengesMenuColorTest, TheListRunsFromBlueOverGreenAndYellowToRed) {
    struct Case {
        int index;
        bool finished;
        bool locked;
        engine::Color expected;
    };
    // Finishing multiplies the four channels by 0.75, alpha included: 0.654902 becomes 0.491177.
    // The locked grey falls from 0.55 at index 5 to 0.28 at index 14, which is 0.03 per row.
    const Case cases[] = {
        {0, false, false, {0.0f, 0.654902f, 1.0f, 1.0f}},           // light blue
        {6, false, false, {0.0f, 1.0f, 0.3f, 1.0f}},                // green
        {9, false, false, {1.0f, 1.0f, 0.0f, 1.0f}},                // yellow
        {14, false, false, {1.0f, 1.0f / 6.0f, 0.0f, 1.0f}},        // red
        {0, true, false, {0.0f, 0.491177f, 0.75f, 0.75f}},          // finished: darker
        {5, false, true, {0.55f, 0.55f, 0.55f, 1.0f}},              // locked: grey, darker down the list
        {14, false, true, {0.28f, 0.28f, 0.28f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const engine::Color color = ChallengesMenu::ElementColor(c.index, 15, c.finished, c.locked);
        // Compared channel by channel with a tolerance, since values such as 1/6 have no exact
        // float.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(color[k], c.expected[k], 1e-4f) << k;
    }
}

// ---- the command line and the built-in player ---------------------------------------------------------

TEST(ChallengesCommandLineTest, OpenAndChallengesAreCheckedOptions) {
    std::string error;
    auto line = CommandLine::Parse({"--open", "challenges"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->open, "challenges");
    line = CommandLine::Parse({"--bot", "--challenges", "15"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->challenges, 15);
    // The full messages are compared, so rewording one in the parser breaks this test. The count
    // of 0 comes with --bot, so that the number itself is what gets refused.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--open", "shop"}, "option --open knows the screens: challenges, skins, idle, roulette, chestroom, not 'shop'"},
        {{"--challenges", "3"}, "option --challenges needs --bot"},
        {{"--bot", "--challenges", "0"}, "option --challenges needs a positive number, not '0'"},
    };
    for (const auto& [args, expected] : bad) {
        EXPECT_FALSE(CommandLine::Parse(args, error));
        EXPECT_EQ(error, expected);
    }
    EXPECT_NE(CommandLine::Usage().find("--open SCREEN"), std::string::npos);
    EXPECT_NE(CommandLine::Usage().find("--challenges N"), std::string::npos);
}

class ChallengesRunTest : public testsupport::HeadlessGameTest {};

TEST_F(ChallengesRunTest, OpeningALockedScreenIsRefusedWithTheReason) {
    CommandLine options;
    options.open = "challenges";
    options.frames = 300;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    std::ostringstream out;
    // Run returns 1 when the screen cannot be opened and leaves the reason in Error(); a run that
    // succeeds returns 0, as the next test expects.
    EXPECT_EQ(game->Run(out), 1);
    EXPECT_NE(game->Error().find("the start menu's challenges button is locked until level 10"), std::string::npos)
        << game->Error();
}

TEST_F(ChallengesRunTest, TheBuiltInPlayerWinsChallengesThroughTheMenusIncludingAnUnlockAd) {
    std::filesystem::create_directories(data.Path() / "Saves");
    {
        GameSave progress(GameSave::Type::WRITE, LevelManager::SAVE_FILE_VERSION);
        // Starts the player on the level where the challenges button opens. The file has to exist
        // before Launch, or the menu would be locked as in the test above.
        LevelManager::SaveData{CHALLENGES_LOCK_LEVEL, 0, 1}.Write(progress);
        const SaveBytes& bytes = progress.GetData();
        std::ofstream(data.Path() / "Saves" / LevelManager::SAVE_FILE_NAME, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CommandLine options;
    options.bot = true;
    // Three is the smallest number that reaches an unlock ad: #1 and #2 open by winning, #3 waits
    // for its ad.
    options.challenges = 3;
    options.traceEvents = false;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    std::ostringstream out;
    ASSERT_EQ(game->Run(out), 0) << game->Error();
    std::istringstream lines(out.str());
    std::vector<nlohmann::json> results;
    // Keeps only the lines that look like JSON results, so other output never reaches the parser,
    // which would throw on it.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{' && line.find("\"type\"") != std::string::npos) results.push_back(nlohmann::json::parse(line));
    // Fatal because the loop below indexes three results; the whole output is printed to show what
    // happened instead.
    ASSERT_EQ(results.size(), 3u) << out.str();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i]["type"], "CHALLENGE");
        EXPECT_EQ(results[i]["number"], i + 1);
        EXPECT_EQ(results[i]["result"], "WON") << results[i].dump();
        EXPECT_EQ(results[i]["gems"], 0);
    }
    ASSERT_NE(ChallengesManager::instance, nullptr);
    // The unlock flag on #3 shows that the player went through the ad and did not get into the
    // challenge some other way.
    EXPECT_TRUE(ChallengesManager::instance->GetChallenge(2)->specialUnlockConditionComplete);
}

}  // namespace
}  // namespace menustest
