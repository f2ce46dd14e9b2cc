#pragma once
// Turns the analytics SDK's "remote configuration updated" into Events.Analytics.RemoteConfigReceived,
// raised only once start-up loading has finished, and reads remote values by key.
#include <string>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class Analytics;

class RemoteConfigManager : public engine::Component {
public:
    static constexpr const char* AD_MAX_KEY = "ad_max";  // the ads' remote kill switch
    static constexpr const char* AD_MAX_DEFAULT = "0";

    static inline RemoteConfigManager* instance = nullptr;

    ~RemoteConfigManager() override;

    // The remote value of `key` as a string, or `defaultValue`.
    static std::string GetConfig(const std::string& key, const std::string& defaultValue);
    // The remote "ad_max", or "0".
    static std::string GetAdMax() { return GetConfig(AD_MAX_KEY, AD_MAX_DEFAULT); }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnRemoteConfigUpdated();
    engine::Routine RaiseWhenLoadingDone();

    engine::Handle<Analytics> analytics;
    int listenerId = 0;
    engine::RoutineHandle waiting;
};

}  // namespace blockfall
