// Keys and the chest room's prizes: the key count and chestroom.bin, the key chance table, the
// tokens of a visit drawn without replacement, special rewards and their replacements, and a
// configuration without enough rewards to fill the room.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "engine/core/Log.h"
#include "src/core/KRandom.h"
#include "src/core/MessageManager.h"
#include "src/features/chestroom/ChestRoomManager.h"
#include "src/features/skins/SkinLooks.h"
#include "src/features/skins/SkinsManager.h"
#include "src/persistence/GameSave.h"
#include "tests/persistence/SaveTestSupport.h"

#ifndef BLOCKFALL_SOURCE_ASSETS
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

using namespace blockfall;

namespace {

using Config = ChestRoomConfig;
using Type = ChestRoomConfig::RewardType;

// Nine gem rewards worth 1..9 gems, each of weight 1.
Config NineGems() {
    // Each reward has its own value and the same weight, so the value read from a token tells
    // which entry was drawn, and a set of values shows whether an entry came twice.
    Config config;
    for (int i = 1; i <= 9; ++i) config.rewards.push_back({Type::COMMON, "gems", 1.0f, i, {}});
    // With all three chances at zero the offer depends on the index alone: a run at index 0, 1 or
    // 2 offers no key, and index 3 already lies past the table.
    config.keyProbabilities = {0.0f, 0.0f, 0.0f};
    config.chestSkinsPageIndex = 1;
    config.chestSkinsPageCount = 1;
    return config;
}

// A hole pack of two pages of nine; the second is the chest page.
SkinsConfig TwoPages() {
    SkinsConfig config;
    SkinsConfig::SkinPack pack;
    pack.id = "hole";
    pack.prices = {100};
    // Page 1 holds entries 9 to 17, so s9 to s17. The modulo lets the looks repeat when there are
    // fewer than eighteen, so each skin still names an existing look.
    for (int i = 0; i < 18; ++i)
        pack.skins.push_back({i == 0 ? std::string(UnlockableSkin::DEFAULT_ID) : "s" + std::to_string(i),
                              SkinLooks::All()[static_cast<size_t>(i) % SkinLooks::All().size()].name});
    config.skinPacks.push_back(pack);
    return config;
}

// StartUp builds a world with the room in it, and a second call acts as an application restart:
// folder is declared before world, so it outlives each one and keeps the files. The tests drive
// the room by events and by its own methods, then check its state, its answers to messages and the
// counts in announced.
class ChestRoomManagerTest : public ::testing::Test {
protected:
    engine::LogCapture quiet;  // the shipped files are not in the test's assets folder
    savetest::DataFolder folder;
    std::optional<savetest::SaveWorld> world;
    ChestRoomManager* room = nullptr;
    SkinsManager* skins = nullptr;
    std::vector<int> announced;  // every KeyCountChanged
    // The answer given to "IsBonusLevel". The listener reads it at the moment of the question, so
    // a test can switch it between runs without building a new world.
    bool bonus = false;

