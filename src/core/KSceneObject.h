#pragma once
// Helpers on scene-object trees.
#include <string_view>

namespace engine {
class SceneObject;
}

namespace blockfall {

class KSceneObject {
public:
    // Puts the object (and with `recursive` every descendant) on the named layer; an unknown name
    // logs an error and changes nothing.
    static void SetLayer(engine::SceneObject& object, std::string_view layerName, bool recursive);
};

}  // namespace blockfall
