// The skin catalogue and the player's skins: unlocking through challenges, prices per page, the
// highlight's picks, buying, badges, skins.bin and the legacy per-pack file, and a bad catalogue.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include "src/core/KRandom.h"
#include "src/features/skins/SkinLooks.h"
#include "src/features/skins/SkinsManager.h"
#include "src/persistence/GameSave.h"
#include "src/progression/GemManager.h"
#include "tests/persistence/SaveTestSupport.h"

#ifndef BLOCKFALL_SOURCE_ASSETS
// Fallback for a build that doesn't define the macro. The path is relative, so the catalogue is
// then looked up from the test's working directory.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

using namespace blockfall;

namespace {

constexpr const char* HOLE = "hole";

// A hole pack of 20 skins: two full pages and two skins past them.
SkinsConfig TwoPagesAndTwo() {
    SkinsConfig config;
    SkinsConfig::SkinPack pack;
    pack.id = HOLE;
    // Prices go by page, counted from zero: page 0 costs 100 and page 1 costs 300.
    pack.prices = {100, 300};
    pack.legacySaveFile = "skins_hole.bin";
    for (int i = 0; i < 20; ++i) {
        std::string id = "s";  // built step by step: GCC 12 warns falsely (-Wrestrict) about "s" + string
        id += std::to_string(i);
        // Index 0 takes the default id, so the ids run "default", "s1" to "s19" and there is no
        // "s0". The modulo keeps the look index in range however short the list of looks is; skins
        // of this pack may therefore share a look.
        pack.skins.push_back({i == 0 ? std::string(UnlockableSkin::DEFAULT_ID) : id,
                              SkinLooks::All()[static_cast<size_t>(i) % SkinLooks::All().size()].name});
    }
    config.skinPacks.push_back(pack);
    return config;
}

// The container's fields, for files written by hand.
std::string Int(int value) {
    // Four bytes, lowest first: 300 becomes 2c 01 00 00 in hex. The cast to unsigned before the
    // shift keeps negative values well defined.
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff));
    return out;
}
// One length byte and then the characters without a terminator, so "hole" takes five bytes. A
// length above 255 would not fit the byte.
std::string Text(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }
std::string Bool(bool value) { return std::string(1, static_cast<char>(value)); }
SaveBytes Join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) out += part;
    return savetest::BytesOf(out);
}

// StartUp builds the world on top of the save folder and must run before a test uses skins or
// gems. A second call in the same test acts as a restart: the world is new, the files in the
// folder stay. The folder is declared before the world, so it is destroyed after it.
class SkinsManagerTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    std::optional<savetest::SaveWorld> world;
    // Both pointers lead into the managers of the current world and are stale once it is reset;
    // StartUp fetches them again.
    SkinsManager* skins = nullptr;
    GemManager* gems = nullptr;
    std::vector<std::string> unlocked;  // every SkinUnlocked
    std::vector<std::string> changed;   // every SkinChanged's skin
    int spends = 0;

    void StartUp(const SkinsConfig& config = TwoPagesAndTwo(), int gemCount = 0) {
        skins = nullptr;
        world.reset();
        world.emplace();
        EventManager& events = *EventManager::instance;
        // The listeners are added before the managers, so events raised while these start are
        // heard too and have to be cleared at the end.
        events.AddListener<Events::Skins::SkinUnlocked>(this, [this](const Events::Skins::SkinUnlocked& e) {
            unlocked.push_back(e.id);
        });
        events.AddListener<Events::Skins::SkinChanged>(this, [this](const Events::Skins::SkinChanged& e) {
            // A change that carries no skin is recorded as an empty string, which keeps the number
            // of entries equal to the number of events.
            changed.push_back(e.skin ? e.skin->id : "");
        });
        events.AddListener<Events::Progression::SpendGems>(this, [this](const Events::Progression::SpendGems&) { ++spends; });
        gems = world->managers->AddComponent<GemManager>();
        skins = world->managers->AddComponent<SkinsManager>();
        // The catalogue has to be in place before the world runs, because loading matches the
        // stored ids against it.
        skins->SetConfig(config);
        ASSERT_TRUE(world->RunUntilSaved());
        // Written straight into the field after loading, so it replaces whatever the gem file gave
        // and no spending is counted.
        gems->gemCount = gemCount;
        // A test sees just the events it causes itself, not those of the start.
        unlocked.clear();
        changed.clear();
        spends = 0;
    }
    // The result is dereferenced unchecked, so the id must exist in the hole pack.
    const UnlockableSkin& Skin(const std::string& id) { return *skins->FindSkin(HOLE, id); }
    // Goes through the challenge and not through UnlockSkin. One step of progress is enough to
    // finish a challenge of this catalogue.
    void Unlock(const std::string& id) { skins->FindChallenge(HOLE, id)->SetProgress(1); }
};

