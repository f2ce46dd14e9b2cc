// Which level comes next: replay mapping, playthroughs, the bonus schedule, challenges and
// progress.bin, driven by the level events as the frame loop raises them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <optional>
#include <set>

#include "engine/core/Log.h"
#include "src/core/KRandom.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/progression/Progression.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;
using savetest::Bytes;

namespace {

// Drives the level manager through whole sequences of level starts, wins and fails and checks
// which level it asks for next. StartWith builds a world from a Config, subscribes to LoadLevel
// and runs one frame so that stored progress is loaded. LevelStart then raises PreInit and returns
// the newest recorded LoadLevel, while Win and Fail end the level that was started. Schedule tests
// depend on that alternation, since the type of the started level decides which counter a win
// advances. Files for progress.bin must be in place before StartWith.
ProgressionConfig Config(int common, int bonus, std::vector<int> unique = {}, int minPerBonus = 3, int maxPerBonus = 5) {
    ProgressionConfig config;
    config.commonLevelCount = common;
    config.bonusLevelCount = bonus;
    config.uniqueLevels = std::move(unique);
    config.minLevelsPerBonus = minPerBonus;
    config.maxLevelsPerBonus = maxPerBonus;
    return config;
}

// Both ends are included: Range(1, 10) holds ten numbers.
std::vector<int> Range(int first, int last) {
    std::vector<int> numbers(static_cast<size_t>(last - first + 1));
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

// progress.bin holding these three numbers (version 0, little-endian int32s).
SaveBytes Progress(int common, int percent, int bonus) {
    // The four zero bytes are the version. Each value is shifted as unsigned, so negative numbers
    // come out in two's complement: -7 becomes F9 FF FF FF.
    SaveBytes bytes(4, 0);
    for (const int value : {common, percent, bonus})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    return bytes;
}

struct Loaded {
    LevelType type;
    int number;
    friend bool operator==(const Loaded&, const Loaded&) = default;
};

// Lets gtest print a failed comparison as a level type and number instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Loaded& loaded) {
    return out << nlohmann::json(loaded.type).dump() << " " << loaded.number;
}

class FakeChallenges : public ChallengeSource {
public:
    FakeChallenges() { instance = this; }
    // -1 means that no challenge is running; any index from 0 up makes the next level a challenge.
    int active = -1;
    std::vector<int> started;
    int GetActiveChallengeIndex() const override { return active; }
    void StartChallenge(int index) override { started.push_back(index); }
};

class LevelManagerTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    std::optional<savetest::SaveWorld> world;
    LevelManager* levels = nullptr;
    std::vector<Loaded> loaded;

    // Can be called again in one test: emplace destroys the former world before it builds the new
    // one.
    void StartWith(const ProgressionConfig& config) {
        world.emplace();
        world->managers->AddComponent<Progression>(config);
        levels = world->managers->AddComponent<LevelManager>();
        EventManager::instance->AddListener<Events::Progression::LoadLevel>(
            this, [this](const Events::Progression::LoadLevel& e) { loaded.push_back({e.levelType, e.levelNumber}); });
        // The managers initialise in this frame, so levels has its stored numbers only after it.
        world->RunFrames(1);
    }
    Loaded LevelStart() {
        world->Raise<Events::Core::PreInit>();
        // Relies on LoadLevel being raised inside the PreInit call. If none came, this would
        // return the level before it, or have nothing to return on the first start.
        return loaded.back();
    }
    void Win() { world->Raise(Events::Progression::Win(0, false, 0)); }
    void Fail(int progress) { world->Raise(Events::Progression::Fail(progress, true)); }
    // Plays common levels until a bonus level starts; the number of common levels won on the way.
    int WinsUntilBonus() {
        for (int wins = 0; wins < 100; ++wins) {
            // The bonus level has been started and not ended when this returns, so the caller has
            // to Win or Fail it before counting again.
            if (LevelStart().type == LevelType::BONUS) return wins;
            Win();
        }
        // Reached when a hundred wins bring no bonus level; -1 fails the caller's lower bound
        // instead of looping for ever.
        return -1;
    }
};

