#pragma once
// Ways for the hole across the playground around lethal blocks: a grid of the spots where the
// opening keeps its margin from every lethal block, searched outwards from the hole for the nearest
// spot worth going to.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace blockfall {

class HoleRoutePlanner {
public:
    struct Field {
        float playgroundRadius = 0.0f;    // the hole's centre stays within this circle
        float halfHorizontalSize = 0.0f;  // and within this band in x
        float clearance = 0.0f;           // ground distance every free spot keeps from every lethal block
    };
    struct Goal {
        engine::Vec3 spot{0.0f};  // where the hole's centre should go (ground point)
        float extraCost = 0.0f;   // world units added to the way's length when choosing
    };
    struct Route {
        size_t goal = 0;                   // index into the goals searched for
        std::vector<engine::Vec3> points;  // from the hole's spot to the goal's, one per grid step
    };

    static constexpr float MIN_CELL = 0.25f;  // world units
    static constexpr int MAX_CELLS_ACROSS = 200;

    // Lays the grid over the playground and marks the spots too near a lethal block (ground points).
    void Build(const Field& field, std::span<const engine::Vec3> lethal);
    // Whether the hole's centre may stand at a ground point: within the playground and clear of red.
    bool IsFree(engine::Vec3 point) const;
    // Whether the straight run between two free points stays free.
    bool IsClearRun(engine::Vec3 from, engine::Vec3 to) const;
    // The shortest way from `from` to the goal that is cheapest to reach (its length plus extra
    // cost); none when the start is not free or no goal can be reached. Goals outside the
    // playground are moved to its nearest point first, as the hole itself would stop there.
    std::optional<Route> Search(engine::Vec3 from, std::span<const Goal> goals) const;
    // The same into `route`, reusing its storage and the planner's: no allocation once warm.
    // False, with `route` unspecified, when there is no way.
    bool Search(engine::Vec3 from, std::span<const Goal> goals, Route& route) const;
    // Every free spot the hole can get to from `from` without leaving free ground; Reached answers
    // for a ground point after it.
    void Flood(engine::Vec3 from);
    bool Reached(engine::Vec3 point) const;
    // A ground point moved into the playground, as the hole's drag is clamped.
    engine::Vec3 Clamp(engine::Vec3 point) const;
    float CellSize() const { return cell; }

private:
    int IndexOf(float v) const;
    bool InGrid(int ix, int iz) const { return ix >= 0 && iz >= 0 && ix < side && iz < side; }
    size_t Slot(int ix, int iz) const;
    engine::Vec3 PointAt(int ix, int iz) const;

    Field field;
    float cell = MIN_CELL;
    int half = 0, side = 0;
    std::vector<bool> blocked;
    std::vector<bool> outside;  // the cells beyond the playground of `outsideOf`
    Field outsideOf;
    std::vector<bool> reached;  // by the last Flood

    // Search's scratch, kept between searches. A cell's distance, parent and goal count only when
    // its stamp is the current search's.
    struct CellGoal {
        size_t goal = 0;
        float extraCost = 0.0f;
        uint32_t stamp = 0;
    };
    mutable std::vector<CellGoal> goalCells;
    mutable std::vector<float> distance;
    mutable std::vector<size_t> parent;
    mutable std::vector<uint32_t> seen;
    mutable std::vector<std::pair<float, size_t>> open;
    mutable uint32_t stamp = 0;
};

}  // namespace blockfall
