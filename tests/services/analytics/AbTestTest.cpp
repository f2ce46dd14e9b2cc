// Experiments: the assignment made once per installation, test.bin, group tags and the one-time report.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "src/core/KRandom.h"
#include "src/services/analytics/AbTest.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"

using namespace blockfall;
using analyticstest::AnalyticsWorld;
using savetest::Bytes;

namespace {

using Experiment = AbTest::Test;  // "Test" names GoogleTest's base inside test bodies

Experiment MakeTest(std::string key, std::vector<Experiment::Value> values, int defaultIndex = -1) {
    Experiment test;
    test.key = std::move(key);
    test.values = std::move(values);
    test.defaultIndexForNonParticipants = defaultIndex;
    return test;
}

AbTestConfig TwoExperiments(int colorDefaultIndex = -1) {
    AbTestConfig config;
    config.test1 = MakeTest("color", {{"red", 1, 1}, {"blue", 3, 2}}, colorDefaultIndex);
    config.test3 = MakeTest("speed", {{"slow", 1, 5}});
    return config;
}

// A length-prefixed string as test.bin stores it (short strings: one length byte).
void AppendString(SaveBytes& bytes, const std::string& text) {
    bytes.push_back(static_cast<unsigned char>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// One launch of the game with these experiments: the assignment happens on the first frame.
struct Launch {
    explicit Launch(const savetest::DataFolder& folder, AbTestConfig config) : world(folder) {
        test = world.managers->AddComponent<AbTest>(std::move(config));
        world.RunFrames(1);
    }
    ~Launch() { world.RunUntilSaved(); }
    std::vector<nlohmann::json> AbTestEvents() const {
        std::vector<nlohmann::json> out;
        for (const nlohmann::json& event : world.Events())
            if (event["kind"] == "design" && event["id"].get<std::string>().starts_with("ABTest:"))
                out.push_back(event);
        return out;
    }
    AnalyticsWorld world;
    AbTest* test = nullptr;
};

TEST(AbTestTest, TheFirstLaunchAssignsTagsAndReportsOnceAndLaterLaunchesKeepTheAssignment) {
    savetest::DataFolder folder;
    std::string color;
    {
        Launch first(folder, TwoExperiments());
        ASSERT_TRUE(AbTest::initialized);
        EXPECT_TRUE(AbTest::initializedFirstTime);
        color = first.test->GetVariant("color").value_or("");
        EXPECT_TRUE(color == "red" || color == "blue") << color;
        EXPECT_EQ(first.test->GetVariant("speed"), "slow");
        EXPECT_FALSE(first.test->GetVariant("unknown"));
        EXPECT_TRUE(first.test->GetSavedValues().at("color").newUser);

        first.world.Raise<Events::Core::Init>();
        first.world.Raise<Events::Core::Init>();  // the next level start reports nothing more
        const std::vector<nlohmann::json> events = first.AbTestEvents();
        const std::string colorId = color == "red" ? "01" : "02";
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0]["id"], "ABTest:00_color:" + colorId + "_" + color);
        EXPECT_EQ(events[1]["id"], "ABTest:02_speed:05_slow") << "the slot index, not the count of active tests";
        EXPECT_EQ(events[0]["dimensions"], nlohmann::json({{"1", "Group_" + colorId}, {"3", "Group_05"}}));
        EXPECT_FALSE(AbTest::initializedFirstTime);
    }
    ASSERT_TRUE(folder.Has(AbTest::SAVE_FILE_NAME));
    for (int launch = 0; launch < 3; ++launch) {
        Launch later(folder, TwoExperiments());
        EXPECT_FALSE(AbTest::initializedFirstTime);
        EXPECT_EQ(later.test->GetVariant("color"), color) << "assigned once and for good";
        later.world.Raise<Events::Core::Init>();
        EXPECT_EQ(later.AbTestEvents().size(), 2u) << "only the first launch reported";
        later.world.Raise<Events::Progression::Start>();
        Analytics::SendCustomEvent("Probe");
        EXPECT_EQ(later.world.Events().back()["dimensions"]["3"], "Group_05") << "new users keep their tags";
    }
}

TEST(AbTestTest, PlayersWhoPredateAnExperimentOrLostTheirVariantGetTheDefaultAndNoTag) {
    savetest::DataFolder folder;
    {
        Launch before(folder, AbTestConfig{});  // no experiments yet: an empty assignment is saved
    }
    {
        Launch after(folder, TwoExperiments(1));
        EXPECT_EQ(after.test->GetVariant("color"), "blue") << "the default for non-participants";
        EXPECT_FALSE(after.test->GetSavedValues().at("color").newUser);
        EXPECT_FALSE(after.test->GetSavedValues().at("speed").newUser) << "random, and still not a new user";
        after.world.Raise<Events::Core::Init>();
        EXPECT_TRUE(after.AbTestEvents().empty());
        Analytics::SendCustomEvent("Probe");
        EXPECT_FALSE(after.world.Events().back().contains("dimensions"));
    }
    AbTestConfig withdrawn = TwoExperiments(0);
    withdrawn.test1.values.erase(withdrawn.test1.values.begin() + 1);  // "blue" is no longer offered
    Launch later(folder, withdrawn);
    EXPECT_EQ(later.test->GetVariant("color"), "red");
    later.world.RunUntilSaved();
    GameSave save(GameSave::Type::READ, -1);
    save.Load(AbTest::SAVE_FILE_NAME);
    const AbTest::SaveData data = AbTest::SaveData::Read(save);
    ASSERT_EQ(data.entries.size(), 2u);
    EXPECT_EQ(data.entries[0].first, "color");
    EXPECT_EQ(data.entries[0].second.variant, "red") << "the re-assignment is saved";
}

TEST(AbTestTest, TestBinVersionZeroHasALeadingStringAndNoNewUserFlags) {
    SaveBytes bytes = Bytes({0, 0, 0, 0});  // version 0
    AppendString(bytes, "legacy");
    bytes.insert(bytes.end(), {2, 0, 0, 0});
    AppendString(bytes, "color");
    AppendString(bytes, "blue");
    AppendString(bytes, "speed");
    AppendString(bytes, "slow");
    GameSave old(bytes, "test.bin");
    const AbTest::SaveData data = AbTest::SaveData::Read(old);
    EXPECT_TRUE(old.GetReadErrors().empty());
    EXPECT_EQ(old.RemainingBytes(), 0u);
    EXPECT_EQ(data.ToJson().dump(),
              R"({"legacyText":"legacy","entries":[{"key":"color","variant":"blue","newUser":false},)"
              R"({"key":"speed","variant":"slow","newUser":false}]})");

    // Written back as version 1, it reads the same with its flags.
    AbTest::SaveData current = data;
    current.legacyText.reset();
    current.entries[1].second.newUser = true;
    savetest::DataFolder folder;
    GameSave written(GameSave::Type::WRITE, AbTest::SAVE_FILE_VERSION);
    current.Write(written);
    GameSave reread(written.GetData(), "test.bin");
    EXPECT_EQ(reread.GetVersion(), 1);
    EXPECT_EQ(AbTest::SaveData::Read(reread).ToJson(), current.ToJson());

    // A damaged file keeps the entries before the damage.
    SaveBytes cut(written.GetData().begin(), written.GetData().end() - 3);
    engine::LogCapture log;
    GameSave damaged(cut, "test.bin");
    EXPECT_EQ(AbTest::SaveData::Read(damaged).entries.size(), 1u);
}

TEST(AbTestTest, TheWeightedDrawFollowsTheWeightsAndFallsBackToTheDefault) {
    KRandom::Seed(20240305);
    Experiment test = MakeTest("color", {{"red", 1, 1}, {"blue", 3, 2}});
    test.Validate();
    constexpr int DRAWS = 8000;
    int blue = 0;
    for (int i = 0; i < DRAWS; ++i) blue += test.GetRandomVariant() == "blue";
    EXPECT_NEAR(static_cast<double>(blue) / DRAWS, 0.75, 0.02);

    Experiment unweighted = MakeTest("shape", {{"round", 0, 1}, {"square", 0, 2}, {"star", -4, 3}});
    EXPECT_EQ(unweighted.GetRandomVariant(), "round") << "no weights: the first value";
    unweighted.defaultIndexForNonParticipants = 2;
    EXPECT_EQ(unweighted.GetRandomVariant(), "star") << "no weights: the default index";
}

TEST(AbTestTest, AnExperimentThatBreaksARuleIsInactive) {
    struct Case {
        Experiment test;
        const char* diagnostic;  // empty: none
        bool active;
    };
    Experiment badDefault = MakeTest("k", {{"a", 1, 1}}, 1);
    Experiment badOverride = MakeTest("k", {{"a", 1, 1}});
    badOverride.overrideIndex = -2;
    const Case cases[] = {
        {MakeTest("k", {{"a", 1, 1}, {"b", 1, 20}}, 1), "", true},
        {MakeTest("", {{"a", 1, 1}}), "", false},
        {MakeTest("k", {}), "Values not defined!", false},
        {MakeTest("k", {{"a", 1, 0}}), "Id must be between 1 and 20!", false},
        {MakeTest("k", {{"a", 1, 21}}), "Id must be between 1 and 20!", false},
        {MakeTest("k", {{"a", 1, 4}, {"b", 1, 4}}), "Same id is not allowed!", false},
        {badDefault, "Default index is not valid!", false},
        {badOverride, "Override index is not valid!", false},
        {MakeTest("k", {{"", 1, 1}}), "Variant must not be empty!", false},
    };
    for (Case c : cases) {
        engine::LogCapture log;
        c.test.Validate();
        EXPECT_TRUE(c.test.isInitialized);
        EXPECT_EQ(c.test.IsActive(), c.active) << c.diagnostic;
        if (*c.diagnostic) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.diagnostic)) << c.diagnostic;
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
    const Experiment named = MakeTest("k", {{"a", 1, 7}, {"b", 1, 9}});
    EXPECT_EQ(named.GetVariantId("b"), 9);
    EXPECT_EQ(named.GetVariantId("c"), 0);
    EXPECT_EQ(AbTest::GetGroupName(3), "Group_03");
    EXPECT_EQ(AbTest::GetGroupName(20), "Group_20");
}

TEST(AbTestTest, TheShippedConfigurationLoadsAndABadOneIsRefused) {
    std::string error;
    const std::filesystem::path assets = BLOCKFALL_SOURCE_ASSETS;
    EXPECT_TRUE(AbTestConfig::Load(assets / "config" / AbTestConfig::FILE_NAME, error)) << error;
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "AbTestConfig.json";
    std::ofstream(file) << R"({"test1":{"key":"color","values":[{"variant":"red","probability":1,"id":1}]},)"
                           R"("test2":{"key":"size","values":[{"variant":"big","probability":"lots","id":2}]}})";
    EXPECT_FALSE(AbTestConfig::Load(file, error));
    EXPECT_NE(error.find("field \"test2.values[0].probability\""), std::string::npos) << error;
}

}  // namespace