TEST_F(LevelManagerTest, ReplaysFollowTheShuffledOrderByLevelNumber) {
    StartWith(Config(100, 30));
    const std::vector<int> order = levels->GetShuffledLevelNumbers();
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the order must be 1 to 100 again, so no level is missing or doubled.
    EXPECT_EQ(sorted, Range(1, 100));
    EXPECT_NE(order.front(), 100) << "the last level never comes straight back";
    // Pinned: changing the generator or the shuffle would move every replaying player to another level.
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 5), (std::vector<int>{23, 87, 26, 39, 42}));

    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::COMMON, 100), 100);
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::COMMON, 101), order[0]);
    // Past the last level the position is (number - 1) % 100: 150 gives 149 % 100 = 49, and 201
    // starts the same order again at 0.
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::COMMON, 150), order[49]);
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::COMMON, 201), order[0]);
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::BONUS, 30), 30);
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::BONUS, 31), 1);
    // Bonus levels repeat in plain order without the shuffle: (75 - 1) % 30 + 1 = 15. Challenge
    // numbers pass through unchanged.
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::BONUS, 75), 15);
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::CHALLENGE, 7), 7);

    // (level - 1) / 100 in whole numbers, so 1000 gives 999 / 100 = 9. Level 100 still belongs to
    // the first playthrough.
    for (auto [level, playthrough] : {std::pair{1, 0}, {100, 0}, {101, 1}, {200, 1}, {201, 2}, {1000, 9}}) {
        levels->commonLevelNumber = level;
        EXPECT_EQ(levels->GetPlaythroughIndex(), playthrough) << level;
    }
}

TEST_F(LevelManagerTest, UniqueLevelsAreNeverReplayed) {
    StartWith(Config(100, 30, Range(1, 10)));
    const std::vector<int>& order = levels->GetShuffledLevelNumbers();
    ASSERT_EQ(order.size(), 90u);
    EXPECT_EQ(levels->GetRepeatableCommonLevelCount(), 90);
    EXPECT_TRUE(std::none_of(order.begin(), order.end(), [](int level) { return level <= 10; }));
    // The position depends on the number alone: the first replay is not the order's first entry.
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::COMMON, 101), order[10]);
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::COMMON, 190), order[9]);
    // The first playthrough has all 100 levels and later ones only the 90 repeatable ones, so 101
    // to 190 is one playthrough and 191 begins the next.
    for (auto [level, playthrough] : {std::pair{101, 1}, {190, 1}, {191, 2}}) {
        levels->commonLevelNumber = level;
        EXPECT_EQ(levels->GetPlaythroughIndex(), playthrough) << level;
    }
}

TEST_F(LevelManagerTest, TheLastLevelNeverLeadsTheReplayOrder) {
    StartWith(Config(3, 0));
    for (int count = 3; count <= 120; ++count) {
        // SetConfig rebuilds the order, so one manager can be taken through all the sizes.
        levels->SetConfig(Config(count, 0));
        EXPECT_NE(levels->GetShuffledLevelNumbers().front(), count) << count << " levels";
    }
    // With one repeatable level nothing can move it; the order is built all the same.
    levels->SetConfig(Config(3, 0, {1, 2}));
    EXPECT_EQ(levels->GetShuffledLevelNumbers(), (std::vector<int>{3}));
    // With a single entry the position is 9 % 1 = 0, so any replay lands on level 3.
    EXPECT_EQ(levels->GetRetargetedLevelNumber(LevelType::COMMON, 10), 3);
}