    void StartUp(const Config& config = NineGems(), bool withSkins = false) {
        // The pointer leads into the world that the next line destroys, so it must not keep its
        // old value.
        room = nullptr;
        world.reset();
        world.emplace();
        EventManager::instance->AddListener<Events::ChestRoom::KeyCountChanged>(
            this, [this](const Events::ChestRoom::KeyCountChanged& e) { announced.push_back(e.keyCount); });
        MessageManager::instance->Listen("IsBonusLevel", [this] { return bonus; });
        if (withSkins) {
            skins = world->managers->AddComponent<SkinsManager>();
            skins->SetConfig(TwoPages());
        }
        room = world->managers->AddComponent<ChestRoomManager>();
        room->SetConfig(config);
        ASSERT_TRUE(world->RunUntilSaved());
        // Counts announced while the world started are dropped, so a test compares just the events
        // it raised itself.
        announced.clear();
    }
    // One game-scene run: PreInit draws, Init notes the level, End moves the chance index on.
    bool Run(bool collectKey = false) {
        world->Raise<Events::Core::PreInit>();
        world->Raise<Events::Core::Init>();
        // Read between Init and the key's arrival, since collecting a key and ending the run
        // change the count and the index the offer rests on.
        const bool offered = room->IsKeyOffered();
        if (collectKey) world->Raise<Events::ChestRoom::AddKey>();
        world->Raise<Events::Core::End>();
        return offered;
    }
};

TEST_F(ChestRoomManagerTest, KeysCountUpToThreeAndAreSpentAndRefilled) {
    StartUp();
    EXPECT_TRUE(folder.Has(ChestRoomManager::SAVE_FILE_NAME)) << "a missing file is written at once";
    EXPECT_EQ(MessageManager::instance->AskInt("KeyCount"), 0);
    for (int i = 0; i < 4; ++i) world->Raise<Events::ChestRoom::AddKey>();
    EXPECT_EQ(room->GetKeyCount(), 3) << "a fourth key is lost";
    EXPECT_TRUE(room->IsChestAvailable());
    EXPECT_TRUE(announced.empty()) << "the HUD announces collected keys when they arrive";
    world->Raise<Events::ChestRoom::ConsumeKey>();
    world->Raise<Events::ChestRoom::ConsumeKey>();
    EXPECT_EQ(room->GetKeyCount(), 1);
    EXPECT_FALSE(room->IsChestAvailable());
    world->Raise<Events::ChestRoom::RefillKey>();
    // Spending and refilling announce the new count at once: 3 to 2, 2 to 1, then back to 3. The
    // four AddKey events left no entry.
    EXPECT_EQ(announced, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(MessageManager::instance->AskInt("KeyCount"), 3);
    EXPECT_EQ(MessageManager::instance->AskInt("ChestRoomSkinsPageIndex"), 1);
    EXPECT_EQ(MessageManager::instance->AskInt("ChestRoomSkinsPageCount"), 1);
}

TEST_F(ChestRoomManagerTest, TheKeyCountSurvivesARestartAndACloudCopyReplacesIt) {
    StartUp();
    world->Raise<Events::ChestRoom::AddKey>();
    world->Raise<Events::ChestRoom::AddKey>();
    // The second StartUp destroys this world, so the two keys must be on disk before it is called.
    ASSERT_TRUE(world->RunUntilSaved());
    StartUp();
    EXPECT_EQ(room->GetKeyCount(), 2);
    // The explicit length 8 is needed because the text begins with a zero byte; built from the
    // literal alone the string would be empty.
    folder.Put(ChestRoomManager::SAVE_FILE_NAME, savetest::BytesOf(std::string("\0\0\0\0\1\0\0\0", 8)));
    world->Raise<Events::DataStorage::CloudSaveLoaded>();
    EXPECT_EQ(room->GetKeyCount(), 1);
}

TEST_F(ChestRoomManagerTest, AShortFileGivesNoKeys) {
    // Put in place before StartUp, so the room meets the short file while loading. The missing
    // count has to end as zero.
    folder.Put(ChestRoomManager::SAVE_FILE_NAME, savetest::BytesOf(std::string("\0\0\0\0", 4)));  // the version alone
    StartUp();
    EXPECT_EQ(room->GetKeyCount(), 0);
}

TEST_F(ChestRoomManagerTest, TheKeyChanceFollowsTheTableAndIsCertainPastItsEnd) {
    Config config = NineGems();
    config.keyProbabilities = {0.0f, 0.0f, 0.0f};
    StartUp(config);
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Run());
    EXPECT_FALSE(Run());
    // The three runs above moved the index from 0 to 3, while three entries cover 0 to 2.
    EXPECT_TRUE(Run()) << "past the table's end a key is certain";
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Run(true));
    EXPECT_EQ(room->GetSessionsAfterLastKey(), 0) << "a collected key starts the table over";
    EXPECT_FALSE(Run());

