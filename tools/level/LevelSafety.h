#pragma once
// Whether the built-in player can win a design: the playground and hole the level construction will
// give it, lethal blocks kept clear of everything to swallow, and every target reachable from the
// hole's start without passing a lethal block.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "src/levels/LevelFormat.h"

namespace blockfall::designs {

// The playground as the level construction sizes it on the first playthrough.
struct Playfield {
    float turn = 0.0f;            // degrees about y: the first playthrough's 45 plus the default rotation
    engine::Vec3 centre{0.0f};    // of the turned level's bounds, moved to the origin by the construction
    engine::Vec3 size{0.0f};      // of the turned level's bounds
    float horizontalSize = 0.0f;  // world units
    float playgroundRadius = 0.0f;
    float holeRadius = 0.0f;  // of the opening's trigger
    float top = 0.0f;         // the highest top of a block to swallow, before the level is lowered to the ground
};

Playfield MeasurePlayfield(const DecodedLevel& level, bool bonus);

// The ground distance every normal block keeps from every lethal block: the player's own margin
// around the opening and room for blocks knocked out of the shape, more for taller levels.
float LethalClearance(const Playfield& field);

// Drops lethal blocks too close to a block to swallow, then those that cut a target off from the
// hole's start; returns how many were dropped.
int DropUnsafeLethal(DecodedLevel& level, bool bonus);
// The targets the hole cannot reach safely, described; empty when all can be.
std::vector<std::string> UnreachableTargets(const DecodedLevel& level, bool bonus);

}  // namespace blockfall::designs
