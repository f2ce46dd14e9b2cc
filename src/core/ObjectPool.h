#pragma once
// A pool of reusable scene objects per template. Returned objects are deactivated and hung under
// the pool's own node; the next request for the same template takes the one returned longest ago.
// Idle objects are owned by the pool and live as long as the pool's scene.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
class Template;
}  // namespace engine

namespace blockfall {

class ReusableObject;

class ObjectPool : public engine::Component {
public:
    // A pool entry set in the scene; `template` is a C++ keyword, hence `objectTemplate`.
    struct PooledTemplate {
        const engine::Template* objectTemplate = nullptr;
        int poolSize = 0;  // objects created in advance; 0 creates none
    };

    // A return that waits for a timer.
    struct DelayedRecycle {
        engine::Handle<engine::SceneObject> target;
        float timer = 0.0f;     // seconds left
        bool realtime = false;  // count unscaled time instead of game time
    };

    // Idle objects of one template, oldest first. Handles, because an idle object can still be
    // destroyed by someone else (its scene unloading, a stray Destroy); dead ones are skipped.
    using ObjectList = std::deque<engine::Handle<engine::SceneObject>>;

    std::vector<PooledTemplate> pooledTemplates;  // in scene order; indices are stable

    ~ObjectPool() override;

    // An active object of the template under `parent` (local placement kept), or nullptr when the
    // template has no ReusableObject.
    engine::SceneObject* GetObject(const engine::Template* objectTemplate, engine::SceneObject* parent);
    // The same by the template's ReusableObject id; an id no template registered logs an error and gives nullptr.
    engine::SceneObject* GetObject(std::string_view id, engine::SceneObject* parent);
    // Returns an object to its pool at once.
    void Recycle(engine::SceneObject* object);
    // Returns an object after `delay` seconds of game time (or real time), at a later pool update.
    void Recycle(engine::SceneObject* object, float delay, bool realtime);
    // The entry at `index`, or nullptr outside 0..count-1.
    const PooledTemplate* GetPooledTemplate(int index) const;
    // Makes sure at least `count` idle objects of the template exist, reusing idle ones first.
    void InitPoolForTemplate(const engine::Template* objectTemplate, int count);
    // The loading step: Init(), then every entry's poolSize pre-created. Public so tools and tests
    // can fill a pool without running the loading queue.
    void InitPool();

    // Idle objects of a template or an id (nullptr when none was ever registered). A template's
    // list and its id's list are the same object.
    const ObjectList* IdleObjects(const engine::Template* objectTemplate) const;
    const ObjectList* IdleObjects(std::string_view id) const;
    int PendingDelayedRecycleCount() const { return static_cast<int>(delayedRecycles.size()); }

protected:
    void Start() override;
    void Update() override;

    // A subclass's own set-up, run by InitPool before the entries are pre-created.
    virtual void Init() {}
    // Name of the loading step; each pool class answers its own class name.
    virtual std::string LoadingStepName() const { return "ObjectPool"; }

    std::unordered_map<const engine::Template*, std::shared_ptr<ObjectList>> poolByObject;
    std::unordered_map<std::string, std::shared_ptr<ObjectList>> poolById;  // shares poolByObject's lists
    std::unordered_map<std::string, const engine::Template*> idToTemplate;
    std::vector<DelayedRecycle> delayedRecycles;

private:
    ObjectList& ListFor(const engine::Template* objectTemplate);
    void RegisterId(const std::string& id, const engine::Template* objectTemplate);
    engine::SceneObject* HandOut(ObjectList& list, const engine::Template* objectTemplate,
                                 engine::SceneObject* parent);
    engine::SceneObject* Create(const engine::Template* objectTemplate);
    void RunDelayedRecycles();
};

}  // namespace blockfall
