/*
 * Builds the start-up scene in code and registers the builders of both scenes with the world.
 * RegisterScenes gives the world one function per scene name; BuildStartupScene fills the scene it
 * is handed with two root objects. The first carries the managers as components, and since the
 * order of adding is the start order, moving a line changes what has already started when a later
 * manager starts. The second root holds the transition overlay as its child. Both roots are kept
 * across scene loads, and the names of the second and its child must match the paths that
 * StartupSceneLookups returns.
 */
#include "app/Scenes.h"

#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/GameTime.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/StartupManager.h"
#include "src/devtools/DebugConsole.h"
#if BLOCKFALL_DEVTOOLS
#include "src/devtools/DebugShortcuts.h"
#endif
#include "src/features/challenges/ChallengesManager.h"
#include "src/features/idle/IdleManager.h"
#include "src/features/chestroom/ChestRoomManager.h"
#include "src/features/roadmap/RoadMapManager.h"
#include "src/features/roulette/Roulette.h"
#include "src/features/skins/SkinsManager.h"
#include "src/persistence/GameSaveManager.h"
#include "src/persistence/Preferences.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/progression/Progression.h"
#include "src/progression/ScoreManager.h"
#include "src/services/ads/AdConfigBase.h"
#include "src/services/ads/AdManager.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/services/analytics/AbTest.h"
#include "src/services/gamesservice/GamesServiceManager.h"
#include "src/services/gamesservice/GamesServiceSaveManager.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/analytics/AnalyticsExtensions.h"
#include "src/services/analytics/RemoteConfigManager.h"
#include "src/services/analytics/RetentionManager.h"
#include "src/services/analytics/SessionManager.h"
#include "src/services/notifications/NotificationManager.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/services/platform/VibrationManager.h"
#include "src/services/social/ScreenshotManager.h"
#include "src/services/social/SocialManager.h"

namespace blockfall {

void BuildStartupScene(engine::Scene& scene, const AppConfig& config) {
    engine::World& world = scene.GetWorld();

    // Component order is start order: the buses first, the transition before the start-up routine.
    engine::SceneObject& managers = world.CreateObjectIn(scene, "Managers");
    // The only manager here that takes the configuration, and the first in the start order.
    managers.AddComponent<App>(config);
    managers.AddComponent<EventManager>();
    managers.AddComponent<MessageManager>();
    managers.AddComponent<GameTime>();
    managers.AddComponent<ResourceManager>();
    managers.AddComponent<Preferences>();
    managers.AddComponent<GameSaveManager>();
    // Sign-in before the cloud copy that waits for it.
    managers.AddComponent<GamesServiceManager>();
    managers.AddComponent<GamesServiceSaveManager>();
    // Analytics hears a level's end before the progression moves its counters on, so an end
    // without a start names the level that was played.
    managers.AddComponent<Analytics>();
    managers.AddComponent<AnalyticsExtensions>();
    managers.AddComponent<RemoteConfigManager>();
    managers.AddComponent<AbTest>();
    managers.AddComponent<SessionManager>();
    managers.AddComponent<RetentionManager>();
    managers.AddComponent<Progression>();
    managers.AddComponent<GemManager>();
    managers.AddComponent<ScoreManager>();
    managers.AddComponent<LevelManager>();
    managers.AddComponent<ChallengesManager>();
    managers.AddComponent<SkinsManager>();
    managers.AddComponent<ChestRoomManager>();
    managers.AddComponent<AudioManager>();
    managers.AddComponent<SfxManager>();
    managers.AddComponent<VibrationManager>();
    // Ads: the network binding and the configuration before the scheduler that uses them.
    managers.AddComponent<AdConfig>();
    managers.AddComponent<AdProviderInterface>();
    managers.AddComponent<AdManager>();
    managers.AddComponent<TesselAdManager>();
    // Offers, store pages, sharing and screenshots.
    managers.AddComponent<OfferManager>();
    managers.AddComponent<SocialManager>();
    managers.AddComponent<ScreenshotManager>();
    managers.AddComponent<NotificationManager>();
    managers.AddComponent<Roulette>();
#if BLOCKFALL_DEVTOOLS
    // These two exist only in builds with BLOCKFALL_DEVTOOLS set, so code shared with other builds
    // cannot count on finding them on this object.
    managers.AddComponent<DebugConsole>();
    managers.AddComponent<DebugShortcuts>();
#endif
    managers.AddComponent<RoadMapManager>();
    managers.AddComponent<IdleManager>();
    // Added ahead of the transition and the start-up routine, because the pool fills during
    // loading and has to be in place by then.
    AddLevelPool(managers);
    managers.AddComponent<SceneTransitionManager>();
    // Last on purpose of the start order: by the time this starts, the managers and the pool above
    // have started. A new manager that start-up relies on belongs above this line.
    managers.AddComponent<StartupManager>();
    world.DontDestroyOnLoad(managers);

    engine::SceneObject& other = world.CreateObjectIn(scene, "Other");
    // Created as a child of Other, which gives it the path Other/SceneTransitionOverlay.
    engine::SceneObject& overlay = world.CreateObject("SceneTransitionOverlay", &other);
    engine::Canvas* canvas = overlay.AddComponent<engine::Canvas>();
    canvas->sortingOrder = 1000;  // above every screen
    overlay.AddComponent<engine::CanvasGroup>();
    overlay.AddComponent<engine::Image>()->color = SceneTransitionManager::STARTUP_BACKGROUND;
    // Only the parent is marked; the overlay stays alive through it, so detaching the overlay
    // would lose that protection.
    world.DontDestroyOnLoad(other);
}

void RegisterScenes(engine::World& world, const AppConfig& config) {
    // The lambda captures config by value: the world keeps the function beyond this call, and a
    // captured reference would dangle once the caller's object is gone. The game scene's builder
    // needs no configuration and captures nothing.
    world.RegisterScene(SceneTransitionManager::STARTUP_SCENE_NAME,
                        [config](engine::Scene& scene) { BuildStartupScene(scene, config); });
    world.RegisterScene(SceneTransitionManager::GAME_SCENE_NAME, [](engine::Scene& scene) { BuildGameScene(scene); });
}

// A slash separates parent from child. Renaming either object in BuildStartupScene means changing
// its path here too, and a new name looked up by code in this scene should be added.
std::vector<std::string> StartupSceneLookups() { return {"Other", "Other/SceneTransitionOverlay"}; }


}  // namespace blockfall
