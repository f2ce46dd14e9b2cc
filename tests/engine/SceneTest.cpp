// The scene tree and the component lifecycle, driven through the real frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

// Shorter than the 0.02 s physics step, so a single frame of this length may run no FixedUpdate.
constexpr float FRAME = 1.0f / 60.0f;

// Records every lifecycle callback as "name:Callback".
class Recorder : public Component {
public:
    Recorder(std::vector<std::string>& log, std::string tag) : log(log), tag(std::move(tag)) {}
    // Refers to the test's own vector, which must outlive the component because OnDisable and
    // OnDestroy write to it as well.
    std::vector<std::string>& log;
    std::string tag;
    bool recordUpdates = true;

protected:
    void Awake() override { log.push_back(tag + ":Awake"); }
    void OnEnable() override { log.push_back(tag + ":OnEnable"); }
    void Start() override { log.push_back(tag + ":Start"); }
    void FixedUpdate() override {
        if (recordUpdates) log.push_back(tag + ":FixedUpdate");
    }
    void Update() override {
        if (recordUpdates) log.push_back(tag + ":Update");
    }
    void LateUpdate() override {
        if (recordUpdates) log.push_back(tag + ":LateUpdate");
    }
    void OnDisable() override { log.push_back(tag + ":OnDisable"); }
    void OnDestroy() override { log.push_back(tag + ":OnDestroy"); }
};

class SceneTest : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the world, whose teardown still records
    World world;
    void SetUp() override {
        // The scene is registered without a build function, so a test starts with only the objects
        // it creates itself.
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
    }
};

TEST_F(SceneTest, LifecycleRunsInOrderFromCreationToDestruction) {
    SceneObject& object = world.CreateObject("Block");
    object.AddComponent<Recorder>(log, "a");
    // On an active object, AddComponent runs Awake and OnEnable before it returns. Start is left
    // to the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));

    log.clear();
    world.RunFrame(0.02f);  // exactly one physics step
    EXPECT_EQ(log, (std::vector<std::string>{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));

    log.clear();
    // Destruction has two stages: the object is marked and drops out of Find at once, but its
    // callbacks and release come at the end of the frame. That is why the reference can still be
    // read on the next lines.
    world.Destroy(&object);
    EXPECT_TRUE(object.IsDestroyed());
    EXPECT_EQ(world.Find("Block"), nullptr);
    EXPECT_TRUE(log.empty()) << "release waits for the end of the frame";
    world.RunFrame(0.001f);
    // There is no Update entry here: a component whose object is marked destroyed is skipped for
    // the rest of its last frame.
    EXPECT_EQ(log, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
}

TEST_F(SceneTest, ActivationPropagatesThroughTheTreeAndDefersAwake) {
    SceneObject& parent = world.CreateObject("Parent");
    // The parent is switched off before the child exists, so the child is inactive in the
    // hierarchy from its creation although its own flag is on.
    parent.SetActive(false);
    SceneObject& child = world.CreateObject("Child", &parent);
    child.AddComponent<Recorder>(log, "child");
    EXPECT_TRUE(log.empty()) << "no Awake while inactive in the hierarchy";
    EXPECT_TRUE(child.IsActiveSelf());
    EXPECT_FALSE(child.IsActiveInHierarchy());

    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"child:Awake", "child:OnEnable"}));
    log.clear();
    // The second round trip separates the callbacks that repeat, OnDisable and OnEnable, from
    // Awake, which must not.
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"child:OnDisable", "child:OnEnable"})) << "Awake runs only once";
}

TEST_F(SceneTest, StartRunsOnceBeforeFirstUpdateEvenAfterReEnabling) {
    SceneObject& object = world.CreateObject("Object");
    Recorder* recorder = object.AddComponent<Recorder>(log, "r");
    // Disabled before any frame has run, so the component has had Awake but not Start.
    recorder->SetEnabled(false);
    world.RunFrame(FRAME);
    EXPECT_FALSE(recorder->HasStarted());
    recorder->SetEnabled(true);
    // Cleared after enabling, so that OnEnable is not in the log and the first entry of the next
    // frame can be checked to be Start.
    log.clear();
    world.RunFrame(FRAME);
    world.RunFrame(FRAME);
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:Start"), 1);
    EXPECT_EQ(log.front(), "r:Start");
}

