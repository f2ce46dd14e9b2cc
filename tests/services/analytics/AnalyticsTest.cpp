// The game's analytics operations: event ids, level progression, preferences and gems, as they
// land in events.jsonl.
#include <gtest/gtest.h>

#include "src/persistence/Preferences.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"
#include "src/progression/Progression.h"
#include "src/services/analytics/AnalyticsExtensions.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

using namespace blockfall;
using analyticstest::AnalyticsWorld;

namespace {

// Calls the analytics operations in a small world and checks the events they leave in
// events.jsonl. The fixture's AnalyticsWorld owns the component, and its reading helpers flush the
// SDK before they parse the file, so a test sees everything sent so far. Progression events go
// through the event bus and get their level id from whichever AnalyticsExtensionsBase component
// the test has added. The level id test and the uninitialised test do without the fixture, the
// latter because the fixture's first frame would initialise the SDK.
class AnalyticsTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    // Built from the folder, so it has to be declared after it.
    AnalyticsWorld world{folder};

    void SetUp() override {
        // Without this frame the operations under test would do nothing, as the uninitialised test
        // at the end shows.
        world.RunFrames(1);
        ASSERT_TRUE(Analytics::IsInitialized());
    }
};

// Names the level as the test says, so nothing else reacts to the progression events.
struct ScriptedLevelId final : AnalyticsExtensionsBase {
    // Open to the tests, which change it between a start and an end to imitate the level number
    // moving on.
    std::string id = "Level0001";
    std::string GetCurrentLevelId() const override { return id; }
};

struct FixedChallenge final : ChallengeSource {
    // Registers itself as the current source, so creating one is enough for the level id to take
    // it into account.
    explicit FixedChallenge(int index) : index(index) { instance = this; }
    int GetActiveChallengeIndex() const override { return index; }
    void StartChallenge(int) override {}
    int index;
};

TEST(AnalyticsLevelIdTest, NumbersHaveFourDigitsUpTo9999) {
    // 9999 is the last number with an id of its own; 10000 and 12345 both end up in "Level9999+".
    const std::pair<int, const char*> cases[] = {
        {7, "Level0007"}, {123, "Level0123"}, {9999, "Level9999"}, {10000, "Level9999+"}, {12345, "Level9999+"}};
    for (const auto& [number, id] : cases) EXPECT_EQ(AnalyticsExtensions::GetLevelId("Level", number), id) << number;
    EXPECT_EQ(AnalyticsExtensions::GetLevelId("Bonus", 42), "Bonus0042");
}

// The number is 42 throughout and only the prefix changes: a bonus level goes before an active
// challenge, and a challenge before an ordinary level.
TEST_F(AnalyticsTest, TheCurrentLevelIsNamedByItsTypeAndTheCommonLevelNumber) {
    world.managers->AddComponent<Progression>(ProgressionConfig{});
    world.managers->AddComponent<AnalyticsExtensions>();
    LevelManager* levels = world.managers->AddComponent<LevelManager>();
    world.RunFrames(1);
    levels->commonLevelNumber = 42;
    EXPECT_EQ(AnalyticsExtensionsBase::instance->GetCurrentLevelId(), "Level0042");
    {
        FixedChallenge challenge(3);
        EXPECT_EQ(AnalyticsExtensionsBase::instance->GetCurrentLevelId(), "Challenge0042");
        levels->bonusActivated = true;
        EXPECT_EQ(AnalyticsExtensionsBase::instance->GetCurrentLevelId(), "Bonus0042") << "a bonus level comes first";
    }
    levels->bonusActivated = false;
    // A source exists here, but its negative index means that no challenge is active, so the
    // ordinary prefix is used.
    FixedChallenge none(-1);
    EXPECT_EQ(AnalyticsExtensionsBase::instance->GetCurrentLevelId(), "Level0042");
}

// The id is taken at the start and used up by one end. The win reports Level0007 although the
// level is 8 by then; the fail that follows has no start left to refer to and reports Level0008.
TEST_F(AnalyticsTest, AnEndReportsTheLevelAsItWasWhenItStarted) {
    ScriptedLevelId* level = world.managers->AddComponent<ScriptedLevelId>();
    level->id = "Level0007";
    world.Raise<Events::Progression::Start>();
    level->id = "Level0008";  // the level counters move on before the end is reported
    world.Raise(Events::Progression::Win(10, false, 0));
    // A console win before the first touch: no start, so the level as it is now.
    world.Raise(Events::Progression::Fail(40, true));
    world.Raise<Events::Progression::Start>();
    world.Raise(Events::Progression::Fail(40, true));
    EXPECT_EQ(world.Progression(), (std::vector<std::string>{"start Level0007", "complete Level0007", "fail Level0008",
                                                             "start Level0008", "fail Level0008"}));
}

