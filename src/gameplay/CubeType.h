#pragma once
// What a block is: carried by level files and changed by level construction.
#include <nlohmann/json.hpp>

namespace blockfall {

enum class CubeType { BLOCK = 0, LETHAL = 1, GEM = 2, KEY = 3 };

NLOHMANN_JSON_SERIALIZE_ENUM(CubeType, {{CubeType::BLOCK, "BLOCK"},
                                        {CubeType::LETHAL, "LETHAL"},
                                        {CubeType::GEM, "GEM"},
                                        {CubeType::KEY, "KEY"}})

}  // namespace blockfall
