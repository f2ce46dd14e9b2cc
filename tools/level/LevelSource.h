#pragma once
// JSON level sources: the two layouts written out by hand, compiled exactly as they stand.
//
// Common and challenge levels:
//   {"type": "common", "defaultYRotation": 0, "axisMode": 0,
//    "gridGroups": [{"shape": {"scale": [1, 1, 1], "type": "BLOCK"}, "rotation": [0, 90, 0],
//                    "rows": [{"at": [0, 0.5], "blocks": [-1, 0, 1]}, {"at": [1, 0.5], "run": [-2, 2]}]}],
//    "freeGroups": [{"shape": {"scale": [1, 1, 1], "type": "BLOCK"},
//                    "blocks": [{"position": [0.25, 0.5, 3], "euler": [0, 30, 0]}]}]}
// Bonus levels:
//   {"type": "bonus", "defaultYRotation": 0, "axisMode": 0,
//    "rows": [{"at": [0, 0.5], "blocks": [[-1, 3], [0, 4]]}]}
// Coordinates are world units on the half-unit grid (free blocks: hundredths), grid rotations are
// quarter turns in degrees, "run": [from, to] lists from, from + 1, ... up to to, and a bonus block
// is [coordinate, colour index]. The row header gives the two coordinates the axis mode fixes.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "src/progression/LevelType.h"
#include "tools/level/LevelLayout.h"

namespace blockfall::leveltools {

// A source that cannot be compiled; the message names the place in the source.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The level type a source names in its "type" field, if any; throws SourceError for an unknown name.
std::optional<LevelType> SourceLevelType(const nlohmann::json& source);
CommonLayout ParseCommonSource(const nlohmann::json& source);
BonusLayout ParseBonusSource(const nlohmann::json& source);

std::optional<LevelType> LevelTypeFromName(const std::string& name);  // "common", "bonus", "challenge"
const char* LevelTypeName(LevelType type);

}  // namespace blockfall::leveltools
