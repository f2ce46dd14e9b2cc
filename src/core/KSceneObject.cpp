/*
 * Looks a layer up by name and writes its number to an object and, on request, depth-first to
 * everything below it.
 */
#include "src/core/KSceneObject.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"

namespace blockfall {
namespace {

void ApplyLayer(engine::SceneObject& object, int layer, bool recursive) {
    object.SetLayer(layer);
    if (!recursive) return;
    for (const auto& child : object.Children()) ApplyLayer(*child, layer, true);
}

}  // namespace

void KSceneObject::SetLayer(engine::SceneObject& object, std::string_view layerName, bool recursive) {
    const int layer = engine::Layers::NameToLayer(layerName);
    // Tested before the first write, so an unknown name can't leave a tree half moved.
    if (layer < 0) {
        engine::Log::Error("Unknown layer \"" + std::string(layerName) + "\"", object.GetName());
        return;
    }
    ApplyLayer(object, layer, recursive);
}

}  // namespace blockfall
