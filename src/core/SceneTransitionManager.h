#pragma once
// Scene flow: the start-up transition into the game scene and the soft restarts between levels,
// both behind a full-screen overlay whose alpha is faded.
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/tween/TweenHandle.h"
#include "engine/ui/CanvasGroup.h"

namespace blockfall {

class SceneTransitionManager : public engine::Component {
public:
    enum class Scene { NONE = 0, STARTUP = 1, GAME = 2 };

    static constexpr float OVERLAY_ALPHA_CHANGE_SPEED = 4.0f;           // alpha units per second
    static constexpr float LOADING_SCREEN_MIN_MAIN_DURATION = 0.1f;     // seconds of real time
    static constexpr float LOADING_SCREEN_END_DELAY = 0.05f;            // seconds of real time
    static constexpr int GAME_SCENE_GARBAGE_COLLECT_LOAD_INTERVAL = 2;  // game-scene entries
    static constexpr float GAME_SCENE_GARBAGE_COLLECTION_INTERVAL = 60.0f;  // seconds of real time
    static constexpr float STARTUP_FADE_WAIT = 0.4f;       // seconds before loading begins
    static constexpr float OVERLAY_OPAQUE_WAIT = 0.25f;    // seconds the opaque overlay holds
    static constexpr const char* STARTUP_SCENE_NAME = "StartupScene";
    static constexpr const char* GAME_SCENE_NAME = "GameScene";
    // The sky colour the overlay starts from at start-up, before any camera exists.
    static constexpr engine::Color STARTUP_BACKGROUND{0.96f, 0.93f, 0.88f, 1.0f};

    static inline SceneTransitionManager* instance = nullptr;

    ~SceneTransitionManager() override;

    static std::string GetSceneName(Scene scene);
    static std::string GetSceneName(int scene);
    static Scene GetScene(const std::string& name);

    void TransitionFromStartupSceneToGameScene();
    void RestartGameScene();
    void CustomTransition(std::function<void()> action);
    void SetExtraSceneLoadDelay(float delay) { extraSceneLoadDelay = delay; }
    float GetSceneLoadProgress() const { return sceneLoadProgress; }
    float GetTimeSinceSceneStart() const;

    Scene GetCurrentScene() const { return currentScene; }
    int GetGameSceneLoadCount() const { return gameSceneLoadCount; }
    int GetGarbageCollectionCount() const { return garbageCollections; }
    engine::CanvasGroup* GetOverlay() const { return overlay.Get(); }
    // True from the start of a transition until its overlay has faded out again.
    bool IsTransitioning() const { return transitioning; }

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine StartupTransition();
    engine::Routine SoftRestart();
    engine::Routine RunCustomTransition(std::function<void()> action);
    void FadeOverlay(float targetAlpha, std::function<void()> onEnd = nullptr);
    void SetOverlayColor(engine::Color color);
    void RecordSceneData();
    void CollectGarbage();
    float Now() const;

    engine::Handle<engine::CanvasGroup> overlay;
    engine::Handle<engine::Canvas> overlayCanvas;
    engine::TweenHandle fade;
    bool fadeRunning = false;
    bool transitioning = false;
    float extraSceneLoadDelay = 0.0f;
    float sceneStartTime = 0.0f;
    float lastGarbageCollectionTime = 0.0f;
    float sceneLoadProgress = 0.0f;
    int gameSceneLoadCount = 0;
    int garbageCollections = 0;
    Scene currentScene = Scene::NONE;
};

}  // namespace blockfall