TEST_F(SceneTest, HandlesExpireAtOnceAndDoubleDestroyIsHarmless) {
    SceneObject& object = world.CreateObject("Gem");
    Recorder* recorder = object.AddComponent<Recorder>(log, "gem");
    Handle<SceneObject> objectHandle = &object;
    Handle<Recorder> componentHandle = recorder;
    EXPECT_TRUE(objectHandle.IsValid());
    world.Destroy(&object);
    // The second call must not queue the object again, or OnDestroy would be counted twice below.
    world.Destroy(&object);
    EXPECT_FALSE(objectHandle.IsValid());
    EXPECT_FALSE(componentHandle.IsValid()) << "components go with their object";
    world.RunFrame(FRAME);
    EXPECT_EQ(std::count(log.begin(), log.end(), "gem:OnDestroy"), 1);
    // A new object may reuse the slot; the old handle must not resolve to it.
    SceneObject& next = world.CreateObject("Next");
    EXPECT_FALSE(objectHandle.IsValid());
    EXPECT_TRUE(Handle<SceneObject>(&next).IsValid());
}

TEST_F(SceneTest, ComponentDestroyedAloneLeavesItsObject) {
    SceneObject& object = world.CreateObject("Object");
    Recorder* recorder = object.AddComponent<Recorder>(log, "r");
    // Lookup stops returning the component at once. The object's component list is checked only
    // after the frame, when the release has taken place.
    world.Destroy(recorder);
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    world.RunFrame(FRAME);
    EXPECT_FALSE(object.IsDestroyed());
    EXPECT_TRUE(object.Components().empty());
}

