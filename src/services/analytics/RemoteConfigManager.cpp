/*
 * Listens for the analytics SDK's configuration updates and passes them on as one game event.
 * Start registers the listener, each update restarts a waiting routine, and that routine raises
 * the event; OnDestroy takes the listener back. Reading a value goes straight to Analytics and
 * needs no instance.
 */
#include "src/services/analytics/RemoteConfigManager.h"

#include "engine/core/Log.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/services/analytics/Analytics.h"

namespace blockfall {

RemoteConfigManager::~RemoteConfigManager() { Singleton::ClearInstance(this); }

void RemoteConfigManager::Awake() { Singleton::SetInstance(this); }

void RemoteConfigManager::Start() {
    // Subscribed when every start-up component exists; the SDK is initialised later, in loading.
    if (!Analytics::instance) {
        engine::Log::Warning("RemoteConfigManager: no Analytics component; remote configuration is never received");
        return;
    }
    analytics = engine::Handle<Analytics>(Analytics::instance);
    // The callback holds a handle instead of this, so an update that arrives after the component
    // is gone does nothing.
    engine::Handle<RemoteConfigManager> self(this);
    listenerId = Analytics::instance->GetSdkInstance().AddRemoteConfigListener([self] {
        if (RemoteConfigManager* manager = self.Get()) manager->OnRemoteConfigUpdated();
    });
}

void RemoteConfigManager::OnDestroy() {
    // An id of 0 means nothing was registered, as when Start found no Analytics.
    if (Analytics* owner = analytics.Get(); owner && listenerId != 0)
        owner->GetSdkInstance().RemoveRemoteConfigListener(listenerId);
    listenerId = 0;
}

void RemoteConfigManager::OnRemoteConfigUpdated() {
    // Two updates in quick succession raise the event once.
    if (waiting.IsSet()) StopRoutine(waiting);
    waiting = StartRoutine(RaiseWhenLoadingDone());
}

engine::Routine RemoteConfigManager::RaiseWhenLoadingDone() {
    // The wait comes before the test, so the event is put off to a frame's end even when loading
    // is already done.
    do {
        co_await engine::EndOfFrame{};
    } while (ResourceManager::instance && !ResourceManager::instance->IsLoadingDone());
    // Cleared before the event is raised, so an update coming in from a listener does not stop
    // this routine while it is still running.
    waiting = {};
    if (EventManager::instance) EventManager::instance->Call<Events::Analytics::RemoteConfigReceived>();
}

std::string RemoteConfigManager::GetConfig(const std::string& key, const std::string& defaultValue) {
    return Analytics::GetRemoteConfigValue(key, defaultValue);
}

}  // namespace blockfall
