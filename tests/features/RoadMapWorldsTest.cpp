// The road map's worlds: which world a level plays in, the colours a world gives the scenery, the
// worlds file, and the faults of an empty world list and an environment that does not exist.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Ground.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/devtools/DebugConsole.h"
#include "src/features/roadmap/RoadMapManager.h"
#include "tests/TestSupport.h"

namespace blockfall {
namespace {

// Tests the road map manager in a small hand-built world, without starting the whole game. Build
// adds the event and message managers, the manager under test, a camera and a ground, and must
// come first in a fixture test because the pointers are null until then. StartLevel stores the
// level and bonus values that the message listeners answer with and sends Init; the manager then
// picks a world and colours the scenery, which the tests read back. The config tests need no world
// and only load JSON files.
constexpr float FRAME = 1.0f / 60.0f;

// The sky is half the background in all four channels, so tests can work it out: Desert's (0.9,
// 0.8, 0.6, 1) gives (0.45, 0.4, 0.3, 0.5).
RoadMapConfig::WorldInfo WorldOf(const char* name, engine::Color background, const char* decoration = "Tree") {
    RoadMapConfig::WorldInfo world;
    world.name = name;
    world.backgroundColor = background;
    world.skyColor = background * 0.5f;
    world.decoration = decoration;
    return world;
}

RoadMapConfig FourWorlds() {
    // Only the worlds are replaced, so the other settings keep their defaults. The order matters:
    // the tests rely on Meadow being 0, Desert 1, Snow 2 and Autumn 3, with the bonus world
    // outside the list.
    RoadMapConfig config = RoadMapConfig::Defaults();
    config.worlds = {WorldOf("Meadow", {0.8f, 0.9f, 0.8f, 1.0f}), WorldOf("Desert", {0.9f, 0.8f, 0.6f, 1.0f}, "Cactus"),
                     WorldOf("Snow", {0.9f, 0.95f, 1.0f, 1.0f}, "SnowyPine"),
                     WorldOf("Autumn", {0.95f, 0.8f, 0.7f, 1.0f}, "AutumnTree")};
    config.bonusWorld = WorldOf("Bonus", {0.9f, 0.85f, 1.0f, 1.0f}, "Rock");
    return config;
}

// A bare world with the buses, a settable level, a main camera over a ground, and the manager.
class RoadMapWorldsTest : public ::testing::Test {
protected:
    void Build(RoadMapConfig config) {
        engine::SceneObject& managers = world.CreateObject("Managers");
        events = managers.AddComponent<EventManager>();
        queries = managers.AddComponent<MessageManager>();
        // The listeners read the fixture's fields when asked, so a test can change level or bonus
        // at any time without building again.
        queries->Listen("CommonLevel", [this] { return level; });
        queries->Listen("IsBonusLevel", [this] { return bonus; });
        manager = managers.AddComponent<RoadMapManager>();
        // Set before the first frame runs below, so the manager works with the test's worlds from
        // the start. The empty-list test depends on this, as it expects the error right after
        // Build.
        manager->config = std::move(config);
        engine::SceneObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.SetTag(engine::Camera::MAIN_CAMERA_TAG);
        camera = cameraObject.AddComponent<engine::Camera>();
        ground = world.CreateObject("Ground").AddComponent<engine::Ground>();
        ground->material = std::make_shared<engine::Material>(engine::Color(1.0f), "Ground");
        world.RunFrame(FRAME);
    }
    // A level start: the manager picks the world of `number`.
    void StartLevel(int number, bool isBonus = false) {
        // Both values are stored before the event goes out, because the manager asks for them
        // while it picks the world.
        level = number;
        bonus = isBonus;
        events->Call<Events::Core::Init>();
    }

    // Declared before the world, so it is created first and destroyed last and catches messages
    // over the world's whole life.
    engine::LogCapture log;
    engine::World world;
    EventManager* events = nullptr;
    MessageManager* queries = nullptr;
    RoadMapManager* manager = nullptr;
    engine::Camera* camera = nullptr;
    engine::Ground* ground = nullptr;
    int level = 1;
    bool bonus = false;

