#pragma once
// The templates of a level's pooled objects: block, gem, key and the gem pickup circle.
#include "engine/scene/World.h"

namespace blockfall {

struct LevelTemplates {
    engine::Template* gem = nullptr;
    engine::Template* gemPickupCircle = nullptr;
    engine::Template* key = nullptr;
    engine::Template* cube = nullptr;
};

// Makes the four templates in `world`, in the level pool's entry order.
LevelTemplates MakeLevelTemplates(engine::World& world);

}  // namespace blockfall
