// The built-in player's way-finding: around red blocks, never within their clearance, to the goal
// that is cheapest to reach, and from the playground's very edge where the hole is clamped.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/HoleRoutePlanner.h"

namespace {

using blockfall::HoleRoutePlanner;
using engine::Vec3;

constexpr float CLEARANCE = 2.0f;
// The side band is not a whole number of grid cells wide: the hole clamped to it stands in a cell
// whose centre lies beyond it.
const HoleRoutePlanner::Field FIELD{10.0f, 7.9f, CLEARANCE};

float Ground(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Red blocks a unit apart along x at depth z.
std::vector<Vec3> Wall(float z, float fromX, float toX) {
    std::vector<Vec3> wall;
    for (float x = fromX; x <= toX + 1e-3f; x += 1.0f) wall.emplace_back(x, 0.5f, z);
    return wall;
}

float Length(const std::vector<Vec3>& points) {
    float length = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) length += Ground(points[i - 1], points[i]);
    return length;
}

TEST(HoleRoutePlannerTest, TheWayGoesAroundARedWallAndKeepsItsClearance) {
    const std::vector<Vec3> wall = Wall(0.0f, -3.0f, 3.0f);
    HoleRoutePlanner planner;
    planner.Build(FIELD, wall);
    const Vec3 start(0.0f, 0.0f, -4.0f), goal(0.0f, 0.0f, 4.0f);
    const std::vector<HoleRoutePlanner::Goal> goals{{goal, 0.0f}};
    const auto route = planner.Search(start, goals);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->goal, 0u);
    EXPECT_EQ(route->points.front(), start);
    EXPECT_EQ(route->points.back(), goal);
    EXPECT_FALSE(planner.IsClearRun(start, goal)) << "the straight run crosses the wall";
    // Around an end of the wall: longer than the straight 8 units, shorter than a wide loop.
    EXPECT_GT(Length(route->points), 10.0f);
    EXPECT_LT(Length(route->points), 16.0f);
    for (size_t i = 1; i < route->points.size(); ++i) {
        EXPECT_TRUE(planner.IsClearRun(route->points[i - 1], route->points[i])) << "step " << i;
        for (const Vec3& red : wall)
            EXPECT_GE(Ground(route->points[i], red), CLEARANCE - planner.CellSize()) << "point " << i;
    }
}

TEST(HoleRoutePlannerTest, TheGoalCheapestToReachIsChosenAndWalledOrBlockedOnesAreLeft) {
    const Vec3 start(0.0f, 0.0f, -4.0f);
    // A ring of red around (5, 5): what stands inside it cannot be reached.
    std::vector<Vec3> ring;
    for (int i = 0; i < 24; ++i) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(i) / 24.0f;
        ring.emplace_back(5.0f + 3.5f * std::cos(angle), 0.5f, 5.0f + 3.5f * std::sin(angle));
    }
    HoleRoutePlanner planner;
    planner.Build(FIELD, ring);
    struct Case {
        const char* what;
        std::vector<HoleRoutePlanner::Goal> goals;
        std::optional<size_t> chosen;
    };
    const std::vector<Case> cases{
        {"nearest", {{Vec3(-6, 0, 2), 0.0f}, {Vec3(-2, 0, -3), 0.0f}}, 1},
        {"a nearer one counted farther", {{Vec3(-6, 0, 2), 0.0f}, {Vec3(-2, 0, -3), 9.0f}}, 0},
        {"walled in", {{Vec3(5, 0, 5), 0.0f}, {Vec3(-6, 0, 2), 0.0f}}, 1},
        {"only walled in", {{Vec3(5, 0, 5), 0.0f}}, std::nullopt},
        {"next to red", {{Vec3(5, 0, 1.7f), 0.0f}, {Vec3(-6, 0, 2), 0.0f}}, 1},
        {"beyond the edge, reached at it", {{Vec3(-30, 0, -4), 0.0f}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto route = planner.Search(start, c.goals);
        ASSERT_EQ(route.has_value(), c.chosen.has_value());
        if (!route) continue;
        EXPECT_EQ(route->goal, *c.chosen);
        EXPECT_EQ(route->points.back(), planner.Clamp(c.goals[*c.chosen].spot));
    }
    const Vec3 clamped = planner.Clamp(Vec3(-30, 0, -4));
    EXPECT_FLOAT_EQ(clamped.x, -7.9f) << "clamped to the side band";
    EXPECT_LE(std::hypot(clamped.x, clamped.z), 10.0f) << "and to the circle";
}

TEST(HoleRoutePlannerTest, TheHoleClampedToTheEdgeCanSetOutButNotFromWithinTheClearance) {
    HoleRoutePlanner planner;
    const std::vector<Vec3> red{Vec3(0.0f, 0.5f, 6.0f)};
    planner.Build(FIELD, red);
    const std::vector<HoleRoutePlanner::Goal> goals{{Vec3(0, 0, 0), 0.0f}};
    for (const Vec3 edge :
         {planner.Clamp(Vec3(-20, 0, 1)), planner.Clamp(Vec3(0, 0, -20)), planner.Clamp(Vec3(-20, 0, -20))}) {
        SCOPED_TRACE(edge.x);
        EXPECT_TRUE(planner.IsFree(edge));
        EXPECT_TRUE(planner.Search(edge, goals));
    }
    EXPECT_FALSE(planner.IsFree(Vec3(0.5f, 0.0f, 5.0f)));
    EXPECT_FALSE(planner.Search(Vec3(0.5f, 0.0f, 5.0f), goals)) << "the start stands too near the red block";
}

}  // namespace