TEST_F(SkinsManagerTest, AFirstStartWearsTheDefaultSkinAndLocksTheRest) {
    StartUp();
    EXPECT_EQ(skins->GetCurrentSkin(HOLE)->id, UnlockableSkin::DEFAULT_ID);
    EXPECT_FALSE(Skin("default").locked);
    EXPECT_FALSE(Skin("default").IsNew());
    // The loop starts at 1 because index 0 is the default skin, the one that is owned from the
    // start.
    for (int i = 1; i < 20; ++i) EXPECT_TRUE(skins->GetSkin(HOLE, i)->locked) << i;
    EXPECT_EQ(skins->GetCurrentSkin("no-such-type"), nullptr);
    EXPECT_TRUE(folder.Has(SkinsManager::SAVE_FILE_NAME)) << "a missing file is written from the defaults";
}

TEST_F(SkinsManagerTest, AChallengeUnlocksItsSkinOnceAndWearingItMakesItOld) {
    StartUp();
    Unlock("s3");
    // The challenge is already finished here, so a second report of progress must not raise a
    // second SkinUnlocked.
    Unlock("s3");
    EXPECT_EQ(unlocked, std::vector<std::string>{"s3"});
    EXPECT_TRUE(Skin("s3").IsNew());
    EXPECT_EQ(skins->GetNewUnplayedSkinCount(HOLE), 1);
    skins->UnlockSkin(HOLE, "s3");  // already owned: nothing
    EXPECT_EQ(unlocked.size(), 1u);
    skins->SetCurrentSkin(HOLE, "s3");
    skins->SetCurrentSkin(HOLE, "s3");
    EXPECT_EQ(changed, std::vector<std::string>{"s3"}) << "wearing the worn skin raises nothing";
    EXPECT_FALSE(Skin("s3").IsNew());
    EXPECT_EQ(skins->GetNewUnplayedSkinCount(), 0);
}

TEST_F(SkinsManagerTest, APageCostsItsPriceAndPagesPastThePriceListTheLastPrice) {
    StartUp();
    for (auto [page, price] : {std::pair{0, 100}, {1, 300}, {2, 300}, {7, 300}})
        EXPECT_EQ(skins->GetSkinPrice(HOLE, page), price) << "page " << page;
    // A page holds 9 skins: 20 / 9 gives 2, and the remaining two skins make no page.
    EXPECT_EQ(skins->GetPageCount(HOLE), 2) << "only full pages";
    EXPECT_EQ(skins->GetSkinPrice("no-pack", 0), SkinsManager::NOT_FOR_SALE);
}

TEST_F(SkinsManagerTest, TheHighlightPicksAmongTheLockedSkinsNeverTwiceInARow) {
    // A fixed seed makes the draws below repeat from run to run.
    KRandom::Seed(5);
    EXPECT_EQ(SkinsManager::DrawPicks({"a"}), std::vector<std::string>{"a"}) << "one locked skin: one pick";
    EXPECT_TRUE(SkinsManager::DrawPicks({}).empty());
    const std::vector<std::string> two = SkinsManager::DrawPicks({"a", "b"});
    // Eight picks are drawn as soon as there are two candidates. With two, the rule against
    // repeats leaves just one choice after the first pick, hence the strict alternation.
    ASSERT_EQ(two.size(), 8u);
    for (size_t i = 1; i < two.size(); ++i) EXPECT_NE(two[i], two[i - 1]) << "two skins alternate";
    std::set<std::string> seen;
    for (int run = 0; run < 50; ++run) {
        const std::vector<std::string> picks = SkinsManager::DrawPicks({"a", "b", "c", "d"});
        ASSERT_EQ(picks.size(), 8u);
        for (size_t i = 0; i < picks.size(); ++i) {
            EXPECT_TRUE(std::set<std::string>({"a", "b", "c", "d"}).contains(picks[i]));
            if (i > 0) {
                EXPECT_NE(picks[i], picks[i - 1]);
            }
        }
        // The last pick is the skin a buy unlocks, so the 50 runs collect the possible winners and
        // not everything the highlight touched.
        seen.insert(picks.back());
    }
    EXPECT_EQ(seen.size(), 4u) << "every locked skin can be the one bought";
}

