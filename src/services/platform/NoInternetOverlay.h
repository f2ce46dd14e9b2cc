#pragma once
// Keeps play behind a connection when the build requires one (a target store set and
// requireInternetConnection on): probes the configured addresses in the background, and at each
// game-scene start without a connection covers the screen with a blocking overlay until one of
// them answers again. While it blocks, no level starts. Without the requirement nothing is probed.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "src/services/platform/ConnectivityProbe.h"

namespace engine {
class CanvasGroup;
}

namespace blockfall {

class NoInternetOverlay : public engine::Component {
public:
    static constexpr float DISCONNECTED_RETRY_INTERVAL = 1.0f;  // seconds of real time between passes
    static constexpr float CONNECTED_MONITOR_INTERVAL = 20.0f;  // seconds of real time between passes
    static constexpr float FADE_DURATION = 0.25f;               // seconds, unaffected by the time scale
    // A probe unanswered this long counts as failed, so a dead one cannot hold the monitor or the game.
    static constexpr float PROBE_TIMEOUT_SECONDS = 3.0f;  // real time
    static constexpr const char* ELEMENTS_PATH = "NoInternetCanvas/Elements";

    static inline NoInternetOverlay* instance = nullptr;

    // The prober the next overlay uses (a TCP reachability check when none is given).
    static void UseProbe(std::shared_ptr<ConnectivityProbe> probe);

    ~NoInternetOverlay() override;

    // False only when a connection is required, there is none and the overlay blocks.
    bool CanStartGame() const;
    bool IsConnected() const { return connected; }
    bool IsBlocking() const;
    int GetCompletedPassCount() const { return completedPasses; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine Monitor();
    engine::Routine BlockWhileDisconnected();
    void OnGameSceneStart();
    void Fade(bool show);

    std::shared_ptr<ConnectivityProbe> probe;
    std::vector<std::shared_ptr<ProbeRequest>> probes;  // of the current pass
    engine::CanvasGroup* overlay = nullptr;
    engine::RoutineHandle blocking;
    bool connected = true;
    int resultCount = 0;
    int successCount = 0;
    int failCount = 0;
    int completedPasses = 0;
};

}  // namespace blockfall
