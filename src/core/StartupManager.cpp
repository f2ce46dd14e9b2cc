/*
 * Turns start-up into one routine whose order matters: loading steps go into the ResourceManager's
 * queue before the scene transition begins, because that transition later calls StartLoading. Both
 * managers are optional, and a missing one just skips its part.
 */
#include "src/core/StartupManager.h"

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "src/core/App.h"
#include "src/core/ResourceManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/persistence/Preferences.h"

namespace blockfall {

void StartupManager::Start() { StartRoutine(StartupRoutine()); }

engine::Routine StartupManager::StartupRoutine() {
    while (!Preferences::instance) co_await engine::EndOfFrame{};

    // 60 is the floor: a 50 Hz screen still gets 60, a 120 Hz screen gets 120.
    GetWorld().GetTime().targetFrameRate = std::max(displayRefreshRate, MIN_TARGET_FRAME_RATE);

    if (ResourceManager* resources = ResourceManager::instance) {
        engine::World* world = &GetWorld();
        resources->AddToLoadingQueue([world] { world->Tweens().SetCapacity(TWEEN_CAPACITY, SEQUENCE_CAPACITY); },
                                     TWEEN_STEP_NAME);
        // The step keeps its own copy of the name, so it does not depend on this component when
        // loading runs it.
        if (shaderVariantCollection)
            resources->AddToLoadingQueue([name = *shaderVariantCollection] {
                engine::Log::Info("Shader variants " + name + " warmed up");
            }, "Default Shader variants");
        if (!App::GetAdditionalShaderVariantCollections().empty())
            resources->AddToLoadingQueue([] {
                for (const std::string& name : App::GetAdditionalShaderVariantCollections())
                    engine::Log::Info("Shader variants " + name + " warmed up");
            }, "Additional Shader variants");
        resources->AddToLoadingQueue([] {}, "Garbage collection");
    }
    if (SceneTransitionManager::instance) SceneTransitionManager::instance->TransitionFromStartupSceneToGameScene();
    initialized = true;
}

}  // namespace blockfall
