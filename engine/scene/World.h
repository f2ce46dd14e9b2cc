#pragma once
// The world: scenes, the frame loop, clocks, routines, tweens and input.
//
// Frame order (RunFrame):
//   1. input is read;
//   2. asynchronous scene loads advance;
//   3. Start runs for components that have not started;
//   4. zero or more fixed steps of Time::FIXED_DELTA_TIME: FixedUpdate of every component, the
//      physics hook (world step, then trigger enter/exit callbacks), routines waiting for a physics step;
//      after the last step, the after-fixed-steps hook (physics writes interpolated body poses);
//   5. Start again for components created during the steps, then Update;
//   6. routines waiting for the next frame, seconds or a condition;
//   7. tweens;
//   8. LateUpdate;
//   9. the render hook;
//  10. routines waiting for the end of the frame;
//  11. objects and components destroyed during the frame are released.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/RoutineScheduler.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/tween/TweenManager.h"

namespace engine {

// Progress of an asynchronous scene load; activation waits until allowed.
struct SceneLoad {
    static constexpr int LOAD_FRAMES = 6;  // frames the load takes to reach 0.9
    std::string sceneName;
    float progress = 0.0f;               // reaches 0.9 and waits there until activation is allowed
    bool allowSceneActivation = true;
    bool isDone = false;
    int framesElapsed = 0;
};

enum class FrameHook { AFTER_INPUT, PHYSICS_STEP, AFTER_FIXED_STEPS, RENDER, END_OF_FRAME };

// A subsystem that lives as long as its world (physics, renderer, audio): created on first use.
class WorldExtension {
public:
    virtual ~WorldExtension() = default;
};

template <class T>
inline constexpr char ExtensionKey = 0;  // its address names the extension type

class World {
public:
    static constexpr const char* PERSISTENT_SCENE_NAME = "DontDestroyOnLoad";

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Scenes
    using SceneBuilder = std::function<void(Scene& scene)>;
    void RegisterScene(std::string name, SceneBuilder builder);
    Scene& LoadScene(const std::string& name);  // unloads the active scene, builds the new one now
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    Scene* GetActiveScene() const { return activeScene.get(); }
    Scene& GetPersistentScene() { return *persistentScene; }
    // Moves a root object to the persistent scene so it survives scene loads.
    void DontDestroyOnLoad(SceneObject& object);

    // Objects
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    SceneObject& CreateObjectIn(Scene& scene, std::string name);
    Template& CreateTemplate(std::string name, Template::Builder builder);
    // Builds an instance under `parent` at its template's local placement; every Awake runs after the whole tree exists.
    SceneObject& Instantiate(const Template& source, SceneObject* parent = nullptr);
    void Destroy(SceneObject* object);  // deferred to the end of the frame; reads as destroyed at once
    void Destroy(Component* component);
    // Holds Awake/OnEnable of new objects until the outermost EndBatch, so a builder can wire a tree first.
    void BeginBatch();
    void EndBatch();

    // Active objects of loaded scenes by name, or by a path from a root ("Other/SceneTransitionOverlay").
    SceneObject* Find(std::string_view nameOrPath) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // Frame loop
    void RunFrame(float realDeltaSeconds);
    int AddHook(FrameHook hook, std::function<void()> callback);
    void RemoveHook(int id);

    Time& GetTime() { return time; }
    const Time& GetTime() const { return time; }
    Input& GetInput() { return input; }
    RoutineScheduler& Routines() { return routines; }
    TweenManager& Tweens() { return tweens; }

    // The world's instance of a subsystem, made with T(World&) on first use; released after the scenes,
    // so components can still leave it while they are torn down.
    template <class T> T& GetExtension();
    template <class T> T* FindExtension() const;

    // The scene objects holding templates' prototypes; never updated, never found.
    Scene& TemplateScene() { return *templateScene; }

private:
    friend class SceneObject;
    friend class Component;

    void RegisterComponent(Component& component);
    void UnregisterComponent(Component& component);
    void QueueStart(Component& component);
    void RunStarts();
    template <class F> void ForEachBehaviour(int phase, F&& call);
    void CompactWalkLists();
    void RunHooks(FrameHook hook);
    void UpdateSceneLoads();
    void FlushDestroyed();
    void TearDown(SceneObject& object);  // OnDisable/OnDestroy down a tree that is being released
    void TearDown(Component& component);
    void ReleaseObject(SceneObject& object);
    void UnloadScene(Scene& scene);
    void CollectAll(const Scene& scene, bool includeInactive, std::vector<SceneObject*>& out) const;
    bool IsBatching() const { return batchDepth > 0; }

    Time time;
    double scaledClock = 0.0, unscaledClock = 0.0, fixedClock = 0.0;
    Input input;
    RoutineScheduler routines{time};
    TweenManager tweens;

    std::unordered_map<std::string, SceneBuilder> sceneBuilders;
    std::unique_ptr<Scene> persistentScene;
    std::unique_ptr<Scene> activeScene;
    std::unique_ptr<Scene> templateScene;
    std::vector<std::unique_ptr<Template>> templates;
    std::vector<std::shared_ptr<SceneLoad>> sceneLoads;

    // Per walk (FixedUpdate, Update, LateUpdate), the live components in creation order that may
    // override it; slots of released components and of those found not to override it are null
    // until enough of them pile up to compact the list.
    struct WalkList {
        std::vector<Component*> components;
        size_t holes = 0;
    };
    WalkList walkLists[3];
    std::vector<Handle<Component>> startQueue;
    std::vector<ObjectId> pendingDestroy;
    int batchDepth = 0;
    std::vector<Handle<SceneObject>> batchObjects;
    int walkDepth = 0;

    std::vector<std::pair<const void*, std::unique_ptr<WorldExtension>>> extensions;

    struct HookEntry {
        int id;
        FrameHook hook;
        std::shared_ptr<const std::function<void()>> callback;  // shared: a run keeps it while it may be removed
    };
    std::vector<HookEntry> hooks;
    int nextHookId = 1;
};

template <class T>
T* World::FindExtension() const {
    for (const auto& [type, extension] : extensions)
        if (type == &ExtensionKey<T>) return static_cast<T*>(extension.get());
    return nullptr;
}

template <class T>
T& World::GetExtension() {
    if (T* existing = FindExtension<T>()) return *existing;
    extensions.emplace_back(&ExtensionKey<T>, std::make_unique<T>(*this));
    return static_cast<T&>(*extensions.back().second);
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<SceneObject*> objects;
    CollectAll(*persistentScene, includeInactive, objects);
    if (activeScene) CollectAll(*activeScene, includeInactive, objects);
    std::vector<T*> out;
    for (SceneObject* object : objects)
        for (T* component : object->GetComponents<T>()) out.push_back(component);
    return out;
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
