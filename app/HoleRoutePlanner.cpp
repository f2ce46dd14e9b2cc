/*
 * Turns the playground into a square grid of free and blocked cells and answers route questions on
 * it. Build has to run first, as it sets the field, cell size and blocked cells the other methods
 * read, and each new Build drops the last Flood's result. Search runs Dijkstra's algorithm
 * outwards from the start and follows parent links back to form the route, while Flood only marks
 * reachable cells for Reached to look up. Search is const but writes scratch storage shared by all
 * searches, so one planner must not run two at the same time.
 */
#include "app/HoleRoutePlanner.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>

namespace blockfall {

void HoleRoutePlanner::Build(const Field& newField, std::span<const engine::Vec3> lethal) {
    field = newField;
    const float radius = std::max(field.playgroundRadius, MIN_CELL);
    // The cell grows with the playground so the grid's size stays bounded. Radius 30 gives 60 /
    // 200 = 0.3; radius 10 would give 0.1 and is raised to 0.25, so half is 40 + 1 = 41 and side
    // is 83. The odd side puts a cell's centre on the origin.
    cell = std::max(MIN_CELL, 2.0f * radius / MAX_CELLS_ACROSS);
    half = static_cast<int>(std::ceil(radius / cell)) + 1;
    side = 2 * half + 1;
    // The playground's outline changes only with the level: it is laid once and copied after.
    if (outside.empty() || outsideOf.playgroundRadius != field.playgroundRadius ||
        outsideOf.halfHorizontalSize != field.halfHorizontalSize) {
        // Clearance is not compared above, because the outline does not depend on it.
        outsideOf = field;
        outside.assign(static_cast<size_t>(side) * static_cast<size_t>(side), false);
        // A cell is in the playground when some of it is: the hole, clamped to the edge, stands in
        // the edge's cells.
        const float edge = cell * 0.75f;
        // The margin of 0.75 cells is just over half a cell's diagonal (about 0.707), the furthest
        // any point of a cell can be from its centre, so no cell holding a bit of the playground
        // is marked.
        for (int iz = 0; iz < side; ++iz)
            for (int ix = 0; ix < side; ++ix) {
                const engine::Vec3 p = PointAt(ix, iz);
                if (std::hypot(p.x, p.z) > field.playgroundRadius + edge ||
                    std::abs(p.x) > field.halfHorizontalSize + edge)
                    outside[Slot(ix, iz)] = true;
            }
    }
    // Starting from the bare outline removes the discs of the previous call's lethal blocks.
    blocked = outside;
    reached.assign(blocked.size(), false);
    // Each lethal block stamps the disc of spots within the clearance around it.
    const int reachCells = static_cast<int>(std::ceil(field.clearance / cell));
    for (const engine::Vec3& red : lethal) {
        const int cx = IndexOf(red.x), cz = IndexOf(red.z);
        for (int iz = cz - reachCells; iz <= cz + reachCells; ++iz)
            for (int ix = cx - reachCells; ix <= cx + reachCells; ++ix) {
                // A lethal block near the edge has part of its square off the grid.
                if (!InGrid(ix, iz)) continue;
                const engine::Vec3 p = PointAt(ix, iz);
                // The square is cut to a disc by the distance to each cell's centre. A centre at
                // exactly the clearance stays free, and a clearance of 0 blocks nothing.
                if (std::hypot(p.x - red.x, p.z - red.z) < field.clearance) blocked[Slot(ix, iz)] = true;
            }
    }
}

// Rounds to the nearest cell centre. With cells of 0.25 and half 41, 0.3 becomes 1 + 41 = 42,
// which PointAt turns back into 0.25. The result can lie off the grid, so callers check InGrid
// before using it.
int HoleRoutePlanner::IndexOf(float v) const {
    return static_cast<int>(std::lround(v / cell)) + half;
}

// Cells are stored row by row along x. Both indices must be in the grid, or the slot could belong
// to another row.
size_t HoleRoutePlanner::Slot(int ix, int iz) const {
    return static_cast<size_t>(iz) * static_cast<size_t>(side) + static_cast<size_t>(ix);
}

engine::Vec3 HoleRoutePlanner::PointAt(int ix, int iz) const {
    return {static_cast<float>(ix - half) * cell, 0.0f, static_cast<float>(iz - half) * cell};
}

bool HoleRoutePlanner::IsFree(engine::Vec3 point) const {
    const int ix = IndexOf(point.x), iz = IndexOf(point.z);
    return InGrid(ix, iz) && !blocked[Slot(ix, iz)];
}

// Samples at most half a cell apart, both ends included: a run of 1 with cells of 0.25 is tested
// at 9 points. At least one step is taken, so equal ends do not divide by zero.
bool HoleRoutePlanner::IsClearRun(engine::Vec3 from, engine::Vec3 to) const {
    const float length = std::hypot(to.x - from.x, to.z - from.z);
    const int samples = std::max(1, static_cast<int>(std::ceil(length / (cell * 0.5f))));
    for (int i = 0; i <= samples; ++i)
        if (!IsFree(from + (to - from) * (static_cast<float>(i) / static_cast<float>(samples)))) return false;
    return true;
}

void HoleRoutePlanner::Flood(engine::Vec3 from) {
    reached.assign(blocked.size(), false);
    const int sx = IndexOf(from.x), sz = IndexOf(from.z);
    // A start off the grid or on a blocked cell leaves nothing reached.
    if (!InGrid(sx, sz) || blocked[Slot(sx, sz)]) return;
    std::vector<size_t> open{Slot(sx, sz)};
    reached[open.front()] = true;
    while (!open.empty()) {
        const size_t slot = open.back();
        open.pop_back();
        const int x = static_cast<int>(slot % static_cast<size_t>(side)),
                  z = static_cast<int>(slot / static_cast<size_t>(side));
        // Four directions find the same cells as Search's eight, because Search takes a diagonal
        // only when both cells beside it are free.
        for (const auto& [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, nz = z + dz;
            if (!InGrid(nx, nz) || blocked[Slot(nx, nz)] || reached[Slot(nx, nz)]) continue;
            // Marked when pushed, not when popped, so each cell enters the stack once.
            reached[Slot(nx, nz)] = true;
            open.push_back(Slot(nx, nz));
        }
    }
}

bool HoleRoutePlanner::Reached(engine::Vec3 point) const {
    // A point outside the playground is answered for the edge spot it would be moved to, just as
    // Search treats its goals.
    const engine::Vec3 spot = Clamp(point);
    const int ix = IndexOf(spot.x), iz = IndexOf(spot.z);
    return InGrid(ix, iz) && reached[Slot(ix, iz)];
}

engine::Vec3 HoleRoutePlanner::Clamp(engine::Vec3 point) const {
    point.y = 0.0f;
    const float distance = std::hypot(point.x, point.z);
    // The circle comes first, then the band; narrowing x only brings the point closer to the
    // centre, so the circle still holds. With radius 10 and half size 6, (16, 12) is scaled to (8,
    // 6) and then cut to (6, 6).
    if (distance > field.playgroundRadius && distance > 0.0f) {
        point.x *= field.playgroundRadius / distance;
        point.z *= field.playgroundRadius / distance;
    }
    point.x = std::clamp(point.x, -field.halfHorizontalSize, field.halfHorizontalSize);
    return point;
}

std::optional<HoleRoutePlanner::Route> HoleRoutePlanner::Search(engine::Vec3 from, std::span<const Goal> goals) const {
    Route route;
    if (!Search(from, goals, route)) return std::nullopt;
    return route;
}

bool HoleRoutePlanner::Search(engine::Vec3 from, std::span<const Goal> goals, Route& route) const {
    const int sx = IndexOf(from.x), sz = IndexOf(from.z);
    if (!InGrid(sx, sz) || blocked[Slot(sx, sz)]) return false;

    const size_t cells = blocked.size();
    // The scratch is laid out again only when the number of cells changes.
    if (seen.size() != cells) {
        goalCells.assign(cells, CellGoal{});
        distance.assign(cells, 0.0f);
        parent.assign(cells, 0);
        seen.assign(cells, 0);
        stamp = 0;
    }
    // Raising the stamp makes all older entries stale at once, without clearing the arrays. Stamp
    // 0 is kept for cells never touched.
    if (++stamp == 0) {  // the stamps wrapped: forget every old one
        std::fill(seen.begin(), seen.end(), 0u);
        for (CellGoal& goal : goalCells) goal.stamp = 0;
        stamp = 1;
    }

    // The cheapest goal in each cell (the first of equals); goals on spots that are not free are left out.
    bool anyGoal = false;
    for (size_t i = 0; i < goals.size(); ++i) {
        const engine::Vec3 spot = Clamp(goals[i].spot);
        const int ix = IndexOf(spot.x), iz = IndexOf(spot.z);
        if (!InGrid(ix, iz) || blocked[Slot(ix, iz)]) continue;
        CellGoal& cellGoal = goalCells[Slot(ix, iz)];
        if (cellGoal.stamp != stamp) {
            cellGoal = CellGoal{i, goals[i].extraCost, stamp};
            anyGoal = true;
        } else if (goals[i].extraCost < cellGoal.extraCost) {
            cellGoal.goal = i;
            cellGoal.extraCost = goals[i].extraCost;
        }
    }
    if (!anyGoal) return false;

    constexpr float UNSEEN = std::numeric_limits<float>::max();
    auto distanceOf = [&](size_t slot) { return seen[slot] == stamp ? distance[slot] : UNSEEN; };
    // A binary heap with the smallest (distance, cell) on top, as a priority queue with std::greater keeps it.
    const std::greater<> later;
    open.clear();
    const size_t start = Slot(sx, sz);
    distance[start] = 0.0f;
    seen[start] = stamp;
    open.emplace_back(0.0f, start);
    float bestTotal = UNSEEN;
    size_t bestCell = 0;
    const float diagonal = cell * std::sqrt(2.0f);
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), later);
        const auto [d, slot] = open.back();
        open.pop_back();
        // A cell pushed again with a shorter way leaves its older entry in the heap; that one is
        // skipped here.
        if (d > distanceOf(slot)) continue;
        if (d >= bestTotal) break;  // no goal further out can be cheaper
        // Stopping above is right only while extra costs are not negative. A goal at distance 3
        // with extra 4 totals 7, so the search goes on and a goal at distance 5 with extra 1 wins
        // with 6; it ends at the first cell 6 or more away.
        if (const CellGoal& goal = goalCells[slot]; goal.stamp == stamp && d + goal.extraCost < bestTotal) {
            bestTotal = d + goal.extraCost;
            bestCell = slot;
        }
        const int x = static_cast<int>(slot % static_cast<size_t>(side)),
                  z = static_cast<int>(slot / static_cast<size_t>(side));
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dz == 0) continue;
                const int nx = x + dx, nz = z + dz;
                // This also covers the two side cells read for a diagonal, since they combine the
                // same checked indices.
                if (!InGrid(nx, nz) || blocked[Slot(nx, nz)]) continue;
                // A diagonal step may not cut the corner of a blocked spot.
                if (dx != 0 && dz != 0 && (blocked[Slot(x + dx, z)] || blocked[Slot(x, z + dz)])) continue;
                const float next = d + (dx != 0 && dz != 0 ? diagonal : cell);
                const size_t neighbour = Slot(nx, nz);
                // An equally long way is dropped, so the first parent found stays.
                if (next >= distanceOf(neighbour)) continue;
                distance[neighbour] = next;
                seen[neighbour] = stamp;
                parent[neighbour] = slot;
                open.emplace_back(next, neighbour);
                std::push_heap(open.begin(), open.end(), later);
            }
    }
    if (bestTotal == UNSEEN) return false;

    route.goal = goalCells[bestCell].goal;
    route.points.clear();
    // Walks from the goal's cell back to the start, hence the reversal below.
    for (size_t slot = bestCell; slot != start; slot = parent[slot])
        route.points.push_back(PointAt(static_cast<int>(slot % static_cast<size_t>(side)),
                                       static_cast<int>(slot / static_cast<size_t>(side))));
    route.points.push_back({from.x, 0.0f, from.z});
    std::reverse(route.points.begin(), route.points.end());
    // The ends are exact points instead of cell centres. When the goal lies in the start's own
    // cell, the route has one point and this replaces the start with the goal.
    route.points.back() = Clamp(goals[route.goal].spot);
    return true;
}

}  // namespace blockfall
