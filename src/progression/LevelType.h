#pragma once
// The three kinds of level; stored in save files and level events by value.
#include <nlohmann/json.hpp>

namespace blockfall {

enum class LevelType { COMMON = 0, BONUS = 1, CHALLENGE = 2 };

NLOHMANN_JSON_SERIALIZE_ENUM(LevelType, {{LevelType::COMMON, "COMMON"},
                                         {LevelType::BONUS, "BONUS"},
                                         {LevelType::CHALLENGE, "CHALLENGE"}})

}  // namespace blockfall
