#pragma once
// A scene object: a named node of the scene tree with a transform, a layer, a tag and components.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;
class World;
class Template;

class SceneObject final : public Object {
public:
    static constexpr int LAYER_COUNT = 32;
    // Children (and a scene's roots) in order. A deque: an object leaves from near either end in
    // constant time, as pooled objects are handed out oldest first and levels are emptied last first.
    using ChildList = std::deque<std::unique_ptr<SceneObject>>;
    // Where `object` sits in `list`, searched from both ends at once; list.end() when absent.
    static ChildList::iterator Locate(ChildList& list, const SceneObject& object);

    ~SceneObject() override;

    const std::string& GetName() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& GetTag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    bool CompareTag(std::string_view value) const { return tag == value; }
    int GetLayer() const { return layer; }
    void SetLayer(int value);  // 0..31; out-of-range values are refused with an error
    std::string ToString() const override { return name; }

    bool IsActiveSelf() const { return activeSelf; }
    bool IsActiveInHierarchy() const { return activeInHierarchy; }
    // Activation runs Awake/OnEnable or OnDisable on the components of every affected descendant.
    void SetActive(bool value);

    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }
    Scene& GetScene() const { return *scene; }
    World& GetWorld() const;

    // Hierarchy
    SceneObject* GetParent() const { return parent; }
    bool HasParent() const { return parent != nullptr; }
    // Re-parents; with worldPositionStays the world placement is kept, else the local values are.
    // A null parent makes the object a root of its scene.
    void SetParent(SceneObject* newParent, bool worldPositionStays = true);
    int GetChildCount() const { return static_cast<int>(children.size()); }
    SceneObject* GetChild(int index) const;  // nullptr when out of range
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // Child by name or by a path of names ("Banner/Texts"); inactive children included.
    SceneObject* Find(std::string_view path) const;
    bool IsChildOf(const SceneObject& ancestor) const;  // true for itself too

    // Components
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Depth-first in child order, starting with this object.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    const ChildList& Children() const { return children; }

    // The template this object was instantiated from, if any.
    const Template* GetSourceTemplate() const { return sourceTemplate; }

private:
    friend class World;
    friend class Scene;
    friend class Component;

    SceneObject(Scene& scene, std::string name);
    void AttachComponent(std::unique_ptr<Component> component);
    void RefreshActiveInHierarchy(bool parentActive);
    void MarkDestroyedRecursive();
    void SetSceneRecursive(Scene& value);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    Transform transform;
    Scene* scene;
    SceneObject* parent = nullptr;
    ChildList children;
    std::vector<std::unique_ptr<Component>> components;
    const Template* sourceTemplate = nullptr;
};

// ---- templates -----------------------------------------------------------------------------------

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes components");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* component = owned.get();
    AttachComponent(std::move(owned));
    return component;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& component : components)
        if (!component->IsDestroyed())
            if (auto* match = dynamic_cast<T*>(component.get())) return match;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& component : components)
        if (!component->IsDestroyed())
            if (auto* match = dynamic_cast<T*>(component.get())) out.push_back(match);
    return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (IsDestroyed() || (!includeInactive && !activeInHierarchy)) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (const auto& child : children)
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (IsDestroyed() || (!includeInactive && !activeInHierarchy)) return out;
    for (T* own : GetComponents<T>()) out.push_back(own);
    for (const auto& child : children)
        for (T* found : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(found);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* node = this; node; node = node->parent)
        if (T* found = node->GetComponent<T>()) return found;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return sceneObject->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return sceneObject->GetComponentInChildren<T>(includeInactive);
}

}  // namespace engine