TEST_F(SkinsManagerTest, ABuyChargesThePriceOnceAndUnlocksAPageSkinInTheSameStep) {
    // 100 gems equal the price of page 0, which tests the boundary: a comparison with "more than"
    // would refuse this buy.
    StartUp(TwoPagesAndTwo(), 100);
    EXPECT_FALSE(skins->IsPageBuyable(HOLE, 1)) << "page 2 costs 300";
    EXPECT_FALSE(skins->Buy(HOLE, 1).has_value());
    EXPECT_EQ(spends, 0) << "too few gems: nothing is charged";
    const std::optional<SkinsManager::Purchase> purchase = skins->Buy(HOLE, 0);
    ASSERT_TRUE(purchase.has_value()) << "exactly the price is enough";
    EXPECT_EQ(purchase->price, 100);
    EXPECT_EQ(spends, 1);
    EXPECT_EQ(gems->GetGemCount(), 0);
    const std::string& bought = purchase->picks.back();
    // Integer division turns the skin's index into its page: indices 0 to 8 give 0, index 9 would
    // give 1.
    EXPECT_EQ(skins->FindSkinIndex(HOLE, bought) / SkinsManager::SKINS_PER_PAGE, 0) << bought;
    EXPECT_FALSE(Skin(bought).locked) << "owned before any animation";
    EXPECT_EQ(unlocked, std::vector<std::string>{bought});
    EXPECT_NE(skins->GetCurrentSkin(HOLE)->id, bought) << "a bought skin is not worn by itself";
}

// A skin locked again after its challenge had finished used to stay locked when bought: the gems
// went and the skin never came.
TEST_F(SkinsManagerTest, ASkinLockedAgainIsReallyUnlockedByTheNextBuy) {
    SkinsConfig config = TwoPagesAndTwo();
    config.skinPacks[0].skins.resize(9);  // one page
    StartUp(config, 1000);
    // All eight skins besides the default become owned by command, which leaves their challenges
    // unfinished.
    for (int i = 1; i < 9; ++i) skins->UnlockCommand(HOLE, skins->GetSkin(HOLE, i)->id);
    Unlock("s4");  // finished, already owned by the command
    skins->LockCommand(HOLE, "s4");
    // With s4 as the single locked skin the draw has one candidate, so the buy below has a certain
    // outcome in spite of the random picks.
    ASSERT_EQ(skins->GetLockedSkins(HOLE, 0), std::vector<std::string>{"s4"});
    const std::optional<SkinsManager::Purchase> purchase = skins->Buy(HOLE, 0);
    ASSERT_TRUE(purchase.has_value());
    EXPECT_EQ(purchase->picks, std::vector<std::string>{"s4"});
    EXPECT_FALSE(Skin("s4").locked) << "the lock command reset the challenge";
    EXPECT_EQ(gems->GetGemCount(), 900);

    // The same through a cloud copy that stores the skin locked (from another phone).
    Unlock("s5");
    // The current state is written out first, so the file put below is not replaced by a save
    // still waiting.
    ASSERT_TRUE(world->RunUntilSaved());
    // The fields in order: layout number 100, one pack, its id, the worn skin, one record. The
    // record holds the id, locked, worn before and the challenge's progress, here 0.
    folder.Put(SkinsManager::SAVE_FILE_NAME,
               Join({Int(100), Int(1), Text(HOLE), Text("default"), Int(1), Text("s5"), Bool(true), Bool(false), Int(0)}));
    world->Raise<Events::DataStorage::CloudSaveLoaded>();
    EXPECT_TRUE(Skin("s5").locked);
    // The file lists s5 alone. The buy is sure to hit it only if skins the file leaves out stay
    // owned; were they locked too, the draw could pick another.
    ASSERT_TRUE(skins->Buy(HOLE, 0).has_value());
    EXPECT_FALSE(Skin("s5").locked);
}

