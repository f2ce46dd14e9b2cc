#pragma once
// A scene: a named set of root objects. The world keeps the active scene, the persistent one and
// a hidden one that holds template prototypes.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"

namespace engine {

class World;

class Scene {
public:
    Scene(World& world, std::string name) : world(world), name(std::move(name)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& GetName() const { return name; }
    World& GetWorld() const { return world; }
    std::vector<SceneObject*> GetRootObjects() const;  // live roots in creation order

private:
    friend class World;
    friend class SceneObject;

    World& world;
    std::string name;
    SceneObject::ChildList roots;
};

// An object template (prefab): a builder that fills a fresh root object. Instances are built by
// running the builder again; the prototype is one inactive instance whose components never run,
// so code can read a template's configuration (names, ids) without instantiating it.
class Template {
public:
    using Builder = std::function<void(SceneObject& root)>;

    Template(World& world, std::string name, Builder builder)
        : world(world), name(std::move(name)), builder(std::move(builder)) {}

    const std::string& GetName() const { return name; }
    const SceneObject& Prototype() const;
    void Build(SceneObject& root) const { builder(root); }

private:
    World& world;
    std::string name;
    Builder builder;
    mutable Handle<SceneObject> prototype;
};

}  // namespace engine
