/*
 * Hides scene changes and level restarts behind a fading overlay, each run as a routine over many
 * frames. A public entry point stops the routines in progress, because two of them would fade the
 * same overlay against each other, and starts a new one. FadeOverlay drives the alpha with a
 * single tween, and fadeRunning tells a waiting routine when it has ended. RecordSceneData runs at
 * Start and again on the Init event, which the start-up and restart routines raise themselves.
 */
#include "src/core/SceneTransitionManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"

namespace blockfall {

SceneTransitionManager::~SceneTransitionManager() { Singleton::ClearInstance(this); }

std::string SceneTransitionManager::GetSceneName(Scene scene) { return GetSceneName(static_cast<int>(scene)); }

// The case numbers must match the values of the Scene enum, because the other overload casts to
// int. Any other number gives "undefined".
std::string SceneTransitionManager::GetSceneName(int scene) {
    switch (scene) {
        case 0: return "None";
        case 1: return STARTUP_SCENE_NAME;
        case 2: return GAME_SCENE_NAME;
        default: return "undefined";
    }
}

SceneTransitionManager::Scene SceneTransitionManager::GetScene(const std::string& name) {
    if (name == STARTUP_SCENE_NAME) return Scene::STARTUP;
    if (name == GAME_SCENE_NAME) return Scene::GAME;
    return Scene::NONE;
}

void SceneTransitionManager::Awake() { Singleton::SetInstance(this); }

float SceneTransitionManager::Now() const { return static_cast<float>(GetWorld().GetTime().realtimeSinceStartup); }

float SceneTransitionManager::GetTimeSinceSceneStart() const { return Now() - sceneStartTime; }

void SceneTransitionManager::Start() {
    RecordSceneData();
    engine::SceneObject* other = GetWorld().Find("Other");
    engine::SceneObject* overlayObject = other ? other->Find("SceneTransitionOverlay") : nullptr;
    if (!overlayObject) {
        // Without the overlay both handles stay empty and transitions still run, because
        // FadeOverlay then finishes at once.
        engine::Log::Error("The scene transition overlay \"Other/SceneTransitionOverlay\" is missing", ToString());
    } else {
        overlay = overlayObject->GetComponent<engine::CanvasGroup>();
        overlayCanvas = overlayObject->GetComponent<engine::Canvas>();
        // Detached so that it survives as a root and draws over everything.
        overlayObject->SetParent(nullptr, true);
        GetWorld().DontDestroyOnLoad(*overlayObject);
        overlayObject->SetActive(true);
    }
    // A soft restart loads no scene, so the Init event is what makes it count as a new entry.
    if (EventManager::instance)
        EventManager::instance->AddListener<Events::Core::Init>(&GetSceneObject(), [this] { RecordSceneData(); });
}

void SceneTransitionManager::RecordSceneData() {
    const engine::Scene* active = GetWorld().GetActiveScene();
    currentScene = GetScene(active ? active->GetName() : std::string());
    sceneStartTime = Now();
    if (currentScene == Scene::STARTUP) return;
    // The count is tested before it goes up: the first entry sees 0 and skips the check, the
    // second sees 1 and collects only if 60 seconds have passed, the third sees 2 and collects
    // because 2 % 2 is 0.
    if (gameSceneLoadCount >= 1) {
        if (gameSceneLoadCount % GAME_SCENE_GARBAGE_COLLECT_LOAD_INTERVAL == 0)
            CollectGarbage();
        else if (Now() - lastGarbageCollectionTime >= GAME_SCENE_GARBAGE_COLLECTION_INTERVAL)
            CollectGarbage();
    }
    ++gameSceneLoadCount;
}

void SceneTransitionManager::CollectGarbage() {
    // Nothing is garbage collected in this engine; this is the moment to trim caches between levels.
    ++garbageCollections;
    lastGarbageCollectionTime = Now();
}

void SceneTransitionManager::TransitionFromStartupSceneToGameScene() {
    StopAllRoutines();
    StartRoutine(StartupTransition());
}

void SceneTransitionManager::RestartGameScene() {
    StopAllRoutines();
    StartRoutine(SoftRestart());
}

void SceneTransitionManager::CustomTransition(std::function<void()> action) {
    StopAllRoutines();
    StartRoutine(RunCustomTransition(std::move(action)));
}

void SceneTransitionManager::SetOverlayColor(engine::Color color) {
    if (engine::CanvasGroup* group = overlay.Get())
        if (auto* image = group->GetComponent<engine::Image>()) image->color = color;
}

void SceneTransitionManager::FadeOverlay(float targetAlpha, std::function<void()> onEnd) {
    engine::CanvasGroup* group = overlay.Get();
    engine::TweenManager& tweens = GetWorld().Tweens();
    // One tween at a time may drive the alpha. Clearing fadeRunning as well means that a missing
    // overlay leaves no routine waiting.
    tweens.Kill(fade);
    fadeRunning = false;
    if (!group) {
        if (onEnd) onEnd();
        return;
    }
    if (engine::Canvas* canvas = overlayCanvas.Get()) canvas->SetEnabled(true);
    // The time follows the distance left: 0 to 1 at 4 units per second takes 0.25 s, 0.5 to 1
    // takes 0.125 s.
    const float duration = std::abs(group->alpha - targetAlpha) / OVERLAY_ALPHA_CHANGE_SPEED;
    engine::Handle<engine::CanvasGroup> target = group;
    fadeRunning = true;
    fade = tweens
               .To([target] { return target ? target->alpha : 0.0f; },
                   [target](float alpha) {
                       if (target) target->alpha = alpha;
                   },
                   targetAlpha, duration)
               .SetEase(engine::Ease::Linear)
               .SetUpdate(true)
               .SetTarget(group)
               .SetAlive([target] { return target.IsValid(); })
               .OnComplete([this, targetAlpha, onEnd = std::move(onEnd)] {
                   fadeRunning = false;
                   // The exact comparison works because callers pass the literal 0.0f. The canvas
                   // goes off once a fade to 0 has ended, so it stays on while the overlay can be
                   // seen.
                   if (targetAlpha == 0.0f)
                       if (engine::Canvas* canvas = overlayCanvas.Get()) canvas->SetEnabled(false);
                   if (onEnd) onEnd();
               });
}

engine::Routine SceneTransitionManager::StartupTransition() {
    transitioning = true;
    sceneLoadProgress = 0.0f;
    SetOverlayColor(STARTUP_BACKGROUND);
    // Starts opaque without a fade, so the call below reveals the start-up scene; the 0.4 s wait
    // outlasts its 0.25 s.
    if (engine::CanvasGroup* group = overlay.Get()) group->alpha = 1.0f;
    FadeOverlay(0.0f);
    co_await engine::WaitRealSeconds{STARTUP_FADE_WAIT};

    const float processingStart = GetTimeSinceSceneStart();
    if (ResourceManager::instance) ResourceManager::instance->StartLoading();
    while ((ResourceManager::instance && !ResourceManager::instance->IsLoadingDone()) ||
           GetTimeSinceSceneStart() - processingStart < LOADING_SCREEN_MIN_MAIN_DURATION)
        co_await engine::NextFrame{};

    std::shared_ptr<engine::SceneLoad> load = GetWorld().LoadSceneAsync(GAME_SCENE_NAME);
    // Holds the loaded scene back until the overlay has been faded in. The loop below takes 0.9 as
    // fully loaded, so a progress of 0.45 is reported as 0.5.
    load->allowSceneActivation = false;
    while (load->progress < 0.9f) {
        sceneLoadProgress = load->progress / 0.9f;
        co_await engine::NextFrame{};
    }
    sceneLoadProgress = 1.0f;
    co_await engine::WaitRealSeconds{LOADING_SCREEN_END_DELAY};

    engine::Color color = App::GetTransitionColor();
    // The fade changes the group's alpha, so the colour itself must be opaque to hide the scene
    // change.
    color.a = 1.0f;
    SetOverlayColor(color);
    FadeOverlay(1.0f);
    co_await engine::WaitRealSeconds{OVERLAY_OPAQUE_WAIT};

    load->allowSceneActivation = true;
    while (!load->isDone) co_await engine::NextFrame{};

    lastGarbageCollectionTime = Now();
    if (EventManager::instance) EventManager::instance->Call<Events::Core::PreInit>();
    co_await engine::EndOfFrame{};
    // Must come after the scene has been activated, since RecordSceneData answers by reading the
    // active scene's name.
    if (EventManager::instance) EventManager::instance->Call<Events::Core::Init>();
    if (extraSceneLoadDelay > 0.0f)
        co_await engine::WaitRealSeconds{extraSceneLoadDelay};
    else
        co_await engine::NextFrame{};
    FadeOverlay(0.0f, [this] { transitioning = false; });
}

engine::Routine SceneTransitionManager::SoftRestart() {
    transitioning = true;
    FadeOverlay(1.0f);
    while (fadeRunning) co_await engine::NextFrame{};
    if (EventManager::instance) {
        EventManager::instance->Call<Events::Core::End>();
        EventManager::instance->Call<Events::Core::PreInit>();
    }
    co_await engine::EndOfFrame{};
    if (EventManager::instance) EventManager::instance->Call<Events::Core::Init>();
    if (extraSceneLoadDelay > 0.0f)
        co_await engine::WaitRealSeconds{extraSceneLoadDelay};
    else
        co_await engine::NextFrame{};
    FadeOverlay(0.0f, [this] { transitioning = false; });
}

// The action is taken by value because the routine outlives the call that started it; a reference
// could dangle after the first wait.
engine::Routine SceneTransitionManager::RunCustomTransition(std::function<void()> action) {
    transitioning = true;
    const float fadeStart = Now();
    FadeOverlay(1.0f);
    // The fade and the wait take the same time; waiting for both keeps the action out of sight
    // even when the frame order lets the wait end a frame before the fade's last step.
    while (fadeRunning) co_await engine::NextFrame{};
    const float waited = Now() - fadeStart;
    // A fade that starts near full alpha ends early: if it took 0.05 s, the remaining 0.2 s is
    // waited here. The same holds when there is no overlay.
    if (waited < OVERLAY_OPAQUE_WAIT) co_await engine::WaitRealSeconds{OVERLAY_OPAQUE_WAIT - waited};
    if (action) action();
    co_await engine::NextFrame{};
    FadeOverlay(0.0f, [this] { transitioning = false; });
}

}  // namespace blockfall