TEST_F(SkinsManagerTest, TheBadgeCountsNewSkinsAndOneForSomethingToBuyOnFullPagesOnly) {
    StartUp(TwoPagesAndTwo(), 0);
    EXPECT_EQ(skins->GetNotificationCount(), 0);
    Unlock("s19");  // past the last full page: the menu never shows it, so no badge waits for it
    EXPECT_EQ(skins->GetNotificationCount(), 0);
    Unlock("s2");
    EXPECT_EQ(skins->GetNotificationCount(), 1);
    gems->gemCount = 100;
    // One for the new skin s2 and one for the affordable page: 1 + 1 = 2.
    EXPECT_EQ(skins->GetNotificationCount(), 2) << "page 1 is affordable";
    EXPECT_EQ(SkinsNotificationSource::Count(), 2) << "the start menu's badge";
    // Indices 1 to 17 cover the rest of both full pages. Of the two skins behind them s19 is owned
    // already, so s18 is the one still locked.
    for (int i = 1; i < 18; ++i) skins->UnlockCommand(HOLE, skins->GetSkin(HOLE, i)->id);
    gems->gemCount = 10000;
    EXPECT_FALSE(skins->IsAnySkinBuyable()) << "the locked skin past the pages is not for sale";
}

TEST_F(SkinsManagerTest, TheStateSurvivesARestartInSkinsBin) {
    StartUp();
    Unlock("s7");
    Unlock("s11");
    skins->SetCurrentSkin(HOLE, "s7");
    // The save has to be finished before the next StartUp throws this world away.
    ASSERT_TRUE(world->RunUntilSaved());
    StartUp();
    EXPECT_EQ(skins->GetCurrentSkin(HOLE)->id, "s7");
    EXPECT_FALSE(Skin("s7").locked);
    EXPECT_FALSE(Skin("s7").IsNew());
    EXPECT_TRUE(Skin("s11").IsNew());
    EXPECT_TRUE(Skin("s12").locked);
    EXPECT_TRUE(unlocked.empty()) << "owned skins come back without a new unlock";
}

TEST_F(SkinsManagerTest, ALegacyPackFileIsReadOnceAndDeleted) {
    // The older layout covers a single pack, so it has neither a pack count nor a pack id: a
    // leading 3, the worn skin, the record count, then records as in skins.bin.
    const SaveBytes legacy = Join({Int(3), Text("s2"), Int(2), Text("s2"), Bool(false), Bool(true), Int(1), Text("s5"),
                                   Bool(true), Bool(false), Int(1)});
    // The name has to match the pack's legacySaveFile, which is how the manager finds it.
    folder.Put("skins_hole.bin", legacy);
    StartUp();
    EXPECT_FALSE(folder.Has("skins_hole.bin"));
    EXPECT_EQ(skins->GetCurrentSkin(HOLE)->id, "s2");
    EXPECT_FALSE(Skin("s2").locked);
    EXPECT_FALSE(Skin("s5").locked) << "stored locked with its challenge done: unlocked again";
    EXPECT_EQ(unlocked, std::vector<std::string>{}) << "cleared after start-up";
    // The legacy file is gone by now, so the worn skin can come from skins.bin alone.
    StartUp();
    EXPECT_EQ(skins->GetCurrentSkin(HOLE)->id, "s2") << "kept in skins.bin";

    // A file of the new layout under the legacy name is not the older format: left alone.
    folder.Put("skins_hole.bin", Join({Int(100), Int(0)}));
    StartUp();
    EXPECT_TRUE(folder.Has("skins_hole.bin"));
}

