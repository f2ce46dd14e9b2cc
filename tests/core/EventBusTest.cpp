// The event bus and the query bus: dispatch order, pruning, errors.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"

using namespace blockfall;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// Gives each test a loaded scene with both buses on one object. The tests register listeners owned
// by other scene objects, raise events directly and look at counters, flags or the captured log.
class EventBusTest : public ::testing::Test {
protected:
    engine::World world;
    // Set in SetUp and used without null checks in the tests. Both point to components on the
    // "Buses" object of the world above, so they must not be used after it is gone.
    EventManager* events = nullptr;
    MessageManager* messages = nullptr;
    void SetUp() override {
        // The name has to be registered before LoadScene can ask for it, and the objects are
        // created once the scene is loaded.
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
        engine::SceneObject& buses = world.CreateObject("Buses");
        events = buses.AddComponent<EventManager>();
        messages = buses.AddComponent<MessageManager>();
    }
    // Listeners are registered under a scene object, which decides how long they live. Its name
    // matters too: it appears in the error about a listener that wants data the event does not
    // have.
    engine::SceneObject& Owner(const char* name) { return world.CreateObject(name); }
};

// The list grows while it is being walked, so dispatch has to cope with an insertion in the middle
// of a raise.
TEST_F(EventBusTest, ListenersRunInSubscriptionOrderIncludingOnesAddedDuringDispatch) {
    std::vector<std::string> calls;
    engine::SceneObject& a = Owner("A");
    events->AddListener<Events::Progression::Start>(&a, [&] {
        calls.push_back("first");
        // Runs inside the raise. The new listener goes to the end of the list and is still reached
        // by the same raise, after "second". Another raise would add one more copy, which is why
        // the event is raised once.
        events->AddListener<Events::Progression::Start>(&a, [&] { calls.push_back("added"); });
    });
    events->AddListener<Events::Progression::Start>(&a, [&] { calls.push_back("second"); });
    events->Call<Events::Progression::Start>();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "added"}));
}

// A handler may take the record or nothing, and both kinds can sit on one event. The 25 is the
// record's first constructor argument, read back as reward.
TEST_F(EventBusTest, RecordsReachListenersWithAndWithoutData) {
    engine::SceneObject& owner = Owner("ScoreGroup");
    int withData = 0, withoutData = 0;
    events->AddListener<Events::Progression::Win>(&owner, [&](const Events::Progression::Win& win) {
        withData = win.reward;
    });
    events->AddListener<Events::Progression::Win>(&owner, [&] { ++withoutData; });
    events->Call(Events::Progression::Win(25, true, 5));
    EXPECT_EQ(withData, 25);
    EXPECT_EQ(withoutData, 1);
}

// A handler that takes a record cannot be served when the event is raised without one. It is
// passed over with an error, and the handler after it still runs.
TEST_F(EventBusTest, DataListenerOnANoDataEventIsReportedAndSkipped) {
    LogCapture capture;
    engine::SceneObject& owner = Owner("FailMenu");
    bool ran = false, otherRan = false;
    events->AddListener<Events::Progression::Revive>(&owner, [&](const Events::Progression::Revive&) { ran = true; });
    events->AddListener<Events::Progression::Revive>(&owner, [&] { otherRan = true; });
    events->Call<Events::Progression::Revive>();
    events->Call<Events::Progression::Revive>();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(otherRan);
    // Two raises give two errors, so the mismatched listener stays registered and is reported each
    // time. The text names both the event and the owning object.
    EXPECT_EQ(capture.Count(LogLevel::Error,
                            "Event Events.Progression.Revive has no additional data but FailMenu is listening for it"),
              2);
}

TEST_F(EventBusTest, SkipLevelWithAnEmptyRecordOrNoneReachesTheSameListeners) {
    engine::SceneObject& owner = Owner("GameManager");
    int calls = 0;
    events->AddListener<Events::Progression::SkipLevel>(&owner, [&] { ++calls; });
    events->Call(Events::Progression::SkipLevel{});
    events->Call<Events::Progression::SkipLevel>();
    EXPECT_EQ(calls, 2);
}

// An owner's death ends its registrations without a RemoveListeners call. The raise itself does
// the pruning, so the count is read after it: two registrations became one.
TEST_F(EventBusTest, DestroyedOwnersArePrunedAtTheNextRaiseAndNeverCalled) {
    engine::SceneObject& doomed = Owner("Doomed");
    engine::SceneObject& alive = Owner("Alive");
    int doomedCalls = 0, aliveCalls = 0;
    events->AddListener<Events::Core::Init>(&doomed, [&] { ++doomedCalls; });
    events->AddListener<Events::Core::Init>(&alive, [&] { ++aliveCalls; });
    world.Destroy(&doomed);  // still in memory until the frame ends, but already dead
    events->Call<Events::Core::Init>();
    EXPECT_EQ(doomedCalls, 0);
    EXPECT_EQ(aliveCalls, 1);
    EXPECT_EQ(events->ListenerCount<Events::Core::Init>(), 1);
}

