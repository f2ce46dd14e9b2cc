#include "src/core/ObjectPool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/GameTime.h"
#include "src/core/ResourceManager.h"
#include "src/core/ReusableObject.h"

namespace blockfall {
namespace {

// The id configured on a template, read from its prototype without instantiating it.
const std::string& TemplateId(const engine::Template& objectTemplate) {
    static const std::string NO_ID;
    const auto* reusable = objectTemplate.Prototype().GetComponent<ReusableObject>();
    return reusable ? reusable->id : NO_ID;
}

std::string MissingReusableMessage(const std::string& name) {
    return "Object \"" + name + "\" doesn't have a ReusableObject component.";
}

}  // namespace

ObjectPool::~ObjectPool() = default;

void ObjectPool::Start() {
    if (ResourceManager::instance) {
        ResourceManager::instance->AddToLoadingQueue([this] { InitPool(); }, LoadingStepName());
        return;
    }
    // Without a loading queue (tools, bare test worlds) the pool still has to be filled.
    engine::Log::Warning("No ResourceManager: filling the pool at once", ToString());
    InitPool();
}

void ObjectPool::InitPool() {
    Init();
    // By index: Init may still add entries.
    for (size_t i = 0; i < pooledTemplates.size(); ++i) {
        const PooledTemplate entry = pooledTemplates[i];
        if (entry.poolSize != 0) InitPoolForTemplate(entry.objectTemplate, entry.poolSize);
    }
}

ObjectPool::ObjectList& ObjectPool::ListFor(const engine::Template* objectTemplate) {
    auto& slot = poolByObject[objectTemplate];
    if (!slot) slot = std::make_shared<ObjectList>();
    return *slot;
}

void ObjectPool::RegisterId(const std::string& id, const engine::Template* objectTemplate) {
    // The first template that registers an id keeps it.
    if (id.empty() || poolById.contains(id)) return;
    ListFor(objectTemplate);
    poolById.emplace(id, poolByObject.at(objectTemplate));
    idToTemplate.emplace(id, objectTemplate);
}

void ObjectPool::InitPoolForTemplate(const engine::Template* objectTemplate, int count) {
    if (!objectTemplate) {
        engine::Log::Error("A pool entry has no template", ToString());
        return;
    }
    ListFor(objectTemplate);
    RegisterId(TemplateId(*objectTemplate), objectTemplate);
    std::vector<engine::SceneObject*> taken;
    taken.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* object = GetObject(objectTemplate, &GetSceneObject());
        if (!object) break;  // the template is misconfigured; one error line is enough
        taken.push_back(object);
    }
    for (engine::SceneObject* object : taken) Recycle(object);
}

engine::SceneObject* ObjectPool::GetObject(const engine::Template* objectTemplate, engine::SceneObject* parent) {
    if (!objectTemplate) {
        engine::Log::Error("GetObject needs a template", ToString());
        return nullptr;
    }
    return HandOut(ListFor(objectTemplate), objectTemplate, parent);
}

engine::SceneObject* ObjectPool::GetObject(std::string_view id, engine::SceneObject* parent) {
    const std::string key(id);
    auto list = poolById.find(key);
    if (list == poolById.end()) {
        engine::Log::Error("No pooled template has the id \"" + key + "\"", ToString());
        return nullptr;
    }
    return HandOut(*list->second, idToTemplate.at(key), parent);
}

engine::SceneObject* ObjectPool::HandOut(ObjectList& list, const engine::Template* objectTemplate,
                                         engine::SceneObject* parent) {
    engine::SceneObject* object = nullptr;
    while (!list.empty() && !object) {
        object = list.front().Get();  // null when destroyed while idle
        list.pop_front();
    }
    if (object) {
        object->SetActive(true);
        if (auto* reusable = object->GetComponent<ReusableObject>()) {
            reusable->idle = false;
            reusable->OnStart();
        }
    } else {
        object = Create(objectTemplate);
        if (!object) return nullptr;
    }
    object->SetParent(parent, false);
    return object;
}

