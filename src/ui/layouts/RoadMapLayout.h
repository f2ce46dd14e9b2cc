#pragma once
// The road map's objects in the game scene: the map's root with its chunks' parent, its camera,
// the player's pin and its own canvas (the buttons' labels, the lost markers, the bottom bar).
namespace engine {
class Scene;
}

namespace blockfall {

class RoadMap;

RoadMap& BuildRoadMap(engine::Scene& scene);

}  // namespace blockfall