TEST_F(SceneTest, FindsByNamePathAndTypeWithInactiveWhenAsked) {
    SceneObject& banner = world.CreateObject("Banner");
    SceneObject& texts = world.CreateObject("Texts", &banner);
    SceneObject& hidden = world.CreateObject("Hidden", &texts);
    hidden.AddComponent<Recorder>(log, "hidden");
    // Deactivated after its component was added, so the searches below meet a component that
    // exists but is inactive. They skip it unless true is passed.
    hidden.SetActive(false);

    EXPECT_EQ(world.Find("Banner/Texts"), &texts);
    EXPECT_EQ(world.Find("Texts"), &texts);
    EXPECT_EQ(world.Find("Hidden"), nullptr) << "the world finds active objects only";
    EXPECT_EQ(banner.Find("Texts/Hidden"), &hidden) << "a path below an object includes inactive ones";
    EXPECT_EQ(banner.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(banner.GetComponentInChildren<Recorder>(true), hidden.GetComponent<Recorder>());
    EXPECT_EQ(world.FindObjectsOfType<Recorder>().size(), 0u);
    EXPECT_EQ(world.FindObjectsOfType<Recorder>(true).size(), 1u);
}

TEST_F(SceneTest, ParentingKeepsOrResetsTheWorldPlacement) {
    SceneObject& parent = world.CreateObject("Parent");
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    parent.GetTransform().SetEulerAngles({0, 90, 0});

    SceneObject& kept = world.CreateObject("Kept");
    kept.GetTransform().SetPosition({1, 2, 3});
    // Keeping the world placement means recomputing the local one. Under a parent scaled by 2, the
    // local scale has to become 0.5 for the lossy scale to stay 1.
    kept.SetParent(&parent, true);
    const Vec3 world1 = kept.GetTransform().GetPosition();
    EXPECT_NEAR(world1.x, 1, 1e-4);
    EXPECT_NEAR(world1.y, 2, 1e-4);
    EXPECT_NEAR(world1.z, 3, 1e-4);
    EXPECT_NEAR(kept.GetTransform().GetLossyScale().x, 1, 1e-4);

    SceneObject& local = world.CreateObject("Local");
    local.GetTransform().SetLocalPosition({1, 0, 0});
    // Here the local values stay and the world placement follows: (1, 0, 0) scaled by 2 is (2, 0,
    // 0), turned 90 degrees about y it is (0, 0, -2), and the parent's position makes it (10, 0,
    // -2).
    local.SetParent(&parent, false);
    const Vec3 world2 = local.GetTransform().GetPosition();  // rotated 90° about y and scaled by 2
    EXPECT_NEAR(world2.x, 10, 1e-4);
    EXPECT_NEAR(world2.z, -2, 1e-4);
    // Kept was attached first and holds index 0.
    EXPECT_EQ(local.GetSiblingIndex(), 1);

    local.SetParent(nullptr, true);
    EXPECT_FALSE(local.HasParent());
    EXPECT_NEAR(local.GetTransform().GetPosition().z, -2, 1e-4);
}

TEST_F(SceneTest, TemplatesInstantiateWholeTreesBeforeAnyAwake) {
    std::vector<std::string> seen;
    struct Probe : Component {
        std::vector<std::string>* seen = nullptr;
        // Looks for the child from within Awake, so the recorded text tells whether the tree was
        // complete at that moment.
        void Awake() override { seen->push_back(GetSceneObject().Find("Child") ? "child-present" : "child-missing"); }
    };
    Template& gem = world.CreateTemplate("Gem", [&](SceneObject& root) {
        // The pointer is set only after AddComponent returns. If Awake ran inside that call, as it
        // does on an ordinary active object, it would dereference null.
        root.AddComponent<Probe>()->seen = &seen;
        world.CreateObject("Child", &root);
    });
    EXPECT_EQ(gem.Prototype().GetName(), "Gem");
    EXPECT_TRUE(seen.empty()) << "a template's prototype never runs its components";
    EXPECT_EQ(world.Find("Gem"), nullptr);

    SceneObject& holder = world.CreateObject("Holder");
    SceneObject& instance = world.Instantiate(gem, &holder);
    EXPECT_EQ(instance.GetParent(), &holder);
    EXPECT_EQ(instance.GetSourceTemplate(), &gem);
    EXPECT_EQ(seen, (std::vector<std::string>{"child-present"}));
}

TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    int built = 0;
    world.RegisterScene("Next", [&](Scene& scene) {
        ++built;
        world.CreateObjectIn(scene, "NextRoot");
    });
    SceneObject& survivor = world.CreateObject("Survivor");
    world.DontDestroyOnLoad(survivor);
    world.CreateObject("Doomed");

    auto load = world.LoadSceneAsync("Next");
    // Without permission to activate, progress stops at 0.9 however many frames pass, and the
    // build function is not called.
    load->allowSceneActivation = false;
    for (int i = 0; i < 20; ++i) world.RunFrame(FRAME);
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(built, 0);

    load->allowSceneActivation = true;
    // One frame is enough to finish: it builds the new scene, makes it active and removes the old
    // scene's objects, except the one marked to survive.
    world.RunFrame(FRAME);
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(world.GetActiveScene()->GetName(), "Next");
    EXPECT_NE(world.Find("Survivor"), nullptr);
    EXPECT_EQ(world.Find("Doomed"), nullptr);
    EXPECT_NE(world.Find("NextRoot"), nullptr);
}

TEST_F(SceneTest, FixedStepsFollowScaledTime) {
    struct Counter : Component {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    Counter* counter = world.CreateObject("Counter").AddComponent<Counter>();
    // Frames and steps do not line up: the first frame of 1/60 s is shorter than a step and the
    // remainder carries over. Over 60 frames this adds up to 1 s / 0.02 s = 50 steps.
    for (int i = 0; i < 60; ++i) world.RunFrame(FRAME);
    EXPECT_EQ(counter->steps, 50) << "one second is fifty steps of 0.02 s";
    world.GetTime().timeScale = 0.0f;
    for (int i = 0; i < 60; ++i) world.RunFrame(FRAME);
    EXPECT_EQ(counter->steps, 50) << "stopped time runs no steps";
    // Unscaled time counts both halves, 60 running frames and 60 stopped ones, which makes 2 s.
    EXPECT_NEAR(world.GetTime().unscaledTime, 2.0f, 1e-3);
}

TEST_F(SceneTest, AThrowingComponentIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    struct Counter : Component {
        int updates = 0;
        void Update() override { ++updates; }
    };
    LogCapture capture;
    world.CreateObject("Thrower").AddComponent<Thrower>();
    // Belongs to a different object, so its single update shows that the exception ended only the
    // thrower's callback and not the frame.
    Counter* counter = world.CreateObject("Counter").AddComponent<Counter>();
    world.RunFrame(FRAME);
    EXPECT_EQ(counter->updates, 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Exception, "boom"));
}

}  // namespace