engine::SceneObject* ObjectPool::Create(const engine::Template* objectTemplate) {
    // Built under the pool's node so the object lives in the pool's scene, at the origin, unrotated.
    engine::SceneObject& object = GetWorld().Instantiate(*objectTemplate, &GetSceneObject());
    object.GetTransform().SetLocalPosition(engine::Vec3(0.0f));
    object.GetTransform().SetLocalRotation(engine::QUAT_IDENTITY);
    object.SetActive(true);
    auto* reusable = object.GetComponent<ReusableObject>();
    if (!reusable) {
        engine::Log::Error(MissingReusableMessage(objectTemplate->GetName()), ToString());
        return nullptr;
    }
    reusable->objectTemplate = objectTemplate;
    reusable->idle = false;
    reusable->OnStart();
    return &object;
}

void ObjectPool::Recycle(engine::SceneObject* object) {
    if (!object || object->IsDestroyed()) {
        engine::Log::Error("Recycle was given no object or a destroyed one", ToString());
        return;
    }
    auto* reusable = object->GetComponent<ReusableObject>();
    if (reusable && reusable->idle) {
        // A second return would put the object in its list twice and hand it to two users.
        engine::Log::Warning("Object \"" + object->GetName() + "\" is already in its pool", ToString());
        return;
    }
    object->SetParent(&GetSceneObject(), false);
    object->GetTransform().SetRotation(engine::QUAT_IDENTITY);
    if (!reusable) {
        // Not from a pool: park it out of sight so the caller's level still loses it.
        engine::Log::Error(MissingReusableMessage(object->GetName()), ToString());
        object->SetActive(false);
        return;
    }
    reusable->OnRecycle();
    object->SetActive(false);
    reusable->idle = true;
    if (!reusable->objectTemplate) return;  // stays parked under the pool, never handed out again
    ListFor(reusable->objectTemplate).emplace_back(object);
    RegisterId(reusable->id, reusable->objectTemplate);
}

void ObjectPool::Recycle(engine::SceneObject* object, float delay, bool realtime) {
    if (!object || object->IsDestroyed()) {
        engine::Log::Error("Recycle was given no object or a destroyed one", ToString());
        return;
    }
    delayedRecycles.push_back(DelayedRecycle{object, delay, realtime});
}

const ObjectPool::PooledTemplate* ObjectPool::GetPooledTemplate(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= pooledTemplates.size()) return nullptr;
    return &pooledTemplates[static_cast<size_t>(index)];
}

const ObjectPool::ObjectList* ObjectPool::IdleObjects(const engine::Template* objectTemplate) const {
    auto it = poolByObject.find(objectTemplate);
    return it == poolByObject.end() ? nullptr : it->second.get();
}

const ObjectPool::ObjectList* ObjectPool::IdleObjects(std::string_view id) const {
    auto it = poolById.find(std::string(id));
    return it == poolById.end() ? nullptr : it->second.get();
}

void ObjectPool::Update() { RunDelayedRecycles(); }

void ObjectPool::RunDelayedRecycles() {
    if (delayedRecycles.empty()) return;
    // The same cap as GameTime's clocks, read from the world's clock so the pool works without a GameTime.
    const engine::Time& clock = GetWorld().GetTime();
    const float gameDelta = std::min(clock.deltaTime, GameTime::MAX_DELTA_TIME);
    const float realDelta = std::min(clock.unscaledDeltaTime, GameTime::MAX_DELTA_TIME);
    // OnRecycle may queue further delayed returns: walk a moved-out list and append what arrives.
    std::vector<DelayedRecycle> walking;
    walking.swap(delayedRecycles);
    std::vector<DelayedRecycle> waiting;
    for (DelayedRecycle& entry : walking) {
        engine::SceneObject* target = entry.target.Get();
        if (!target) continue;  // destroyed meanwhile: nothing to return
        entry.timer -= entry.realtime ? realDelta : gameDelta;
        if (entry.timer <= 0.0f)
            Recycle(target);
        else
            waiting.push_back(entry);
    }
    waiting.insert(waiting.end(), delayedRecycles.begin(), delayedRecycles.end());
    delayedRecycles.swap(waiting);
}

}  // namespace blockfall
