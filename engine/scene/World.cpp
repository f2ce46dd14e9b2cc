/*
 * Keeps the scenes and their objects and drives them through each frame. Creation is batched, so
 * that objects activate only once they are built and placed; destruction marks objects at once and
 * frees them in FlushDestroyed, at the end of a frame or when a scene is unloaded. Registered
 * components sit in one walk list per phase, where removal leaves a hole instead of shifting
 * entries, and RunFrame walks those lists between its hooks, routines and tweens.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"

namespace engine {
namespace {

// A throw ends just this one call; context is read afterwards, so it must outlive the call.
template <class F>
void Guarded(F&& call, const Object& context) {
    // The engine keeps running when one component throws, as a player's build must.
    try {
        call();
    } catch (const std::exception& e) {
        Log::Exception(e.what(), context.ToString());
    } catch (...) {
        Log::Exception("unknown exception", context.ToString());
    }
}

}  // namespace

World::World()
    : persistentScene(std::make_unique<Scene>(*this, PERSISTENT_SCENE_NAME)),
      templateScene(std::make_unique<Scene>(*this, "Templates")) {}

World::~World() {
    // Release routines first: their frames may hold handles into the scenes.
    routines.Clear();
    tweens.KillAll();
    if (activeScene) UnloadScene(*activeScene);
    UnloadScene(*persistentScene);
    UnloadScene(*templateScene);
    // Subsystems go last but before the members they may reach: components already left them.
    while (!extensions.empty()) extensions.pop_back();
}

// ---- scenes --------------------------------------------------------------------------------------

void World::RegisterScene(std::string name, SceneBuilder builder) { sceneBuilders[std::move(name)] = std::move(builder); }

// Destroy only marks and queues, so the flush is what frees the objects before this returns. It
// empties the whole queue, including objects destroyed elsewhere.
void World::UnloadScene(Scene& scene) {
    for (SceneObject* root : scene.GetRootObjects()) Destroy(root);
    FlushDestroyed();
}

Scene& World::LoadScene(const std::string& name) {
    if (activeScene) UnloadScene(*activeScene);
    // Set before the builder runs, so that parentless objects it creates land in the new scene. An
    // unregistered name still leaves this empty scene active.
    activeScene = std::make_unique<Scene>(*this, name);
    auto builder = sceneBuilders.find(name);
    if (builder == sceneBuilders.end()) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered", "World");
        return *activeScene;
    }
    BeginBatch();
    if (builder->second) builder->second(*activeScene);
    EndBatch();
    return *activeScene;
}

std::shared_ptr<SceneLoad> World::LoadSceneAsync(const std::string& name) {
    auto load = std::make_shared<SceneLoad>();
    load->sceneName = name;
    sceneLoads.push_back(load);
    return load;
}

void World::UpdateSceneLoads() {
    for (size_t i = 0; i < sceneLoads.size(); ++i) {
        // Indexing and an own reference are needed because LoadScene runs a builder that may queue
        // another load and move the vector's storage.
        std::shared_ptr<SceneLoad> load = sceneLoads[i];
        ++load->framesElapsed;
        load->progress = std::min(0.9f, 0.9f * static_cast<float>(load->framesElapsed) / SceneLoad::LOAD_FRAMES);
        if (load->progress >= 0.9f && load->allowSceneActivation) {
            LoadScene(load->sceneName);
            load->progress = 1.0f;
            load->isDone = true;
        }
    }
    std::erase_if(sceneLoads, [](const auto& load) { return load->isDone; });
}

void World::DontDestroyOnLoad(SceneObject& object) {
    if (object.HasParent()) {
        Log::Warning("DontDestroyOnLoad only works for root objects", object.GetName());
        return;
    }
    Scene& from = object.GetScene();
    if (&from == persistentScene.get()) return;
    auto it = std::find_if(from.roots.begin(), from.roots.end(), [&](const auto& p) { return p.get() == &object; });
    if (it == from.roots.end()) return;
    // Ownership moves first, so erasing the old slot drops an empty pointer and the object keeps
    // its address.
    persistentScene->roots.push_back(std::move(*it));
    from.roots.erase(it);
    object.SetSceneRecursive(*persistentScene);
}

// ---- objects -------------------------------------------------------------------------------------

SceneObject& World::CreateObjectIn(Scene& scene, std::string name) {
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(scene, std::move(name)));
    SceneObject& object = *owned;
    scene.roots.push_back(std::move(owned));
    // A batch holds a handle, as the object may be gone by EndBatch; outside a batch it activates
    // at once as a root.
    if (IsBatching())
        batchObjects.emplace_back(&object);
    else
        object.RefreshActiveInHierarchy(true);
    return object;
}

SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
    Scene& scene = parent ? parent->GetScene() : (activeScene ? *activeScene : *persistentScene);
    // The batch delays activation until the parent is set; otherwise the object would wake as a
    // root even under an inactive parent.
    BeginBatch();
    SceneObject& object = CreateObjectIn(scene, std::move(name));
    if (parent) object.SetParent(parent, false);
    EndBatch();
    return object;
}

Template& World::CreateTemplate(std::string name, Template::Builder builder) {
    templates.push_back(std::make_unique<Template>(*this, std::move(name), std::move(builder)));
    return *templates.back();
}

const SceneObject& Template::Prototype() const {
    if (SceneObject* existing = prototype.Get()) return *existing;
    world.BeginBatch();
    SceneObject& root = world.CreateObjectIn(world.TemplateScene(), name);
    Build(root);
    world.EndBatch();
    prototype = Handle<SceneObject>(&root);
    return root;
}

// Runs the template's Build on a fresh root rather than copying the prototype. The parent is
// attached before EndBatch, so activation sees the object complete and in its final place.
SceneObject& World::Instantiate(const Template& source, SceneObject* parent) {
    BeginBatch();
    Scene& scene = parent ? parent->GetScene() : (activeScene ? *activeScene : *persistentScene);
    SceneObject& root = CreateObjectIn(scene, source.GetName());
    root.sourceTemplate = &source;
    source.Build(root);
    if (parent) root.SetParent(parent, false);
    EndBatch();
    return root;
}

void World::BeginBatch() { ++batchDepth; }

// Batches nest: an Instantiate inside LoadScene takes the depth from 1 to 2 and back, and nothing
// activates until LoadScene brings it to 0.
void World::EndBatch() {
    if (--batchDepth > 0) return;
    std::vector<Handle<SceneObject>> created;
    // Swapped out because activation can create objects and open new batches, which would
    // otherwise change the list under this loop.
    created.swap(batchObjects);
    for (const auto& handle : created) {
        SceneObject* object = handle.Get();
        if (!object) continue;
        const SceneObject* parent = object->GetParent();
        object->RefreshActiveInHierarchy(parent ? parent->IsActiveInHierarchy() : true);
    }
}

void World::Destroy(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    // The whole subtree is marked but just its top is queued. The queue holds ids, so an entry
    // freed along with an ancestor resolves to null in the flush.
    object->MarkDestroyedRecursive();
    pendingDestroy.push_back(object->Id());
}

void World::Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    component->MarkDestroyed();
    pendingDestroy.push_back(component->Id());
}

void World::TearDown(Component& component) {
    if (component.enabledCalled) {
        component.enabledCalled = false;
        // Stopped here so that none outlives the disable, and again at the end because OnDisable
        // or OnDestroy may start new ones.
        routines.StopAll(component);
        Guarded([&] { component.OnDisable(); }, component);
    }
    if (component.awoken) Guarded([&] { component.OnDestroy(); }, component);
    routines.StopAll(component);
}

void World::TearDown(SceneObject& object) {
    for (size_t i = 0; i < object.components.size(); ++i) TearDown(*object.components[i]);
    for (size_t i = 0; i < object.children.size(); ++i) TearDown(*object.children[i]);
}

void World::ReleaseObject(SceneObject& object) {
    auto& siblings = object.parent ? object.parent->children : object.scene->roots;
    auto it = SceneObject::Locate(siblings, object);
    if (it != siblings.end()) siblings.erase(it);  // deletes the object and its subtree
}

void World::FlushDestroyed() {
    // The size is read again each time, so things destroyed by OnDisable or OnDestroy are freed in
    // this same flush.
    for (size_t i = 0; i < pendingDestroy.size(); ++i) {
        Object* target = Object::ResolvePending(pendingDestroy[i]);
        if (!target) continue;  // released with an ancestor already
        if (auto* object = dynamic_cast<SceneObject*>(target)) {
            TearDown(*object);
            ReleaseObject(*object);
        } else if (auto* component = dynamic_cast<Component*>(target)) {
            TearDown(*component);
            auto& list = component->sceneObject->components;
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == component; });
            if (it != list.end()) list.erase(it);
        }
    }
    pendingDestroy.clear();
    // Inside ForEachBehaviour compaction would shift entries under its index, as when an Update
    // loads a scene, so it waits for a later flush.
    if (walkDepth == 0) CompactWalkLists();
}

void World::CompactWalkLists() {
    // Only once a quarter of a list is holes, so a frame that releases nothing costs nothing here
    // and compaction stays linear in the releases.
    for (int phase = 0; phase < Component::PHASE_COUNT; ++phase) {
        WalkList& list = walkLists[phase];
        // With 100 slots, 24 holes are left alone (96 < 100) and 25 trigger compaction.
        if (list.holes == 0 || list.holes * 4 < list.components.size()) continue;
        size_t kept = 0;
        for (Component* component : list.components) {
            if (!component) continue;
            component->phaseSlots[phase] = static_cast<int>(kept);
            list.components[kept++] = component;
        }
        list.components.resize(kept);
        list.holes = 0;
    }
}

void World::RegisterComponent(Component& component) {
    for (int phase = 0; phase < Component::PHASE_COUNT; ++phase) {
        std::vector<Component*>& list = walkLists[phase].components;
        component.phaseSlots[phase] = static_cast<int>(list.size());
        list.push_back(&component);
    }
}

void World::UnregisterComponent(Component& component) {
    for (int phase = 0; phase < Component::PHASE_COUNT; ++phase) {
        int& slot = component.phaseSlots[phase];
        WalkList& list = walkLists[phase];
        // The slot is checked against the component because the walk may have dropped it already
        // (-1). A hole keeps the other stored slots right.
        if (slot >= 0 && static_cast<size_t>(slot) < list.components.size() &&
            list.components[static_cast<size_t>(slot)] == &component) {
            list.components[static_cast<size_t>(slot)] = nullptr;
            ++list.holes;
        }
        slot = -1;
    }
}

void World::QueueStart(Component& component) {
    if (component.started || component.startQueued) return;
    component.startQueued = true;
    startQueue.emplace_back(&component);
}

void World::RunStarts() {
    for (size_t i = 0; i < startQueue.size(); ++i) {
        Component* component = startQueue[i].Get();
        if (!component) continue;
        // Cleared before the checks, so a component disabled ahead of its Start can be queued
        // again later.
        component->startQueued = false;
        if (component->started || !component->enabledCalled) continue;
        // Set before the call, so a Start that throws isn't run again.
        component->started = true;
        Guarded([&] { component->Start(); }, *component);
    }
    startQueue.clear();
}

// Finds active objects only, persistent scene first. For "Banner/Texts", each root named Banner is
// asked for Texts, and the next such root is tried when the child is missing or inactive.
SceneObject* World::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    std::vector<SceneObject*> objects;
    CollectAll(*persistentScene, false, objects);
    if (activeScene) CollectAll(*activeScene, false, objects);
    if (slash == std::string_view::npos) {
        for (SceneObject* object : objects)
            if (object->GetName() == nameOrPath) return object;
        return nullptr;
    }
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (SceneObject* object : objects) {
        if (object->HasParent() || object->GetName() != rootName) continue;
        SceneObject* found = object->Find(nameOrPath.substr(slash + 1));
        if (found && found->IsActiveInHierarchy()) return found;
    }
    return nullptr;
}

void World::CollectAll(const Scene& scene, bool includeInactive, std::vector<SceneObject*>& out) const {
    std::vector<SceneObject*> stack;
    // Pushed in reverse so the stack pops them in order: roots A and B, with C under A, come out
    // as A, C, B.
    for (auto it = scene.roots.rbegin(); it != scene.roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        if (object->IsDestroyed() || (!includeInactive && !object->IsActiveInHierarchy())) continue;
        out.push_back(object);
        for (auto it = object->children.rbegin(); it != object->children.rend(); ++it) stack.push_back(it->get());
    }
}

// ---- frame loop ----------------------------------------------------------------------------------

int World::AddHook(FrameHook hook, std::function<void()> callback) {
    hooks.push_back({nextHookId, hook, std::make_shared<const std::function<void()>>(std::move(callback))});
    return nextHookId++;
}

void World::RemoveHook(int id) {
    std::erase_if(hooks, [id](const HookEntry& entry) { return entry.id == id; });
}

void World::RunHooks(FrameHook hook) {
    for (size_t i = 0; i < hooks.size(); ++i)
        if (hooks[i].hook == hook) {
            const auto callback = hooks[i].callback;  // a hook may remove itself
            (*callback)();
        }
}

template <class F>
void World::ForEachBehaviour(int phase, F&& call) {
    ++walkDepth;
    WalkList& list = walkLists[phase];
    const unsigned bit = 1u << phase;
    // Fixed up front, so components registered during the walk wait for the next one; walkDepth
    // holds off compaction meanwhile.
    const size_t count = list.components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* component = list.components[i];
        if (!component || !component->started || !component->enabledCalled || component->IsDestroyed()) continue;
        Guarded([&] { call(*component); }, *component);
        if (component->noOverride & bit) {
            // Its class has no such step: the base version ran and did nothing.
            list.components[i] = nullptr;
            component->phaseSlots[phase] = -1;
            ++list.holes;
        }
    }
    --walkDepth;
}

void World::RunFrame(float realDeltaSeconds) {
    // A 0.5 s frame counts as 1/3 s and a negative one as 0; only realtimeSinceStartup takes in
    // the full 0.5.
    const float unscaled = std::clamp(realDeltaSeconds, 0.0f, Time::MAXIMUM_DELTA_TIME);
    ++time.frameCount;
    time.realtimeSinceStartup += std::max(0.0f, realDeltaSeconds);
    time.unscaledDeltaTime = unscaled;
    time.deltaTime = unscaled * time.timeScale;
    unscaledClock += static_cast<double>(unscaled);
    time.unscaledTime = static_cast<float>(unscaledClock);
    // scaledClock advances only after the early hooks and scene loads, so the delta is added here
    // to give them this frame's time.
    time.time = static_cast<float>(scaledClock + static_cast<double>(time.deltaTime));

    input.BeginFrame(time.frameCount);
    RunHooks(FrameHook::AFTER_INPUT);
    UpdateSceneLoads();
    // Gives components of a just loaded scene their Start before the first fixed step; the later
    // call covers those queued by the steps.
    RunStarts();

    // Fixed steps catch up with scaled time; the step clock lags the frame clock by less than a step.
    // Both clocks are kept in double so that long runs don't drift a step.
    scaledClock += static_cast<double>(time.deltaTime);
    int steps = 0;
    // With fixedClock at 0.04 and scaledClock at 0.085, steps run to 0.06 and 0.08 and stop, as
    // 0.10 is too far. The 1e-7 absorbs rounding when the clocks should meet exactly.
    while (fixedClock + Time::FIXED_DELTA_TIME <= scaledClock + 1e-7) {
        // Starting from level clocks, a 1/3 s frame at normal speed would need 16 steps; 8 run and
        // about 0.17 s is dropped.
        if (steps == Time::MAX_FIXED_STEPS_PER_FRAME) {
            fixedClock = scaledClock;  // a stall drops steps rather than spiralling
            break;
        }
        ++steps;
        const float frameTime = time.time;
        const float frameDelta = time.deltaTime;
        fixedClock += Time::FIXED_DELTA_TIME;
        time.fixedTime = static_cast<float>(fixedClock);
        time.time = time.fixedTime;  // physics-step code reads the step's own time
        time.deltaTime = Time::FIXED_DELTA_TIME;
        time.inFixedStep = true;
        ++time.fixedStepCount;
        ForEachBehaviour(0, [](Component& c) { c.FixedUpdate(); });
        RunHooks(FrameHook::PHYSICS_STEP);
        routines.ResumePhysicsStep();
        time.inFixedStep = false;
        time.time = frameTime;
        time.deltaTime = frameDelta;
    }
    RunHooks(FrameHook::AFTER_FIXED_STEPS);

    RunStarts();
    ForEachBehaviour(1, [](Component& c) { c.Update(); });
    routines.ResumeFrame();
    tweens.Update(time.deltaTime, time.unscaledDeltaTime);
    ForEachBehaviour(2, [](Component& c) { c.LateUpdate(); });
    RunHooks(FrameHook::RENDER);
    routines.ResumeEndOfFrame();
    RunHooks(FrameHook::END_OF_FRAME);
    // Last, so objects destroyed during the frame stay allocated through rendering and the
    // end-of-frame hooks, unless a scene unload flushed them sooner.
    FlushDestroyed();
}

}  // namespace engine