// The parts become one id in the order given, and a trailing number is sent as the event's value
// and not as part of the id. The named operations such as OnShare use fixed prefixes of their own.
TEST_F(AnalyticsTest, DesignEventIdsJoinTheirPartsWithColons) {
    Analytics::SendCustomEvent("A");
    Analytics::SendCustomEvent("A", "B", 2.5f);
    Analytics::SendCustomEvent("A", "B", "C");
    Analytics::SendCustomEvent("A", "B", "C", "D", 4.0f);
    Analytics::OnButtonPressed("Play");
    Analytics::AddScreenTime("SkinsMenu", 12.5f);
    Analytics::OnShare();
    Analytics::OnInstagram();
    Analytics::OnRewardedAdRequest("secondChance");
    Analytics::OnRewardedAdFinish("secondChance");
    Analytics::OnInterstitialAdStart();
    EXPECT_EQ(world.DesignIds(),
              (std::vector<std::string>{"A", "A:B", "A:B:C", "A:B:C:D", "GUI:Button:Play", "GUI:ScreenTime:SkinsMenu",
                                        "Social:Share", "Social:Instagram",
                                        "Monetization:RewardedAd:secondChance:Request",
                                        "Monetization:RewardedAd:secondChance:Finish",
                                        "Monetization:InterstitialAd:Start"}));
    // Only design events were sent, so the positions here are the same as in the list of ids
    // above.
    const std::vector<nlohmann::json> events = world.Events();
    EXPECT_EQ(events[1]["value"], 2.5);
    EXPECT_EQ(events[5]["value"], 12.5) << "screen time is the value";
    // An event sent without a value carries 1.
    EXPECT_EQ(events[0]["value"], 1.0);
}

TEST_F(AnalyticsTest, GemsAreResourceEventsAndUnknownSourcesSendNothing) {
    Analytics::OnEarnGems(25, Analytics::GemSource::ROULETTE);
    Analytics::OnEarnGems(5, static_cast<Analytics::GemSource>(99));
    // Neither 99 nor 0 is a known source, so both calls are dropped and nothing is sent under a
    // substitute name.
    Analytics::OnEarnGems(5, static_cast<Analytics::GemSource>(0));
    Analytics::OnSpendGems(300, Analytics::GemSink::SKIN);
    Analytics::OnError("Level file is damaged");
    const std::vector<nlohmann::json> events = world.Events();
    // Five calls leave three events: the roulette gems, the skin purchase and the error.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["kind"], "resource");
    EXPECT_EQ(events[0]["flow"], "source");
    EXPECT_EQ(events[0]["currency"], "Gem");
    EXPECT_EQ(events[0]["amount"], 25.0);
    EXPECT_EQ(events[0]["itemType"], "Default");
    EXPECT_EQ(events[0]["itemId"], "Roulette");
    EXPECT_EQ(events[1]["flow"], "sink");
    EXPECT_EQ(events[1]["itemId"], "Skin");
    EXPECT_EQ(events[2]["kind"], "error");
    EXPECT_EQ(events[2]["severity"], "error");
    EXPECT_EQ(events[2]["message"], "Level file is damaged");
    // Ties each source to its item id in the events, so a renamed or reordered enumerator cannot
    // change an id unnoticed.
    const std::pair<Analytics::GemSource, const char*> items[] = {
        {Analytics::GemSource::LEVEL_REWARD, "LevelReward"},
        {Analytics::GemSource::CHALLENGE_REWARD, "ChallengeReward"},
        {Analytics::GemSource::BONUS, "Bonus"},
        {Analytics::GemSource::BONUS_AD, "BonusAd"},
        {Analytics::GemSource::AD, "Ad"},
        {Analytics::GemSource::CHEST, "Chest"},
        {Analytics::GemSource::SOCIAL, "Social"},
        {Analytics::GemSource::ROULETTE, "Roulette"}};
    for (const auto& [source, item] : items) EXPECT_EQ(Analytics::GetGemSourceItemId(source), item);
}

TEST_F(AnalyticsTest, PreferencesReportTheirSwitchesOnEveryCallAndTheLanguageOnChange) {
    // Set before the component is created, so that it works on a file in the test's folder. The
    // setting is static and is cleared again below, ahead of the checks, so that it does not reach
    // other tests.
    Preferences::UseStoreFile(folder.Root() / "config" / "prefs.json");
    Preferences* preferences = world.managers->AddComponent<Preferences>();
    preferences->SetSound(false);
    preferences->SetSound(false);  // unchanged, still reported
    preferences->SetMusic(true);
    preferences->SetVibration(false);
    preferences->SetNotifications(true);
    // Unlike the switches, the language is compared with the current one first, so seven calls
    // give six events.
    preferences->SetLanguage("English");  // the current language: nothing
    preferences->SetLanguage("Deutsch");
    Preferences::UseStoreFile({});
    EXPECT_EQ(world.DesignIds(),
              (std::vector<std::string>{"Preferences:Sound:Off", "Preferences:Sound:Off", "Preferences:Music:On",
                                        "Preferences:Vibration:Off", "Preferences:Notifications:On",
                                        "Preferences:Language:Deutsch"}));
}

TEST(AnalyticsUninitializedTest, EveryOperationDoesNothingAndRemoteValuesAnswerTheirDefault) {
    savetest::DataFolder folder;
    // A plain SaveWorld, to which the component is added without running a frame, so the component
    // exists but has not started.
    savetest::SaveWorld world;
    // Created but not started: the SDK is not initialised yet.
    Analytics* analytics = world.managers->AddComponent<Analytics>(analyticstest::SettingsIn(folder.Root()));
    ASSERT_FALSE(Analytics::IsInitialized());
    Analytics::SendCustomEvent("A", "B");
    Analytics::OnEarnGems(3, Analytics::GemSource::CHEST);
    Analytics::OnError("nothing listens");
    Analytics::SetCustomDimension(1, "Group_01");
    // The answer is the default passed in by the caller.
    EXPECT_EQ(Analytics::GetRemoteConfigValue("ad_max", "0"), "0");
    world.Raise<Events::Progression::Start>();
    // Flushed through the component itself. Even then no file appears, so the events were dropped
    // and not merely kept waiting.
    analytics->GetSdkInstance().Flush();
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / sdk::AnalyticsSettings::EVENTS_FILE));
}

}  // namespace
