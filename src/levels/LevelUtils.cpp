/*
 * Builds a level in two stages: Deserialize decodes the bytes into plain records, and Build turns
 * those records into pooled blocks under a new root. Bad level data ends in an exception from the
 * first stage, while a missing pool or too many blocks ends in a logged error and nullptr. The
 * root is handed back still inactive, so the caller has to place it and then activate it.
 */
#include "src/levels/LevelUtils.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/LevelPool.h"
#include "src/gameplay/BlockMaterialManager.h"
#include "src/gameplay/CubeController.h"
#include "src/levels/LevelController.h"

namespace blockfall {

engine::SceneObject* LevelUtils::Deserialize(engine::World& world, std::span<const uint8_t> data, int levelType) {
    // The range is checked on the plain integer, so the cast to LevelType below only sees values
    // that name a layout.
    if (levelType < static_cast<int>(LevelType::COMMON) || levelType > static_cast<int>(LevelType::CHALLENGE)) {
        engine::Log::Error("LevelUtils: no level layout for type " + std::to_string(levelType));
        return nullptr;
    }
    // Decoding the whole level first means bad data throws before a single block leaves the pool.
    return Build(world, LevelFormat::Decode(data, static_cast<LevelType>(levelType)));
}

void LevelUtils::ReportBonusColoursOutsideThePalette(const DecodedLevel& level) {
    const BlockMaterialManager* materials = BlockMaterialManager::instance;
    if (!materials) return;
    const int paletteSize = static_cast<int>(materials->bonusBlockMaterials.size());
    int outside = 0;
    size_t first = 0;
    for (size_t i = 0; i < level.blocks.size(); ++i) {
        const LevelBlock& record = level.blocks[i];
        // With a palette of 5, indices 1 to 5 pass while 0 and 6 are counted. Uncoloured records
        // pass whatever index they carry.
        if (!record.colored || (record.colorIndex >= 1 && record.colorIndex <= paletteSize)) continue;
        // The old count is compared, so only the first offender sets the index named in the error
        // line.
        if (outside++ == 0) first = i;
    }
    if (outside == 0) return;
    engine::Log::Error("LevelUtils: " + std::to_string(outside) +
                       " block(s) name a bonus colour outside the palette's 1.." + std::to_string(paletteSize) +
                       " (the first: block " + std::to_string(first) + ", bonus colour " +
                       std::to_string(level.blocks[first].colorIndex) + "); they take the normal colours");
}

engine::SceneObject* LevelUtils::Build(engine::World& world, const DecodedLevel& level) {
    LevelPool* pool = LevelPool::instance;
    if (!pool) {
        engine::Log::Error("LevelUtils: no level pool to take blocks from");
        return nullptr;
    }
    // Build can also be called with records that did not come through Deserialize, so the limit is
    // checked here too, before the root exists and there is anything to clean up.
    if (level.blocks.size() > LevelFormat::MAX_BLOCKS) {
        engine::Log::Error("LevelUtils: the level is not built: " + LevelFormat::TooManyBlocks(level.blocks.size()));
        return nullptr;
    }
    engine::SceneObject& root = world.CreateObject(LEVEL_ROOT_NAME);
    // Inactive while it fills, so no block runs physics or start-up code before the level is placed.
    root.SetActive(false);
    root.AddComponent<LevelController>()->defaultYRotation = level.defaultYRotation;
    ReportBonusColoursOutsideThePalette(level);
    for (const LevelBlock& record : level.blocks) {
        engine::SceneObject* block = pool->GetCube(&root);
        // One missing block does not stop the level, so the root may end up with fewer blocks than
        // there are records.
        if (!block) continue;  // the pool has logged why
        // Placement is always written, so nothing survives from the block's previous level.
        engine::Transform& transform = block->GetTransform();
        // The position is set in world space but the rotation and scale relative to the parent.
        // These agree because the root is still unturned at the origin here; move or turn it only
        // after the loop.
        transform.SetPosition(record.position);
        transform.SetLocalEulerAngles(record.euler);
        transform.SetLocalScale(record.scale);
        CubeController* cube = block->GetComponent<CubeController>();
        if (!cube) {
            engine::Log::Error("LevelUtils: the pooled block \"" + block->GetName() + "\" has no CubeController");
            // This block keeps its placement but gets no type or colour, and the loop goes on with
            // the next record.
            continue;
        }
        cube->SetCubeType(record.type);
        cube->SetColored(record.colored);
        if (record.colored) cube->SetColorIndex(record.colorIndex);
    }
    return &root;
}

}  // namespace blockfall
