/*
 * Maintains the tree of scene objects and the active state that follows from it. An object owns
 * its components and children, and the scene owns the roots, so reparenting moves the owning
 * pointer between lists. SetActive and SetParent reach the lifecycle callbacks through
 * RefreshActiveInHierarchy, while AttachComponent calls them itself on an active object. Callbacks
 * may change the tree again, so flags are set before calling out and state is reread afterwards.
 * Destroyed objects are only marked here and keep their place in the lists.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : name(std::move(name)), transform(*this), scene(&scene) {}

SceneObject::~SceneObject() {
    // Children first, then own components, so a component's destructor still sees its object.
    children.clear();
    components.clear();
}

// Searches from both ends inward, which finds the first and last siblings quickly: five entries
// are tried in the order 0, 4, 1, 3, 2. Returns end when the object isn't there.
SceneObject::ChildList::iterator SceneObject::Locate(ChildList& list, const SceneObject& object) {
    size_t low = 0, high = list.size();
    while (low < high) {
        if (list[low].get() == &object) return list.begin() + static_cast<ptrdiff_t>(low);
        --high;
        if (list[high].get() == &object) return list.begin() + static_cast<ptrdiff_t>(high);
        ++low;
    }
    return list.end();
}

World& SceneObject::GetWorld() const { return scene->GetWorld(); }

void SceneObject::SetLayer(int value) {
    if (value < 0 || value >= LAYER_COUNT) {
        Log::Error("A scene object's layer must be in 0..31, not " + std::to_string(value), name);
        return;
    }
    if (layer == value) return;
    layer = value;
    transform.NotifyOwnWatchers();
}

void SceneObject::SetActive(bool value) {
    if (activeSelf == value || IsDestroyed()) return;
    activeSelf = value;
    // Only bringing an object up is put off during a batch; going inactive takes effect at once.
    if (GetWorld().IsBatching() && !activeInHierarchy && value) return;  // the batch's end brings it up
    RefreshActiveInHierarchy(parent ? parent->activeInHierarchy : true);
}

void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf && !IsDestroyed() && scene != &GetWorld().TemplateScene();
    // Children depend on this object only through activeInHierarchy, so an unchanged value means
    // the whole subtree can be left alone.
    if (now == activeInHierarchy) return;
    activeInHierarchy = now;
    World& world = GetWorld();
    // Walk by index: a callback may add components or children to this object.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* component = components[i].get();
        if (component->IsDestroyed()) continue;
        if (now) {
            if (!component->awoken) {
                component->awoken = true;
                component->Awake();
            }
            if (!activeInHierarchy) return;  // Awake deactivated the object
            if (component->enabled && !component->enabledCalled && !component->IsDestroyed()) {
                component->enabledCalled = true;
                component->OnEnable();
                world.QueueStart(*component);
            }
        } else if (component->enabledCalled) {
            component->enabledCalled = false;
            world.Routines().StopAll(*component);
            component->OnDisable();
        }
    }
    // Passes the current value rather than the one computed at the top, because a callback may
    // have changed it.
    for (size_t i = 0; i < children.size(); ++i) children[i]->RefreshActiveInHierarchy(activeInHierarchy);
}

void SceneObject::AttachComponent(std::unique_ptr<Component> owned) {
    Component* component = owned.get();
    component->sceneObject = this;
    components.push_back(std::move(owned));
    World& world = GetWorld();
    world.RegisterComponent(*component);
    // On an inactive object the component stays unawoken until RefreshActiveInHierarchy first
    // finds the object active.
    if (!activeInHierarchy) return;
    component->awoken = true;
    component->Awake();
    if (component->enabled && activeInHierarchy && !component->IsDestroyed()) {
        component->enabledCalled = true;
        component->OnEnable();
        world.QueueStart(*component);
    }
}

void SceneObject::MarkDestroyedRecursive() {
    MarkDestroyed();
    for (auto& component : components) component->MarkDestroyed();
    for (auto& child : children) child->MarkDestroyedRecursive();
}

void SceneObject::SetSceneRecursive(Scene& value) {
    scene = &value;
    for (auto& child : children) child->SetSceneRecursive(value);
}

SceneObject* SceneObject::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return children[static_cast<size_t>(index)].get();
}

int SceneObject::GetSiblingIndex() const {
    const auto& siblings = parent ? parent->children : scene->roots;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

void SceneObject::SetSiblingIndex(int index) {
    auto& siblings = parent ? parent->children : scene->roots;
    int current = GetSiblingIndex();
    if (current < 0) return;
    // The index is the final position: in A B C D, moving A to 2 first leaves B C D, then gives B
    // C A D. Clamping to size minus one, here 3, still reaches the end once the entry is removed.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    std::unique_ptr<SceneObject> self = std::move(siblings[static_cast<size_t>(current)]);
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + index, std::move(self));
}

// Counts an object as its own child, which lets SetParent refuse to parent an object to itself.
bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* node = this; node; node = node->parent)
        if (node == &ancestor) return true;
    return false;
}

// Each part picks the first live child of that name, without trying a later namesake if the rest
// fails: "Arm/Hand" looks for Hand under the first Arm only. An empty path gives null.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* node = this;
    while (!path.empty() && node) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& child : node->children)
            if (!child->IsDestroyed() && child->name == part) {
                next = child.get();
                break;
            }
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return node == this ? nullptr : const_cast<SceneObject*>(node);
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    if (newParent == parent && (newParent || scene)) return;
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Error("A scene object can't become a child of its own descendant", name);
        return;
    }
    const Vec3 worldPosition = transform.GetPosition();
    const Quat worldRotation = transform.GetRotation();
    const Vec3 worldScale = transform.GetLossyScale();

    auto& from = parent ? parent->children : scene->roots;
    auto it = Locate(from, *this);
    assert(it != from.end());
    // Ownership leaves the slot before the erase; erasing a slot that still held the pointer would
    // delete this object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);

    // The old parent must lose this subtree's count before the parent changes: a count of 3 is
    // taken off there and added to the new one.
    const int watched = transform.watchedBelow;
    if (watched && parent) parent->transform.AddWatchedBelow(-watched);
    parent = newParent;
    if (watched && parent) parent->transform.AddWatchedBelow(watched);
    if (newParent) {
        if (scene != newParent->scene) SetSceneRecursive(*newParent->scene);
        newParent->children.push_back(std::move(self));
    } else {
        scene->roots.push_back(std::move(self));
    }
    if (worldPositionStays)
        transform.SetWorldPlacement(worldPosition, worldRotation, worldScale);
    else
        transform.Changed();
    // In a batch an inactive object waits for the batch's end, but an active one is refreshed now,
    // as its new parent may be inactive.
    if (!GetWorld().IsBatching() || activeInHierarchy) RefreshActiveInHierarchy(newParent ? newParent->activeInHierarchy : true);
}

}  // namespace engine