TEST_F(EventBusTest, RemoveListenersDropsAnOwnersRegistrationsEverywhere) {
    engine::SceneObject& owner = Owner("SkinFactory");
    int calls = 0;
    // One handler is registered under two different events, so a single counter shows whether
    // either registration survived the removal.
    auto handler = [&] { ++calls; };
    events->AddListener<Events::Core::Init>(&owner, handler);
    events->AddListener<Events::Skins::SkinPreviewEnd>(&owner, handler);
    events->RemoveListeners(&owner);
    events->Call<Events::Core::Init>();
    events->Call<Events::Skins::SkinPreviewEnd>();
    EXPECT_EQ(calls, 0);
}

TEST_F(EventBusTest, AThrowingListenerIsLoggedAndTheNextOneStillRuns) {
    LogCapture capture;
    engine::SceneObject& owner = Owner("Owner");
    bool second = false;
    // The exception must not leave Call, or the second listener would be lost. It is logged at the
    // Exception level, not at Error.
    events->AddListener<Events::Core::End>(&owner, [] { throw std::runtime_error("listener failed"); });
    events->AddListener<Events::Core::End>(&owner, [&] { second = true; });
    events->Call<Events::Core::End>();
    EXPECT_TRUE(second);
    EXPECT_TRUE(capture.Contains(LogLevel::Exception, "listener failed"));
}

TEST_F(EventBusTest, RaisingAnUnheardEventOnlyCreatesItsList) {
    // The bus may already hold lists of its own, so the test compares with the count before the
    // raise and not with a fixed number.
    const int before = events->ListCount();
    events->Call<Events::Idle::Closed>();
    EXPECT_EQ(events->ListCount(), before + 1);
    EXPECT_EQ(events->ListenerCount<Events::Idle::Closed>(), 0);
}

TEST_F(EventBusTest, TickIsRaisedEveryFrameByTheBus) {
    engine::SceneObject& owner = Owner("Ticker");
    int ticks = 0;
    events->AddListener<Events::Core::Tick>(&owner, [&] { ++ticks; });
    // Nothing here raises Tick by hand: the bus does it while the world runs a frame, so three
    // frames give three ticks.
    for (int i = 0; i < 3; ++i) world.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(ticks, 3);
}

TEST_F(EventBusTest, QueriesAnswerTheFirstProviderAndDefaultsWhenMissing) {
    LogCapture capture;
    messages->Listen("IsPlaying", [] { return true; });
    // A second provider for the same query and result type is refused with an error. The first
    // stays in place, so the answer below is still true.
    messages->Listen("IsPlaying", [] { return false; });
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "There is already a listener for query \"IsPlaying\""));
    EXPECT_TRUE(messages->AskBool("IsPlaying"));

    // The handler's return type picks the table. The int and the bool provider of "CommonLevel"
    // live side by side, and AskInt and AskBool each find their own.
    messages->Listen("CommonLevel", [] { return 12; });
    messages->Listen("CommonLevel", [] { return true; });  // another table: allowed
    EXPECT_EQ(messages->AskInt("CommonLevel"), 12);
    EXPECT_TRUE(messages->AskBool("CommonLevel"));

    // A query without a provider does not throw: it logs an error that names the result type and
    // gives 0, false or nullptr. AskVoid has nothing to return, so its log line is the only sign.
    EXPECT_EQ(messages->AskInt("KeyCount"), 0);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "No listeners for int query \"KeyCount\""));
    EXPECT_FALSE(messages->AskBool("IsBonusLevel"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "No listeners for bool query \"IsBonusLevel\""));
    messages->AskVoid("ShowIdle");
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "No listeners for void query \"ShowIdle\""));
    EXPECT_EQ(messages->AskSceneObject("SkinsMenu"), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "No listeners for SceneObject query \"SkinsMenu\""));
}

TEST(EventRecords, KnowTheirDottedNamesAndFields) {
    EXPECT_EQ(Events::Progression::Win::NAME, "Events.Progression.Win");
    EXPECT_EQ(Events::Core::PreInit::NAME, "Events.Core.PreInit");
    // ordered_json keeps the order of insertion. The plain json type sorts its keys and would put
    // levelNumber before levelType, so comparing the dumped text pins the order as well as the
    // values.
    const nlohmann::ordered_json fields = Events::Progression::LoadLevel(LevelType::BONUS, 7).Fields();
    EXPECT_EQ(fields.dump(), R"({"levelType":"BONUS","levelNumber":7})") << "fields in record order";
    EXPECT_EQ(Events::Progression::Fail(40, true).Fields(),
              (nlohmann::ordered_json{{"progressPercent", 40}, {"canRevive", true}}));
}

}  // namespace