    // Searches the errors gathered since the last Clear, so tests clear the log before a step
    // whose own message they want to see.
    bool ErrorMentions(const std::string& part) const {
        for (const std::string& message : log.Messages(engine::LogLevel::Error))
            if (message.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(RoadMapWorldsTest, EveryTenLevelsBringTheNextWorldRoundTheList) {
    Build(FourWorlds());
    struct Case {
        int level;
        bool bonus;
        int world;
    };
    // For common levels the results match (level - 1) / 10 in whole numbers, modulo the four
    // worlds: level 41 gives 4, which wraps to 0. Bonus levels count one level lower, so bonus 11
    // is still world 0 and bonus 12 is already world 1.
    const Case cases[] = {{1, false, 0},  {10, false, 0}, {11, false, 1}, {20, false, 1}, {21, false, 2},
                          {31, false, 3}, {40, false, 3}, {41, false, 0}, {50, false, 0}, {51, false, 1},
                          // A bonus level after the tenth level still belongs to the world before.
                          {11, true, 0},  {21, true, 1},  {12, true, 1}};
    for (const Case& c : cases) {
        bonus = c.bonus;
        EXPECT_EQ(manager->GetRepeatableWorldIndex(c.level), c.world) << "level " << c.level << " bonus " << c.bonus;
    }
}

TEST_F(RoadMapWorldsTest, ALevelStartColoursTheSkyAndTheGroundInItsWorld) {
    Build(FourWorlds());
    StartLevel(11);
    ASSERT_NE(manager->GetCurrentWorld(), nullptr);
    EXPECT_EQ(manager->GetCurrentWorld()->name, "Desert");
    EXPECT_EQ(camera->backgroundColor, engine::Color(0.9f, 0.8f, 0.6f, 1.0f));
    EXPECT_EQ(camera->skyColor, engine::Color(0.9f, 0.8f, 0.6f, 1.0f) * 0.5f);
    EXPECT_EQ(ground->material->GetColor(), engine::Color(0.9f, 0.8f, 0.6f, 1.0f)) << "brightness 1";
    EXPECT_TRUE(manager->DoesCurrentWorldHaveDecoration());

    StartLevel(11, true);
    EXPECT_EQ(manager->GetCurrentWorld()->name, "Bonus") << "a bonus level plays in the bonus world";
    // Level 45 gives 44 / 10 = 4, which wraps to world 0, and shows that the bonus world does not
    // stick to the next common level.
    StartLevel(45);
    EXPECT_EQ(manager->GetCurrentWorld()->name, "Meadow");
}

TEST_F(RoadMapWorldsTest, AnEmptyWorldListIsReportedAndNeverIndexed) {
    RoadMapConfig config = FourWorlds();
    // A remainder by a list size of zero is undefined in C++, so the empty list has to be handled
    // before the index is worked out. The answer is -1 for the index and null for the world.
    config.worlds.clear();
    Build(config);
    EXPECT_TRUE(ErrorMentions("The road map has no worlds"));
    const engine::Color before = camera->backgroundColor;
    StartLevel(25);
    EXPECT_EQ(manager->GetCurrentWorld(), nullptr);
    EXPECT_EQ(manager->GetWorld(25), nullptr);
    EXPECT_EQ(manager->GetRepeatableWorldIndex(25), -1);
    EXPECT_FALSE(manager->DoesCurrentWorldHaveDecoration());
    EXPECT_EQ(camera->backgroundColor, before) << "the scenery keeps its colours";
    // A bonus level still has its own world.
    StartLevel(26, true);
    ASSERT_NE(manager->GetCurrentWorld(), nullptr);
    EXPECT_EQ(manager->GetCurrentWorld()->name, "Bonus");
}

TEST_F(RoadMapWorldsTest, AnEnvironmentThatDoesNotExistIsReportedAndNeverIndexed) {
    Build(FourWorlds());
    // The first index past the four worlds, one below zero and one far outside. The log is cleared
    // for each, so an earlier error cannot stand in for a missing one.
    for (int index : {4, -1, 99}) {
        log.Clear();
        manager->SetEnvironment(index);
        EXPECT_TRUE(ErrorMentions("There is no environment")) << index;
        EXPECT_EQ(manager->overrideWorldIndex, RoadMapManager::NO_OVERRIDE) << index;
    }
    if (DebugConsole::IsAvailable()) {
        EXPECT_FALSE(DebugConsole::Execute("env 4")) << "the console's index range refuses it";
        EXPECT_FALSE(DebugConsole::Execute("roadmap.environment -1"));
    }
    // An override left out of range (a shorter worlds file) is dropped at the next level start.
    manager->overrideWorldIndex = 7;
    // The 7 was written straight into the field, past the check in SetEnvironment, so the level
    // start has to catch it. It then falls back to the world of level 11, which is Desert.
    log.Clear();
    StartLevel(11);
    EXPECT_TRUE(ErrorMentions("There is no environment 7"));
    EXPECT_EQ(manager->GetCurrentWorld()->name, "Desert");
    // One in range holds for every common level.
    manager->overrideWorldIndex = 2;
    // Level 41 would play in Meadow on its own, so Snow can only come from the override.
    StartLevel(41);
    EXPECT_EQ(manager->GetCurrentWorld()->name, "Snow");
}

TEST(RoadMapConfigTest, TheShippedWorldsAreFourDistinctOnesEachWithItsDecoration) {
    std::string error;
    const std::optional<RoadMapConfig> config = RoadMapConfig::Load(
        std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / RoadMapConfig::FILE_NAME, error);
    ASSERT_TRUE(config) << error;
    ASSERT_GE(config->worlds.size(), 4u);
    for (size_t i = 0; i < config->worlds.size(); ++i) {
        EXPECT_FALSE(config->worlds[i].decoration.empty()) << config->worlds[i].name;
        // Taking j below i compares each pair of worlds once and never a world with itself.
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT(glm::distance(config->worlds[i].backgroundColor, config->worlds[j].backgroundColor), 0.05f)
                << config->worlds[i].name << " looks like " << config->worlds[j].name;
    }
}

TEST(RoadMapConfigTest, ABrokenWorldsFileNamesTheFieldAtFault) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / "RoadMapConfig.json";
    struct Case {
        const char* text;
        const char* field;
    };
    // The cases are an object where a list belongs, a missing name, a colour channel above 1 and a
    // negative brightness. The error must give the path to the field, with list positions counted
    // from zero.
    const Case cases[] = {{R"({"worlds": {}})", "\"worlds\""},
                          {R"({"worlds": [{"backgroundColor": [1, 1, 1]}]})", "worlds[0].name"},
                          {R"({"worlds": [{"name": "A", "backgroundColor": [1, 2, 1]}]})", "worlds[0].backgroundColor"},
                          {R"({"backgroundMaterials": [{"material": "Ground", "brightness": -1}]})",
                           "backgroundMaterials[0].brightness"}};
    for (const Case& c : cases) {
        // Opening the stream empties the previous case's text, and the temporary closes at the end
        // of the statement, so Load sees just this text in full.
        std::ofstream(file) << c.text;
        std::string error;
        EXPECT_FALSE(RoadMapConfig::Load(file, error)) << c.text;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace blockfall