    // Bonus levels neither offer a key nor move the index on.
    bonus = true;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Run());
    // The one ordinary run since the reset moved the index from 0 to 1. Had the five bonus runs
    // counted, it would be 6.
    EXPECT_EQ(room->GetSessionsAfterLastKey(), 1);
    bonus = false;

    // Three keys held: none offered, and one swallowed anyway still resets the index.
    room->SetKeysCommand(3);
    EXPECT_FALSE(Run(true));
    EXPECT_EQ(room->GetSessionsAfterLastKey(), 0);
    EXPECT_EQ(room->GetKeyCount(), 3);
}

TEST_F(ChestRoomManagerTest, EachStepOfTheTableOffersAKeyWithItsChance) {
    Config config = NineGems();
    config.keyProbabilities = {0.2f, 0.5f, 0.9f};
    StartUp(config);
    // Seeding after StartUp gives the trials a fixed starting state, however many numbers the
    // start itself has drawn.
    KRandom::Seed(21);
    // A measured share has a standard deviation of at most about 0.008 with 4000 trials (the
    // square root of 0.25 / 4000), so the tolerance of 0.03 is more than three deviations wide.
    constexpr int TRIALS = 4000;
    std::array<int, 3> offered{};
    for (int trial = 0; trial < TRIALS; ++trial) {
        // Three runs without collecting a key walk through index 0, 1 and 2, so each table entry
        // gets one try per trial.
        for (int step = 0; step < 3; ++step) offered[static_cast<size_t>(step)] += Run() ? 1 : 0;
        Run(true);  // back to the start of the table
        ASSERT_EQ(room->GetSessionsAfterLastKey(), 0);
        // The key just collected is taken away again. Otherwise three keys would be held after
        // three trials, and from then on none would be offered.
        room->SetKeysCommand(0);
    }
    EXPECT_NEAR(offered[0] / double(TRIALS), 0.2, 0.03);
    EXPECT_NEAR(offered[1] / double(TRIALS), 0.5, 0.03);
    EXPECT_NEAR(offered[2] / double(TRIALS), 0.9, 0.03);
}

TEST_F(ChestRoomManagerTest, TheStartIndexAppliesAfterEveryApplicationStart) {
    Config config = NineGems();
    config.keyProbabilities = {0.0f, 0.0f, 0.0f};
    // Index 3 equals the table's size, so the very first run is past its end and certain, although
    // each entry is zero.
    config.startProbabilityIndex = 3;
    StartUp(config);
    EXPECT_TRUE(Run());
}

TEST_F(ChestRoomManagerTest, NineOpensDrawNineDistinctTokensAndSpendAKeyEach) {
    StartUp();
    for (int round = 0; round < 10; ++round) {
        // The command may go above the three keys at which AddKey stops, which lets one session
        // open all nine chests without a refill.
        room->SetKeysCommand(9);
        room->StartSession();
        std::set<int> gems;
        for (int open = 0; open < 9; ++open) {
            // The cast gives null both for an empty draw and for a special reward, so the check
            // below must come before the value is read.
            auto token = std::dynamic_pointer_cast<const ChestRoomManager::CommonReward>(room->GetReward());
            ASSERT_TRUE(token);
            gems.insert(token->value);
        }
        EXPECT_EQ(gems.size(), 9u) << "round " << round;
        EXPECT_EQ(room->GetKeyCount(), 0);
    }
}

