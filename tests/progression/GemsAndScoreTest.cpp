// The gem balance and the score: events in, events and save files out.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/Log.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/progression/Progression.h"
#include "src/progression/ScoreManager.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;
using savetest::Bytes;
namespace P = Events::Progression;

namespace {

// Drives the gem and score managers through progression events and checks their getters, the
// events they raise and the save files they write. A test first puts any save files into the
// folder, then calls StartUp, which builds the world, adds the managers and subscribes recorders
// for the events of interest. From then on tests raise Start, Win, Fail and Revive as a level
// would and read the files back through Saved. The order matters because the managers take their
// stored values at startup, so a file put in place later would not be seen.
class GemsAndScoreTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    // Empty until StartUp, so a test can write save files before any manager exists. Declared
    // after folder, so the world is destroyed while the folder is still there.
    std::optional<savetest::SaveWorld> world;
    GemManager* gems = nullptr;
    ScoreManager* score = nullptr;
    LevelManager* levels = nullptr;
    std::vector<int> gemCounts;  // every GemCountChanged
    std::vector<int> scores;     // every ScoreChanged
    std::vector<std::string> raised;

    void StartUp() {
        world.emplace();
        ProgressionConfig config;
        config.commonLevelCount = 60;
        world->managers->AddComponent<Progression>(config);
        levels = world->managers->AddComponent<LevelManager>();
        gems = world->managers->AddComponent<GemManager>();
        score = world->managers->AddComponent<ScoreManager>();
        EventManager& events = *EventManager::instance;
        events.AddListener<P::GemCountChanged>(this, [this](const P::GemCountChanged& e) {
            gemCounts.push_back(e.gemCount);
        });
        events.AddListener<P::ScoreChanged>(this, [this](const P::ScoreChanged& e) { scores.push_back(e.score); });
        events.AddListener<P::AddGems>(this, [this](const P::AddGems& e) {
            raised.push_back("add " + std::to_string(e.count));
        });
        events.AddListener<P::SpendGems>(this, [this](const P::SpendGems& e) {
            raised.push_back("spend " + std::to_string(e.count));
        });
        events.AddListener<Events::UI::AddGemParticlesWorld>(this, [this](const Events::UI::AddGemParticlesWorld& e) {
            raised.push_back("particles " + std::to_string(e.particleCount) + " at " + std::to_string(int(e.position.x)) +
                             "," + std::to_string(int(e.position.y)) + "," + std::to_string(int(e.position.z)));
        });
        // Runs at least one frame, in which the managers start and load, and waits until the files
        // written at startup are on disk, so tests begin from a settled state.
        ASSERT_TRUE(world->RunUntilSaved());
    }
    // Lets queued writes finish before reading; without that wait the writer thread could still be
    // busy and the old bytes would come back.
    std::optional<SaveBytes> Saved(const std::string& name) {
        world->RunUntilSaved();
        return folder.Get(name);
    }
};

// The values fit one step per level up to 10, then one per 2 levels up to 30, per 3 up to 60, per
// 4 up to 100, per 5 up to 200 and per 10 beyond. Level 210 gives 10 + 10 + 10 + 10 + 20 + 1 = 61.
// Level 11 stays at 10 because a half step is dropped, and levels below 1 give 0.
TEST_F(GemsAndScoreTest, TheMultiplierRisesEverSlowerWithTheLevel) {
    for (auto [level, multiplier] : {std::pair{-5, 0}, {0, 0}, {1, 1}, {10, 10}, {11, 10}, {12, 11}, {30, 20},
                                     {31, 20}, {60, 30}, {100, 40}, {200, 60}, {210, 61}, {1000, 140}})
        EXPECT_EQ(ScoreManager::ComputeScoreMultiplier(level), multiplier) << "level " << level;
}