TEST_F(LevelManagerTest, ABonusLevelFollowsEveryThreeToFiveWonCommonLevels) {
    // Seeded before the manager exists, so that a spacing drawn during startup is repeatable too.
    KRandom::Seed(5);
    StartWith(Config(100, 30, {}, 3, 5));
    std::set<int> spacings;
    for (int bonus = 1; bonus <= 30; ++bonus) {
        const int wins = WinsUntilBonus();
        ASSERT_GE(wins, 3);
        ASSERT_LE(wins, 5);
        spacings.insert(wins);
        EXPECT_EQ(loaded.back(), (Loaded{LevelType::BONUS, bonus}));
        // Winning the bonus level is what moves on to the next number; without it the same bonus
        // level would start again and the count of wins would be 0.
        Win();
    }
    EXPECT_GE(spacings.size(), 2u) << "the spacing is drawn anew after each bonus level";
    EXPECT_EQ(levels->GetBonusLevelNumber(), 31);
}

TEST_F(LevelManagerTest, NoBonusLevelRightAfterAFailOrTheChestRoom) {
    // With both limits at 1 a bonus level is due after each common win, so any start that brings a
    // common level instead shows an exception at work.
    StartWith(Config(100, 10, {}, 1, 1));
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::COMMON, 1}));
    Win();
    levels->OnChestRoomJustClosed();
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::COMMON, 2})) << "the first start after the chest room";
    Fail(40);
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::COMMON, 2})) << "a retry is not interrupted by a bonus level";
    Win();
    // The postponed bonus level is not lost: it comes at the first start that follows a win with
    // no chest room in between.
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::BONUS, 1}));
    Fail(10);
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::BONUS, 1})) << "a failed bonus level is played again";
    EXPECT_EQ(levels->GetCurrentLevelMaxProgressPercent(), 0) << "bonus fails leave the best progress";
    Win();
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::COMMON, 3}));
    Win();
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::BONUS, 2}));
}

TEST_F(LevelManagerTest, AChallengeLevelLeavesTheProgressAlone) {
    StartWith(Config(100, 10));
    FakeChallenges challenges;
    levels->commonLevelNumber = 12;
    levels->bonusLevelNumber = 3;
    challenges.active = 4;
    // The index counts from 0 and level numbers from 1, so index 4 loads challenge level 5.
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::CHALLENGE, 5}));
    EXPECT_TRUE(levels->isChallengeActivated);
    Fail(70);
    EXPECT_EQ(levels->GetCurrentLevelMaxProgressPercent(), 70) << "best progress counts on challenges too";
    Win();
    EXPECT_FALSE(levels->isChallengeActivated);
    // The win ended the challenge and did not count as a common or bonus win, so both numbers set
    // above are unchanged.
    EXPECT_EQ(levels->GetCommonLevelNumber(), 12);
    EXPECT_EQ(levels->GetBonusLevelNumber(), 3);
}

TEST_F(LevelManagerTest, ProgressIsSavedAfterEveryWinAndFail) {
    StartWith(Config(100, 10));
    ASSERT_TRUE(world->RunUntilSaved());
    EXPECT_EQ(folder.Get("progress.bin"), Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0})) << "first run";

    LevelStart();
    Fail(35);
    // The lower result does not replace the better one: 35 is what the file keeps.
    Fail(20);
    ASSERT_TRUE(world->RunUntilSaved());
    EXPECT_EQ(folder.Get("progress.bin"), Bytes({0, 0, 0, 0, 1, 0, 0, 0, 35, 0, 0, 0, 1, 0, 0, 0}));
    LevelStart();
    Win();
    ASSERT_TRUE(world->RunUntilSaved());
    // The win moves to level 2 and clears the best progress, which belongs to a single level.
    EXPECT_EQ(folder.Get("progress.bin"), Bytes({0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(LevelManagerTest, StoredProgressIsLoadedAndAShortFileFallsBackToOne) {
    folder.Put("progress.bin", Bytes({0, 0, 0, 0, 12, 0, 0, 0}));
    // Has to exist before StartWith, because the errors are logged while the file is being loaded.
    engine::LogCapture log;
    StartWith(Config(100, 10));
    EXPECT_EQ(levels->GetCommonLevelNumber(), 12);
    // The file ends after the level number. Both missing fields fall back to 1, the percentage as
    // well, although a first run starts it at 0.
    EXPECT_EQ(levels->GetCurrentLevelMaxProgressPercent(), 1);
    EXPECT_EQ(levels->GetBonusLevelNumber(), 1);
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 3u) << "two reads, and no backup to turn to";
    EXPECT_EQ(MessageManager::instance->AskInt("CommonLevel"), 12);
    EXPECT_FALSE(MessageManager::instance->AskBool("IsBonusLevel"));
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::COMMON, 12}));
}