TEST_F(ChestRoomManagerTest, ADrawWithNothingLeftIsReportedOnceAndSpendsNoKey) {
    Config config = NineGems();
    // Values 8 and 9 lose their weight but stay in the list, so seven rewards can be drawn while
    // the list still counts nine.
    config.rewards[7].coefficient = 0.0f;
    config.rewards[8].coefficient = 0.0f;
    // Declared before StartUp, because the first error is logged while the configuration is set.
    engine::LogCapture log;
    StartUp(config);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Chest room configuration: rewards: 7 rewards have a positive coefficient, the 9 chests need at least 9"));
    room->SetKeysCommand(9);
    room->StartSession();
    std::set<int> gems;
    for (int open = 0; open < 7; ++open) gems.insert(std::dynamic_pointer_cast<const ChestRoomManager::CommonReward>(room->GetReward())->value);
    EXPECT_EQ(gems, (std::set<int>{1, 2, 3, 4, 5, 6, 7})) << "a zero weight is never drawn";
    EXPECT_EQ(room->GetReward(), nullptr);
    EXPECT_EQ(room->GetReward(), nullptr);
    EXPECT_EQ(room->GetKeyCount(), 2) << "a draw that finds nothing costs no key";
    EXPECT_EQ(log.Count(engine::LogLevel::Error,
                        "Chest room configuration: no reward with a positive coefficient is left to draw (9 rewards for 9 chests)"),
              1);
}

TEST_F(ChestRoomManagerTest, SpecialRewardsNameLockedChestSkinsOrBecomeTheirAlternative) {
    // Entry 0 has an alternative worth 500 and entry 1 has none, which covers both ways of
    // replacing a skin that cannot be given.
    Config config = NineGems();
    config.rewards[0] = {Type::SPECIAL, "skin", 1.0f, 0, {{Type::COMMON, "big gems", 500}}};
    config.rewards[1] = {Type::SPECIAL, "skin", 1.0f, 0, {}};
    StartUp(config, true);
    room->StartSession();
    const auto specials = room->GetPossibleSpecialReward();
    ASSERT_EQ(specials.size(), 2u);
    const std::vector<std::string> chestPage = skins->GetLockedSkins("hole", 1);
    for (const auto& special : specials) {
        EXPECT_EQ(special->skinType, "hole");
        EXPECT_NE(std::find(chestPage.begin(), chestPage.end(), special->skinId), chestPage.end()) << special->skinId;
    }

    // Every chest skin owned: the first becomes its alternative, the second the first available reward.
    skins->UnlockAllCommand();
    // A new session makes the tokens again, now with no locked skin to name. They keep the order
    // of the configuration, so tokens 0 and 1 belong to entries 0 and 1.
    room->StartSession();
    EXPECT_TRUE(room->GetPossibleSpecialReward().empty());
    auto first = std::dynamic_pointer_cast<const ChestRoomManager::CommonReward>(room->GetRewardTokens()[0]);
    auto second = std::dynamic_pointer_cast<const ChestRoomManager::CommonReward>(room->GetRewardTokens()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->value, 500);
    EXPECT_EQ(first->categoryName, "big gems");
    // Entries 0 and 1 are special, so the search ends at entry 2, whose value is 3.
    EXPECT_EQ(second->value, 3) << "the first available configured reward";
}

TEST(ChestRoomConfigTest, TheShippedFileIsSoundAndBadFilesNameTheirField) {
    std::string error;
    const auto shipped = ChestRoomConfig::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / ChestRoomConfig::FILE_NAME, error);
    ASSERT_TRUE(shipped) << error;
    EXPECT_GE(shipped->rewards.size(), 9u);

    testsupport::TempDir dir;
    const auto file = dir.Path() / "ChestRoomConfig.json";
    // Each text is paired with a fragment its error must contain. The first three fail on a
    // field's content; the last is well formed but has one drawable reward where nine are needed.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"rewards": [{"type": "RARE"}]})", "rewards[0].type"},
        {R"({"rewards": 3})", "\"rewards\""},
        {R"({"rewards": [{"coefficient": "x"}]})", "rewards[0].coefficient"},
        {R"({"rewards": [{"coefficient": 1}]})", "1 rewards have a positive coefficient"},
    };
    for (const auto& [text, expected] : cases) {
        std::string written;
        engine::WriteFileAtomically(file, text, written);
        // Emptied for each case, so a message left by the previous one cannot satisfy the search
        // below.
        error.clear();
        EXPECT_FALSE(ChestRoomConfig::Load(file, error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

}  // namespace