TEST_F(GemsAndScoreTest, GemsPickedUpInALevelAreWrittenWhenItEnds) {
    StartUp();
    EXPECT_EQ(Saved("gems.bin"), Bytes({0, 0, 0, 0, 0, 0, 0, 0})) << "a missing file starts at zero";
    world->Raise<P::Start>();
    world->Raise(P::AddGems(1));
    world->Raise(P::AddGems(1));
    EXPECT_EQ(gems->GetGemCount(), 2);
    EXPECT_EQ(gems->GetCurrentLevelCollectedGemCount(), 2);
    EXPECT_EQ(gemCounts, (std::vector<int>{1, 2}));
    EXPECT_EQ(Saved("gems.bin"), Bytes({0, 0, 0, 0, 0, 0, 0, 0})) << "quitting now would lose them";

    // The end of the level is what writes the two gems; until here the file still held 0 while the
    // manager counted 2.
    world->Raise(P::Fail(50, true));
    EXPECT_EQ(Saved("gems.bin"), Bytes({0, 0, 0, 0, 2, 0, 0, 0})) << "kept after a fail";
    world->Raise(P::AddGems(25));
    EXPECT_EQ(Saved("gems.bin"), Bytes({0, 0, 0, 0, 27, 0, 0, 0})) << "a batch is written at once";
    world->Raise<P::Start>();
    // Start resets the per-level count only; the balance stays at 2 + 25 = 27.
    EXPECT_EQ(gems->GetCurrentLevelCollectedGemCount(), 0);
    EXPECT_EQ(gemCounts.back(), 27);
}

TEST_F(GemsAndScoreTest, SpendingMoreThanTheBalanceIsIgnored) {
    folder.Put("gems.bin", Bytes({0, 0, 0, 0, 30, 0, 0, 0}));
    StartUp();
    // A charge one above the balance is refused whole, not cut down to 30, and raises no
    // GemCountChanged. A charge of exactly the balance goes through and leaves 0.
    world->Raise(P::SpendGems(31));
    EXPECT_EQ(gems->GetGemCount(), 30);
    EXPECT_TRUE(gemCounts.empty());
    world->Raise(P::SpendGems(30));
    EXPECT_EQ(gems->GetGemCount(), 0);
    EXPECT_EQ(gemCounts, (std::vector<int>{0}));
    EXPECT_EQ(Saved("gems.bin"), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GemsAndScoreTest, GrantsOfNoGemsAndNegativeChargesAreRefusedWithAnError) {
    folder.Put("gems.bin", Bytes({0, 0, 0, 0, 30, 0, 0, 0}));
    StartUp();
    world->Raise<P::Start>();
    // Capturing starts after StartUp, so the three errors counted below come from the three
    // refused events alone.
    engine::LogCapture log;
    world->Raise(P::AddGems(0));
    world->Raise(P::AddGems(-4));
    world->Raise(P::SpendGems(-5));
    EXPECT_EQ(gems->GetGemCount(), 30);
    EXPECT_EQ(gems->GetCurrentLevelCollectedGemCount(), 0);
    EXPECT_TRUE(gemCounts.empty());
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 3u);
    // A level end writes the balance, so this shows that the refused amounts did not reach the
    // file either.
    world->Raise(P::Win(0, false, 0));
    EXPECT_EQ(Saved("gems.bin"), Bytes({0, 0, 0, 0, 30, 0, 0, 0}));
}

TEST_F(GemsAndScoreTest, TheGemCommandsRaiseTheGrantsAndCharges) {
    folder.Put("gems.bin", Bytes({0, 0, 0, 0, 10, 0, 0, 0}));
    StartUp();
    struct Case {
        const char* command;
        int argument;
        std::vector<std::string> raised;
        int balance;
    };
    // The rows run in order on one balance: 10, 50, 5, 5, 12, 13, 13, 0, 0. setgems raises the
    // difference as a grant or a charge, a negative addgems counts by its size, and spendgems is
    // cut to what is there, so 1000 becomes 13. Grants of 40 and 7 both send 20 particles, a grant
    // of 1 sends none, and a command that changes nothing raises nothing.
    const Case cases[] = {
        {"setgems", 50, {"add 40", "particles 20 at 100,100,0"}, 50},
        {"setgems", 5, {"spend 45"}, 5},
        {"setgems", 5, {}, 5},
        {"addgems", -7, {"add 7", "particles 20 at 100,100,0"}, 12},
        {"addgems", 1, {"add 1"}, 13},
        {"addgems", 0, {}, 13},
        {"spendgems", 1000, {"spend 13"}, 0},
        {"setgems", -3, {}, 0},
    };
    for (const Case& c : cases) {
        raised.clear();
        const std::string command = c.command;
        // The command only raises the event; the manager's own handling of it changes the balance
        // before the call returns, so both can be checked at once.
        if (command == "setgems") gems->SetGemsCommand(c.argument);
        if (command == "addgems") gems->AddGemsCommand(c.argument);
        if (command == "spendgems") gems->SpendGemsCommand(c.argument);
        EXPECT_EQ(raised, c.raised) << c.command << " " << c.argument;
        EXPECT_EQ(gems->GetGemCount(), c.balance) << c.command << " " << c.argument;
    }
}

