/*
 * Finds scene objects by a slash-separated path, first exactly as written, then name by name with
 * other objects allowed in between.
 */
#include "src/ui/hud/UiLookup.h"

#include <deque>

namespace blockfall::UiLookup {
namespace {

// The nearest descendant of that name, breadth first.
engine::SceneObject* FindDescendant(const engine::SceneObject& root, std::string_view name) {
    std::deque<const engine::SceneObject*> queue{&root};
    while (!queue.empty()) {
        const engine::SceneObject* node = queue.front();
        queue.pop_front();
        for (const auto& child : node->Children()) {
            // A destroyed child is skipped together with everything below it.
            if (child->IsDestroyed()) continue;
            if (child->GetName() == name) return child.get();
            queue.push_back(child.get());
        }
    }
    return nullptr;
}

}  // namespace

engine::SceneObject* FindObject(const engine::SceneObject& root, std::string_view path) {
    if (engine::SceneObject* exact = root.Find(path)) return exact;
    const engine::SceneObject* node = &root;
    engine::SceneObject* found = nullptr;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        found = FindDescendant(*node, path.substr(0, slash));
        // The nearest match for a name is final: if the next name is not below it, the result is
        // null even when a farther match would have led there.
        if (!found) return nullptr;
        node = found;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return found;
}

}  // namespace blockfall::UiLookup
