#pragma once
// Turns level bytes into scene objects: an inactive "Level" root and one pooled block per record.
#include <cstdint>
#include <span>

#include "src/levels/LevelFormat.h"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace blockfall {

class LevelUtils {
public:
    static constexpr const char* LEVEL_ROOT_NAME = "Level";

    // Decodes `data` in the layout of `levelType` and builds the level (see Build). A type outside
    // 0..2 or a missing level pool logs an error and gives nullptr; data that ends early or names
    // an unknown axis mode throws LevelFormatError before any object is made.
    static engine::SceneObject* Deserialize(engine::World& world, std::span<const uint8_t> data, int levelType);
    // The root "Level", inactive at the origin with a LevelController, and one block from the level
    // pool per record, in record order; nullptr without a level pool.
    static engine::SceneObject* Build(engine::World& world, const DecodedLevel& level);

private:
    // One error line for the blocks whose bonus colour the palette does not have (they are built
    // with their type's usual colours).
    static void ReportBonusColoursOutsideThePalette(const DecodedLevel& level);
};

}  // namespace blockfall
