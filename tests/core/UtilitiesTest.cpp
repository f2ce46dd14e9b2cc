/*
 * Checks the helpers the game builds on: random draws and shuffles, box and camera maths over
 * scene objects, list swaps and layer names. Tests whose outcome depends on the shared random
 * generator seed it first, because earlier tests have moved it on. The box and camera tests build
 * their objects in a World owned by a fixture, so each starts with an empty scene. Where a refusal
 * must be logged, a LogCapture is opened before the bad call and then asked for the error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <limits>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "src/core/KCollection.h"
#include "src/core/KMath.h"
#include "src/core/KRandom.h"
#include "src/core/KSceneObject.h"

namespace blockfall {
namespace {

using engine::Bounds;
using engine::LogLevel;
using engine::SceneObject;
using engine::Vec3;

void ExpectVecNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// ---- KRandom -------------------------------------------------------------------------------------

TEST(KRandomTest, IntegerRangesExcludeTheirMaximum) {
    KRandom::Seed(7);
    struct Case {
        int min, max;
    };
    // The ranges start at zero, above it and below it, so a draw that forgot to add the minimum
    // would fail.
    for (const Case c : {Case{0, 5}, Case{40, 60}, Case{-3, 2}}) {
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i) {
            const int value = KRandom::Range(c.min, c.max);
            ASSERT_GE(value, c.min);
            ASSERT_LT(value, c.max);
            seen.insert(value);
        }
        // The set drops repeats, so its size is the number of different values drawn. A size of 20
        // for 40..60 means all of 40 to 59 came up; 5000 draws leave practically no chance of
        // missing one.
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min) << c.min << ".." << c.max;
    }
    std::set<int> fromDomain;
    for (int i = 0; i < 5000; ++i) fromDomain.insert(KRandom::Range(KRandom::Domain<int>{40, 60}));
    EXPECT_EQ(*fromDomain.begin(), 40);
    EXPECT_EQ(*fromDomain.rbegin(), 59);

    // Empty ranges do not fail: an index into zero entries is 0, not -1, so callers must check for
    // emptiness themselves, and a range whose ends meet gives its minimum.
    EXPECT_EQ(KRandom::Index(0), 0);
    EXPECT_EQ(KRandom::Range(5, 5), 5);
}

TEST(KRandomTest, FloatRangesStayInsideTheirBounds) {
    KRandom::Seed(8);
    float lowest = 10.0f, highest = -10.0f;
    for (int i = 0; i < 5000; ++i) {
        const float value = KRandom::Range(KRandom::Domain<float>{-2.0f, 3.0f});
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_GE(lowest, -2.0f);
    EXPECT_LT(highest, 3.0f);
    EXPECT_LT(lowest, -1.9f);  // the whole range is reached
    EXPECT_GT(highest, 2.9f);
}

// Index marks the entry it returns in the flags passed to it and skips marked ones on the next
// call. Three draws therefore use up three entries, and the fourth returns -1. Fresh flags start
// each round over.
TEST(KRandomTest, WeightedDrawsWithoutReplacementGiveEachIndexOnce) {
    KRandom::Seed(9);
    const std::vector<float> floatWeights{1, 1, 1};
    const std::vector<int> intWeights{1, 1, 1};
    for (int round = 0; round < 20; ++round) {
        std::vector<bool> chosenF(3, false), chosenI(3, false);
        std::set<int> drawnF, drawnI;
        for (int draw = 0; draw < 3; ++draw) {
            drawnF.insert(KRandom::Index(floatWeights, chosenF));
            drawnI.insert(KRandom::Index(intWeights, chosenI));
        }
        EXPECT_EQ(drawnF, (std::set<int>{0, 1, 2}));
        EXPECT_EQ(drawnI, (std::set<int>{0, 1, 2}));
        EXPECT_EQ(KRandom::Index(floatWeights, chosenF), -1);
        EXPECT_EQ(KRandom::Index(intWeights, chosenI), -1);
    }
}

TEST(KRandomTest, WeightedDrawsWithoutAnythingToDrawGiveMinusOne) {
    std::vector<bool> wrongLength(3, false);
    EXPECT_EQ(KRandom::Index(std::vector<float>{0, 0}), -1);
    EXPECT_EQ(KRandom::Index(std::vector<int>{0, 0}), -1);
    EXPECT_EQ(KRandom::Index(std::vector<float>{}), -1);
    EXPECT_EQ(KRandom::Index(std::vector<float>{1, 1}, wrongLength), -1);
    EXPECT_EQ(wrongLength, std::vector<bool>(3, false));
}

TEST(KRandomTest, TheRoundingFallbackTakesTheLastUnchosenPositiveEntry) {
    // An infinite weight keeps the running total from ever passing the threshold, so every draw
    // ends in the fallback: it must name an entry that can win, never a chosen or weightless one.
    KRandom::Seed(11);
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> weights{1.0f, inf, 1.0f, 0.0f};
    std::vector<bool> chosen(4, false);
    // Index 3 has weight 0, so the last entry that can win is 2. With 2 marked the next is 1, and
    // then only index 0 still has weight. The fourth draw finds just the weightless entry and
    // gives -1 instead of naming it.
    EXPECT_EQ(KRandom::Index(weights, chosen), 2) << "not the weightless last entry";
    EXPECT_EQ(KRandom::Index(weights, chosen), 1) << "not the entry chosen before";
    EXPECT_EQ(KRandom::Index(weights, chosen), 0);
    EXPECT_EQ(chosen, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(KRandom::Index(weights, chosen), -1);
}

TEST(KRandomTest, WeightedDrawsFollowTheWeights) {
    KRandom::Seed(10);
    const std::vector<int> weights{1, 0, 3};
    std::array<int, 3> counts{};
    constexpr int DRAWS = 20000;
    for (int i = 0; i < DRAWS; ++i) ++counts[static_cast<size_t>(KRandom::Index(weights))];
    EXPECT_EQ(counts[1], 0);  // a zero weight is never drawn
    // The weights add up to 4, so the shares are 1/4 and 3/4. The tolerance of 0.02 is 400 draws,
    // more than six standard deviations at 20000 draws.
    EXPECT_NEAR(counts[0] / double(DRAWS), 0.25, 0.02);
    EXPECT_NEAR(counts[2] / double(DRAWS), 0.75, 0.02);
}

TEST(KRandomTest, SeededShufflesRepeat) {
    std::vector<int> base(10);
    std::iota(base.begin(), base.end(), 0);
    auto first = base, second = base;
    KRandom::Shuffle(first, 1997);
    KRandom::Shuffle(second, 1997);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), base.begin()));
    // Pinned: replays of levels use this order, so it must not change between builds.
    EXPECT_EQ(first, (std::vector<int>{4, 1, 0, 9, 5, 6, 8, 2, 3, 7}));

    // A generator built from the same seed must give the same order as the seed overload, for an
    // array as well as a vector.
    std::array<int, 10> viaGenerator{};
    std::iota(viaGenerator.begin(), viaGenerator.end(), 0);
    KRandom::Generator generator(1997);
    KRandom::Shuffle(viaGenerator, generator);
    EXPECT_TRUE(std::equal(viaGenerator.begin(), viaGenerator.end(), first.begin()));

    auto other = base;
    KRandom::Shuffle(other, 1998);
    EXPECT_NE(other, first);
}

TEST(KRandomTest, ReseedingTheSharedGeneratorReplaysItsDraws) {
    KRandom::Seed(42);
    std::vector<int> a;
    for (int i = 0; i < 8; ++i) a.push_back(KRandom::Range(0, 1000));
    KRandom::Seed(42);
    std::vector<int> b;
    for (int i = 0; i < 8; ++i) b.push_back(KRandom::Range(0, 1000));
    EXPECT_EQ(a, b);

    const std::vector<std::string> names{"a", "b", "c"};
    EXPECT_NE(std::find(names.begin(), names.end(), KRandom::Random(names)), names.end());
    // Opened before the call, since it collects messages logged while it exists. Drawing from an
    // empty list logs an error and returns a default value, here 0 for int.
    engine::LogCapture log;
    EXPECT_EQ(KRandom::Random(std::vector<int>{}), 0);
    EXPECT_FALSE(log.Messages(LogLevel::Error).empty());
}

// ---- KMath ---------------------------------------------------------------------------------------

class FakeParticles : public engine::Renderer {
public:
    Bounds GetBounds() const override { return Bounds{GetTransform().GetPosition(), Vec3(5.0f)}; }
    bool IsParticleRenderer() const override { return true; }
};

class KMathTest : public ::testing::Test {
protected:
    // Gives a unit cube at the position: it reaches 0.5 to each side. The reference points into
    // the fixture's world and must not be kept beyond the test.
    SceneObject& Block(const char* name, Vec3 position, SceneObject* parent = nullptr) {
        SceneObject& object = world.CreateObject(name, parent);
        object.GetTransform().SetPosition(position);
        object.AddComponent<engine::MeshRenderer>(engine::Mesh::Cube());
        return object;
    }
    engine::World world;
};

TEST_F(KMathTest, RendererOnlyOnAnInactiveChildGivesAnEmptyBoxAtTheObject) {
    SceneObject& root = world.CreateObject("Root");
    root.GetTransform().SetPosition(Vec3(4, 1, -2));
    // The only renderer sits on an inactive object and must be skipped. Counting it would pull the
    // box away to the cube; the expected box has no size and lies at the root's own position.
    Block("Hidden", Vec3(20, 0, 0), &root).SetActive(false);
    const Bounds box = KMath::GetBounds(root, false);
    ExpectVecNear(box.center, Vec3(4, 1, -2));
    ExpectVecNear(box.extents, Vec3(0.0f));
}

TEST_F(KMathTest, BoundsMergeActiveChildrenAndSkipEmptyOnes) {
    SceneObject& root = world.CreateObject("Root");
    Block("A", Vec3(0, 0, 0), &root);
    Block("B", Vec3(4, 0, 0), &root);
    SceneObject& empty = world.CreateObject("Marker", &root);
    empty.GetTransform().SetPosition(Vec3(0, 50, 0));  // no renderer: must not stretch the box
    world.CreateObject("Sparks", &root).AddComponent<FakeParticles>();  // particles don't count
    const Bounds box = KMath::GetBounds(root, false);
    ExpectVecNear(box.Min(), Vec3(-0.5f, -0.5f, -0.5f));
    ExpectVecNear(box.Max(), Vec3(4.5f, 0.5f, 0.5f));
    // The particle renderer is the object's only one, and the lookup passes over it too, so
    // callers must expect null.
    EXPECT_EQ(KMath::GetRenderer(*root.Find("Sparks")), nullptr);
    EXPECT_NE(KMath::GetRenderer(*root.Find("A")), nullptr);
}

TEST_F(KMathTest, SuperAccurateBoundsFollowTheVertices) {
    // An octahedron turned 45 degrees about y: its vertices reach cos 45 along x, its local box's
    // corners cos 45 + sin 45.
    auto diamond = std::make_shared<engine::Mesh>();
    diamond->positions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    SceneObject& object = world.CreateObject("Diamond");
    object.AddComponent<engine::MeshRenderer>(diamond);
    object.GetTransform().SetLocalEulerAngles(Vec3(0, 45, 0));
    // With true the turned vertices are measured: (1, 0, 0) lands at x = 0.7071. With false the
    // local box is turned, and its corner at x = 1, z = 1 reaches 1.4142, so that answer can be
    // too large.
    EXPECT_NEAR(KMath::GetBounds(object, true).extents.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(KMath::GetBounds(object, false).extents.x, std::sqrt(2.0f), 1e-4f);

    // A mesh without vertices has nothing to measure, so the result must be a box of no size at
    // the object's position and not at the world origin.
    SceneObject& hollow = world.CreateObject("Hollow");
    hollow.GetTransform().SetPosition(Vec3(3, 0, 0));
    auto* renderer = hollow.AddComponent<engine::MeshRenderer>(std::make_shared<engine::Mesh>());
    ExpectVecNear(KMath::GetMeshBounds(*renderer).center, Vec3(3, 0, 0));
    ExpectVecNear(KMath::GetMeshBounds(*renderer).extents, Vec3(0.0f));
}

TEST_F(KMathTest, FittingAndCentring) {
    // The factor is the smallest side of the second box over the largest side of the first: 3 / 4
    // = 0.75. Dividing axis by axis would give 1.5 instead.
    EXPECT_FLOAT_EQ(KMath::GetFitScaleMultiplier(Bounds::FromMinMax(Vec3(0), Vec3(2, 4, 1)),
                                                 Bounds::FromMinMax(Vec3(0), Vec3(3, 6, 9))),
                    0.75f);
    // A source box of no size must not lead to a division by zero; the factor is then the target's
    // smallest side, 3.
    EXPECT_FLOAT_EQ(KMath::GetFitScaleMultiplier(Bounds{}, Bounds::FromMinMax(Vec3(0), Vec3(3, 6, 9))), 3.0f);

    SceneObject& source = Block("Source", Vec3(1, 1, 1));
    source.GetTransform().SetLocalScale(Vec3(2.0f));  // a 2-unit cube
    SceneObject& target = Block("Target", Vec3(0.0f));
    target.GetTransform().SetLocalScale(Vec3(1.0f, 0.5f, 1.0f));
    ExpectVecNear(KMath::GetFitScale(source, target), Vec3(0.5f));  // 2 × (0.5 / 2)

    SceneObject& offCentre = world.CreateObject("OffCentre");
    Block("Part", Vec3(2, 0, 0), &offCentre);
    // The part's box centre lies 2 to the right of the object's origin, so the object has to stand
    // at 8 for the centre to be at 10.
    ExpectVecNear(KMath::GetCenteredPosition(offCentre, Vec3(10, 0, 0)), Vec3(8, 0, 0));
}

TEST_F(KMathTest, WorldToUiMapsTheWorldViewOntoTheUiView) {
    SceneObject& worldCameraObject = world.CreateObject("Main Camera");
    worldCameraObject.GetTransform().SetPosition(Vec3(0, 0, -10));
    auto* worldCamera = worldCameraObject.AddComponent<engine::Camera>();
    worldCamera->orthographicSize = 5.0f;
    worldCamera->SetAspect(0.5f);
    SceneObject& uiCameraObject = world.CreateObject("UiCamera");
    uiCameraObject.GetTransform().SetPosition(Vec3(100, 200, 0));
    auto* uiCamera = uiCameraObject.AddComponent<engine::Camera>();
    uiCamera->orthographicSize = 10.0f;
    uiCamera->SetAspect(0.5f);
    // The world camera sees 5 up and 2.5 sideways from its centre, the UI camera twice that. A
    // point keeps its share of the view: (2.5, 5) is a full half-view away, which on the UI side
    // is 5 and 10 from (100, 200).
    struct Case {
        Vec3 world;
        engine::Vec2 ui;
    };
    for (const Case& c : {Case{Vec3(0, 0, 0), {100, 200}},          // centre to centre
                          Case{Vec3(2.5f, 5, 0), {105, 210}},       // top right corner
                          Case{Vec3(-2.5f, -5, 3), {95, 190}}}) {   // bottom left, depth ignored
        const engine::Vec2 ui = KMath::WorldToUi(c.world, *worldCamera, *uiCamera);
        EXPECT_NEAR(ui.x, c.ui.x, 1e-4f);
        EXPECT_NEAR(ui.y, c.ui.y, 1e-4f);
    }
}

// ---- KCollection, KSceneObject -------------------------------------------------------------------

TEST(KCollectionTest, SwapExchangesEntriesAndRefusesBadIndices) {
    std::vector<int> list{1, 2, 3};
    KCollection::Swap(list, 0, 2);
    EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
    engine::LogCapture log;
    // Index 3 is one past the end of three entries and -1 lies before the start. Each call logs
    // one error and leaves the list alone.
    KCollection::Swap(list, 0, 3);
    KCollection::Swap(list, -1, 0);
    EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 2u);
}

TEST(KSceneObjectTest, SetLayerByNameOnATree) {
    engine::World world;
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root);
    SceneObject& grandChild = world.CreateObject("GrandChild", &child);

    KSceneObject::SetLayer(root, "UI", false);
    EXPECT_EQ(root.GetLayer(), 5);
    EXPECT_EQ(child.GetLayer(), 0);

    // The grandchild shows that the change goes down the whole tree and not just one step.
    KSceneObject::SetLayer(root, "Water", true);
    EXPECT_EQ(root.GetLayer(), 4);
    EXPECT_EQ(grandChild.GetLayer(), 4);

    engine::LogCapture log;
    KSceneObject::SetLayer(root, "Nowhere", true);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Unknown layer \"Nowhere\""));
    EXPECT_EQ(root.GetLayer(), 4);
    EXPECT_EQ(grandChild.GetLayer(), 4);
}

TEST(LayersTest, DefaultAndGameNames) {
    engine::Layers::ResetToDefaults();  // the names are process-wide; a game scene built earlier named more
    EXPECT_EQ(engine::Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(engine::Layers::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(engine::Layers::NameToLayer("Hole"), -1);
    EXPECT_EQ(engine::Layers::NameToLayer(""), -1);  // unnamed layers don't match an empty name
    EXPECT_EQ(engine::Layers::LayerToName(1), "TransparentFX");
    EXPECT_EQ(engine::Layers::LayerToName(32), "");

    engine::Layers::SetName(9, "Hole");
    EXPECT_EQ(engine::Layers::NameToLayer("Hole"), 9);
    engine::LogCapture log;
    engine::Layers::SetName(32, "Nope");
    EXPECT_EQ(engine::Layers::NameToLayer("Nope"), -1);
    EXPECT_FALSE(log.Messages(LogLevel::Error).empty());
    engine::Layers::ResetToDefaults();
    EXPECT_EQ(engine::Layers::NameToLayer("Hole"), -1);
}

}  // namespace
}  // namespace blockfall