TEST_F(GemsAndScoreTest, TheRunScoreSurvivesWinsAndFallsBackAtAFail) {
    folder.Put("progress.bin", Bytes({0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    folder.Put("score.bin", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0}));
    StartUp();
    world->Raise<P::Start>();
    // Level 12 comes from progress.bin: 10 for the first ten levels plus 1 for the next two. The
    // points below are multiplied by it, 5 * 11 = 55 and then 2 * 11 = 22 more.
    EXPECT_EQ(score->GetScoreMultiplier(), 11);
    world->Raise(P::AddScore(5));
    world->Raise(P::AddScore(2));
    EXPECT_EQ(scores, (std::vector<int>{55, 77}));
    world->Raise(P::Win(0, false, 0));
    // The win stores the running score of 77 and leaves the high score at 200, which it has not
    // reached.
    EXPECT_EQ(Saved("score.bin"), Bytes({0, 0, 0, 0, 77, 0, 0, 0, 200, 0, 0, 0}));

    world->Raise<P::Start>();
    EXPECT_EQ(score->GetScoreMultiplier(), 11) << "level 13 is odd";
    world->Raise(P::AddScore(13));  // 77 + 143 = 220 beats 200
    world->Raise(P::Fail(30, true));
    EXPECT_EQ(score->GetScore(), 0);
    EXPECT_EQ(score->GetHighscore(), 220);
    EXPECT_TRUE(score->IsHighscore());
    EXPECT_EQ(Saved("score.bin"), Bytes({0, 0, 0, 0, 0, 0, 0, 0, 220, 0, 0, 0}));

    // Counted after the fail, so that only the revive could add to it.
    const size_t changes = scores.size();
    world->Raise<P::Revive>();
    EXPECT_EQ(score->GetScore(), 220);
    EXPECT_EQ(scores.size(), changes) << "a revive raises no ScoreChanged";
    // The revive also writes the file, so the restored 220 would survive a quit.
    EXPECT_EQ(Saved("score.bin"), Bytes({0, 0, 0, 0, 220, 0, 0, 0, 220, 0, 0, 0}));

    world->Raise(P::Fail(30, true));
    world->Raise<P::Start>();
    EXPECT_FALSE(score->IsHighscore()) << "a new level start clears the failed run";
    world->Raise<P::Revive>();
    EXPECT_EQ(score->GetScore(), 0) << "so there is nothing left to revive";
}

TEST_F(GemsAndScoreTest, ARunThatScoredNothingIsNoHighscore) {
    StartUp();
    world->Raise<P::Start>();
    // Score and high score are both 0 here, and this tie is not taken as a high score.
    world->Raise(P::Fail(0, true));
    EXPECT_FALSE(score->IsHighscore());
    world->Raise<P::Start>();
    world->Raise(P::AddScore(4));
    world->Raise(P::Win(0, false, 0));
    world->Raise<P::Start>();
    world->Raise(P::Fail(0, true));
    world->Raise<P::Start>();
    world->Raise(P::AddScore(4));
    world->Raise(P::Fail(0, true));
    EXPECT_TRUE(score->IsHighscore()) << "equalling the high score counts";
}

TEST_F(GemsAndScoreTest, AChallengeLeavesTheScoreUntouched) {
    class ActiveChallenge : public ChallengeSource {
    public:
        // Registers itself in the static instance, through which the managers learn that a
        // challenge is running. It has to stay alive while the level events below are raised.
        ActiveChallenge() { instance = this; }
        int GetActiveChallengeIndex() const override { return 2; }
        void StartChallenge(int) override {}
    };
    folder.Put("score.bin", Bytes({0, 0, 0, 0, 9, 0, 0, 0, 50, 0, 0, 0}));
    StartUp();
    ActiveChallenge challenge;
    world->Raise<P::Start>();
    world->Raise(P::AddScore(10));
    world->Raise(P::Win(0, false, 0));
    world->Raise(P::Fail(0, true));
    world->Raise<P::Revive>();
    EXPECT_EQ(score->GetScore(), 9);
    EXPECT_EQ(score->GetHighscore(), 50);
    EXPECT_TRUE(scores.empty());
    EXPECT_EQ(Saved("score.bin"), Bytes({0, 0, 0, 0, 9, 0, 0, 0, 50, 0, 0, 0}));
    // Equal bytes alone would not show this, since a rewrite of the same values looks the same.
    // Replacing a save file leaves the former one as score.bin1, so its absence is the proof.
    EXPECT_FALSE(folder.Has("score.bin1")) << "score.bin was never rewritten";
}

}  // namespace