TEST_F(LevelManagerTest, StoredValuesOutOfRangeFallBackToOneWithAnError) {
    struct Case {
        int common, percent, bonus;
        int errors;
    };
    // One error for each value out of range: levels must be at least 1 and the percentage from 0
    // to 100. In the second case -7 and -2 are replaced while the valid 50 is kept.
    for (const Case c : {Case{0, 0, 1, 1}, Case{-7, 50, -2, 2}, Case{3, 250, 0, 2}, Case{3, -1, 2, 1}}) {
        SCOPED_TRACE(std::to_string(c.common) + " " + std::to_string(c.percent) + " " + std::to_string(c.bonus));
        world.reset();  // its last writes land first
        folder.Put("progress.bin", Progress(c.common, c.percent, c.bonus));
        // Recorded levels of the case before would otherwise still be in the list that LevelStart
        // reads.
        loaded.clear();
        engine::LogCapture log;
        StartWith(Config(100, 10, {}, 1, 1));
        EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), static_cast<size_t>(c.errors));
        EXPECT_EQ(levels->GetCommonLevelNumber(), c.common >= 1 ? c.common : 1);
        EXPECT_EQ(levels->GetCurrentLevelMaxProgressPercent(), c.percent >= 0 && c.percent <= 100 ? c.percent : 1);
        EXPECT_EQ(levels->GetBonusLevelNumber(), c.bonus >= 1 ? c.bonus : 1);
        // A level with a file, not an empty one that is won at once.
        const int level = levels->GetCommonLevelNumber();
        EXPECT_EQ(LevelStart(), (Loaded{LevelType::COMMON, level}));
        Win();
        // The spacing of 1 brings the bonus level straight after the first win, so the repaired
        // bonus number is used as well.
        EXPECT_EQ(LevelStart(), (Loaded{LevelType::BONUS, levels->GetBonusLevelNumber()}));
    }
}

TEST_F(LevelManagerTest, TheLargestLevelNumbersDoNotWrapRound) {
    folder.Put("progress.bin", Progress(INT_MAX, 0, INT_MAX));
    engine::LogCapture log;
    StartWith(Config(100, 10, {}, 1, 1));
    EXPECT_TRUE(log.Messages(engine::LogLevel::Error).empty()) << "large, but a level number";
    ASSERT_EQ(levels->GetCommonLevelNumber(), INT_MAX);
    const Loaded common = LevelStart();
    EXPECT_EQ(common.type, LevelType::COMMON);
    // The replay position is taken from INT_MAX - 1, so no step may go past the int range; the
    // result has to be one of the 100 real levels.
    EXPECT_GE(common.number, 1);
    EXPECT_LE(common.number, 100);
    EXPECT_GT(levels->GetPlaythroughIndex(), 0);
    Win();
    // One more would overflow, so the number stays at the maximum after a win.
    EXPECT_EQ(levels->GetCommonLevelNumber(), INT_MAX);
    // 2147483646 % 10 + 1 = 7.
    EXPECT_EQ(LevelStart(), (Loaded{LevelType::BONUS, (INT_MAX - 1) % 10 + 1}));
    Win();
    EXPECT_EQ(levels->GetBonusLevelNumber(), INT_MAX);
}

}  // namespace
