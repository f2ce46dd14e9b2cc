/*
 * Copies out plain pointers to a scene's roots, leaving out those marked destroyed; the scene
 * keeps ownership.
 */
#include "engine/scene/Scene.h"

namespace engine {

std::vector<SceneObject*> Scene::GetRootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots.size());
    for (const auto& root : roots)
        if (!root->IsDestroyed()) out.push_back(root.get());
    return out;
}

}  // namespace engine