TEST_F(SkinsManagerTest, ADamagedFileWithHugeCountsKeepsWhatItCouldRead) {
    // Both counts claim over two billion entries while the data ends after a few bytes. Reading
    // has to stop at the end of the data and must not reserve memory by the count.
    folder.Put(SkinsManager::SAVE_FILE_NAME,
               Join({Int(100), Int(0x7fffffff), Text(HOLE), Text("s3"), Int(0x7fffffff), Text("s3"), Bool(false),
                     Bool(true), Int(1), Text("s4"), Bool(false)}));
    StartUp();
    EXPECT_EQ(skins->GetCurrentSkin(HOLE)->id, "s3");
    EXPECT_FALSE(Skin("s3").locked);
    // The cut record says "not locked" before it breaks off. The skin staying locked shows that a
    // record is applied whole or not at all.
    EXPECT_TRUE(Skin("s4").locked) << "the record cut short is dropped";
}

TEST_F(SkinsManagerTest, ABadCatalogueIsReportedAndNeverReadOutOfRange) {
    SkinsConfig config = TwoPagesAndTwo();
    // One fault in each pack: the first loses its prices but keeps its skins, the second has a
    // price but no skins. That gives two problems in the order of the packs.
    config.skinPacks[0].prices.clear();
    SkinsConfig::SkinPack empty;
    empty.id = "trail";
    empty.prices = {10};
    config.skinPacks.push_back(empty);
    const std::vector<std::string> problems = config.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("has no prices"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("has no skins"), std::string::npos) << problems[1];
    SkinsConfig noHole;
    EXPECT_NE(noHole.Problems().back().find("no \"hole\" pack"), std::string::npos);

    // The manager gets the bad catalogue anyway. With 1000 gems, a refused buy is due to the
    // missing price and not to a lack of gems.
    StartUp(config, 1000);
    EXPECT_EQ(skins->GetSkinPrice(HOLE, 0), SkinsManager::NOT_FOR_SALE);
    EXPECT_FALSE(skins->IsAnySkinBuyable());
    EXPECT_FALSE(skins->Buy(HOLE, 0).has_value());
    EXPECT_EQ(skins->GetCurrentSkin("trail"), nullptr);
    EXPECT_EQ(skins->GetPageCount("trail"), 0);

    // From a file: the same checks, with the file and field named.
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "SkinsConfig.json";
    // The unnamed stream closes at the end of the statement, so the text is on disk before Load
    // opens the file.
    std::ofstream(file) << R"({"skinPacks": [{"id": "hole", "prices": [], "skins": [{"id": "default", "look": "classic"}]}]})";
    std::string error;
    EXPECT_FALSE(SkinsConfig::Load(file, error).has_value());
    EXPECT_NE(error.find("has no prices"), std::string::npos) << error;
    // Opening the stream again empties the file first. This catalogue has a price, so the unknown
    // look is what gets reported.
    std::ofstream(file) << R"({"skinPacks": [{"id": "hole", "prices": [5], "skins": [{"id": "x", "look": "sparkly"}]}]})";
    EXPECT_FALSE(SkinsConfig::Load(file, error).has_value());
    EXPECT_NE(error.find("no look is called \"sparkly\""), std::string::npos) << error;
}

TEST_F(SkinsManagerTest, TheShippedCatalogueHasThreePagesOfDistinctLooks) {
    std::string error;
    const std::optional<SkinsConfig> config =
        SkinsConfig::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / SkinsConfig::FILE_NAME, error);
    ASSERT_TRUE(config.has_value()) << error;
    const SkinsConfig::SkinPack& hole = config->skinPacks.at(0);
    EXPECT_EQ(hole.id, HOLE);
    // Three pages of 9 skins need at least 27.
    EXPECT_GE(hole.skins.size(), 27u);
    std::set<std::string> looks;
    for (const auto& skin : hole.skins) looks.insert(skin.look);
    // A set drops duplicates, so equal sizes mean that no look is used twice.
    EXPECT_EQ(looks.size(), hole.skins.size()) << "every skin looks different";
    EXPECT_EQ(hole.skins.front().look, SkinLooks::All().front().name) << "the first skin is today's look";
}

}  // namespace
