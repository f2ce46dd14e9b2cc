#include "tools/level/LevelSafety.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/BotPlayer.h"
#include "app/HoleRoutePlanner.h"
#include "src/gameplay/HoleController.h"
#include "src/levels/EnvironmentController.h"

namespace blockfall::designs {
namespace {

using engine::Vec3;

constexpr float FIRST_PLAYTHROUGH_TURN = 45.0f;  // degrees the level loader adds on the first pass
constexpr float OPENING_TRIGGER_RADIUS = 1.4f;   // the hole's trigger radius before its scale (game scene)
// Blocks knocked out of a falling shape roll out beyond it, the farther the taller the shape; one
// that stops within the player's margin of a lethal block is one it never takes.
constexpr float KNOCK_MARGIN = 1.2f;        // world units
constexpr float TALL_SHAPE_SPREAD = 0.45f;  // world units per unit of the level's height
constexpr float PATH_MARGIN = 0.15f;        // world units beyond the player's margin along its path
// Lethal blocks guard a design from around it, never from within the area the hole crosses
// between its start and the blocks to swallow (the hull of targets and start), where blocks
// knocked about would come to rest beside them.
constexpr float SWEEP_MARGIN = 1.0f;  // world units

float Ground(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

struct Turned {
    Vec3 position;
    const LevelBlock* block;
};

std::vector<Turned> TurnBlocks(const DecodedLevel& level, const Playfield& field) {
    const engine::Quat turn = engine::QuatFromEuler({0.0f, field.turn, 0.0f});
    std::vector<Turned> out;
    out.reserve(level.blocks.size());
    for (const LevelBlock& block : level.blocks) out.push_back({turn * block.position - field.centre, &block});
    return out;
}

float Reach(const Playfield& field) {
    return field.holeRadius + BotPlayer::LETHAL_MARGIN + PATH_MARGIN;
}

using Point = engine::Vec2;

float Cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Convex hull, counter-clockwise (monotone chain).
std::vector<Point> Hull(std::vector<Point> points) {
    std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    std::vector<Point> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

float SegmentDistance(Point p, Point a, Point b) {
    const Point ab = b - a;
    const float length = glm::dot(ab, ab);
    const float t = length > 0.0f ? std::clamp(glm::dot(p - a, ab) / length, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// Distance from the hull's outline, 0 inside it.
float HullDistance(const std::vector<Point>& hull, Point p) {
    if (hull.empty()) return std::numeric_limits<float>::max();
    if (hull.size() == 1) return glm::length(p - hull[0]);
    bool inside = hull.size() >= 3;
    float nearest = std::numeric_limits<float>::max();
    for (size_t i = 0; i < hull.size(); ++i) {
        const Point a = hull[i], b = hull[(i + 1) % hull.size()];
        if (Cross(a, b, p) < 0) inside = false;
        nearest = std::min(nearest, SegmentDistance(p, a, b));
    }
    return inside ? 0.0f : nearest;
}

Point StartPoint(const Playfield& field) {
    return {0.0f, -HoleController::HOLE_START_POSITION_START_RADIUS_RATIO * field.playgroundRadius};
}

// The hull of the targets and the hole's start, in the turned and centred level.
std::vector<Point> SweptArea(const std::vector<Turned>& turned, const Playfield& field) {
    std::vector<Point> points{StartPoint(field)};
    for (const Turned& t : turned)
        if (t.block->type != CubeType::LETHAL) points.emplace_back(t.position.x, t.position.z);
    return Hull(points);
}

float SweepClearance(const Playfield& field) {
    return field.holeRadius + BotPlayer::LETHAL_MARGIN + SWEEP_MARGIN;
}

// The hole's reachable positions, flooded from its start over the playground as the built-in
// player's own way-finding sees it.
HoleRoutePlanner ReachFromStart(const Playfield& field, const std::vector<Vec3>& lethal) {
    HoleRoutePlanner planner;
    // The hole's centre stops at the walls' lines, as HoleController keeps it.
    planner.Build({field.playgroundRadius, field.horizontalSize * 0.5f, Reach(field)}, lethal);
    const Point start = StartPoint(field);
    planner.Flood({start.x, 0.0f, start.y});
    return planner;
}

}  // namespace

Playfield MeasurePlayfield(const DecodedLevel& level, bool bonus) {
    Playfield field;
    field.turn = FIRST_PLAYTHROUGH_TURN + level.defaultYRotation;
    const engine::Quat turn = engine::QuatFromEuler({0.0f, field.turn, 0.0f});
    Vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const LevelBlock& block : level.blocks) {
        if (block.type != CubeType::LETHAL) field.top = std::max(field.top, block.position.y + block.scale.y * 0.5f);
        const glm::mat3 rotation = glm::mat3_cast(turn * engine::QuatFromEuler(block.euler));
        Vec3 halfSize(0.0f);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                halfSize[row] += std::abs(rotation[column][row]) * block.scale[column] * 0.5f;
        const Vec3 centre = turn * block.position;
        low = glm::min(low, centre - halfSize);
        high = glm::max(high, centre + halfSize);
    }
    if (level.blocks.empty()) low = high = Vec3(0.0f);
    field.size = high - low;
    field.centre = (low + high) * 0.5f;
    field.centre.y = 0.0f;
    field.horizontalSize =
        std::max({field.size.x, field.size.z, field.size.y + EnvironmentController::LEVEL_HEIGHT_MARGIN}) +
        EnvironmentController::HORIZONTAL_SIZE_MARGIN;
    if (bonus)
        field.horizontalSize = std::max(field.horizontalSize, EnvironmentController::MIN_BONUS_LEVEL_VERTICAL_SIZE);
    field.playgroundRadius = field.horizontalSize * EnvironmentController::CIRCLE_TO_RECTANGLE_RATIO * 0.5f;
    const float holeScale = field.horizontalSize / HoleController::HOLE_BASE_HORIZONTAL_SIZE *
                                HoleController::HOLE_SIZE_EXPAND_RATIO * HoleController::HOLE_BASE_SCALE +
                            HoleController::HOLE_BASE_SCALE;
    field.holeRadius = OPENING_TRIGGER_RADIUS * holeScale;
    return field;
}

float LethalClearance(const Playfield& field) {
    return field.holeRadius + BotPlayer::LETHAL_MARGIN + KNOCK_MARGIN + TALL_SHAPE_SPREAD * field.top;
}

int DropUnsafeLethal(DecodedLevel& level, bool bonus) {
    int dropped = 0;
    for (;;) {
        const Playfield field = MeasurePlayfield(level, bonus);
        // The lethal block that sits deepest inside some target's clearance goes first.
        size_t worst = level.blocks.size();
        float worstDepth = 0.0f;
        for (size_t i = 0; i < level.blocks.size(); ++i) {
            const LevelBlock& lethal = level.blocks[i];
            if (lethal.type != CubeType::LETHAL) continue;
            for (const LevelBlock& target : level.blocks) {
                if (target.type == CubeType::LETHAL) continue;
                const float depth = LethalClearance(field) - Ground(lethal.position, target.position);
                if (depth > worstDepth) {
                    worstDepth = depth;
                    worst = i;
                }
            }
        }
        const std::vector<Turned> turned = TurnBlocks(level, field);
        if (worst == level.blocks.size()) {
            // Then the ones inside the area the player's straight runs sweep.
            const std::vector<Point> swept = SweptArea(turned, field);
            for (size_t i = 0; i < turned.size(); ++i) {
                if (turned[i].block->type != CubeType::LETHAL) continue;
                const float depth =
                    SweepClearance(field) - HullDistance(swept, {turned[i].position.x, turned[i].position.z});
                if (depth > worstDepth) {
                    worstDepth = depth;
                    worst = i;
                }
            }
        }
        if (worst == level.blocks.size()) {
            // Clear of every target: now the ones that wall a target off, nearest to it first.
            std::vector<Vec3> lethal;
            for (const Turned& t : turned)
                if (t.block->type == CubeType::LETHAL) lethal.push_back(t.position);
            const HoleRoutePlanner grid = ReachFromStart(field, lethal);
            for (const Turned& t : turned) {
                if (t.block->type == CubeType::LETHAL || grid.Reached(t.position)) continue;
                float nearest = std::numeric_limits<float>::max();
                for (size_t i = 0; i < turned.size(); ++i) {
                    if (turned[i].block->type != CubeType::LETHAL) continue;
                    const float distance = Ground(turned[i].position, t.position);
                    if (distance < nearest) {
                        nearest = distance;
                        worst = i;
                    }
                }
                break;
            }
        }
        if (worst == level.blocks.size()) return dropped;
        level.blocks.erase(level.blocks.begin() + static_cast<long>(worst));
        ++dropped;
    }
}

std::vector<std::string> UnreachableTargets(const DecodedLevel& level, bool bonus) {
    const Playfield field = MeasurePlayfield(level, bonus);
    const std::vector<Turned> turned = TurnBlocks(level, field);
    std::vector<Vec3> lethal;
    for (const Turned& t : turned)
        if (t.block->type == CubeType::LETHAL) lethal.push_back(t.position);
    const HoleRoutePlanner grid = ReachFromStart(field, lethal);
    std::vector<std::string> out;
    const std::vector<Point> swept = SweptArea(turned, field);
    for (const Turned& t : turned)
        if (t.block->type == CubeType::LETHAL &&
            HullDistance(swept, {t.position.x, t.position.z}) < SweepClearance(field)) {
            const Vec3& p = t.block->position;
            out.push_back("lethal block at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                          std::to_string(p.z) + ") lies where the player sweeps between its targets");
        }
    for (const Turned& t : turned) {
        if (t.block->type == CubeType::LETHAL) continue;
        bool clear = true;
        for (const Turned& l : turned)
            if (l.block->type == CubeType::LETHAL && Ground(l.position, t.position) < LethalClearance(field))
                clear = false;
        if (clear && grid.Reached(t.position)) continue;
        const Vec3& p = t.block->position;
        out.push_back("block at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
                      ")" + (clear ? " cannot be reached" : " stands too near a lethal block"));
    }
    return out;
}

}  // namespace blockfall::designs
