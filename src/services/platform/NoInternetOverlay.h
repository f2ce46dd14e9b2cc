#pragma once
// Keeps play behind a connection when the build requires one (a target store set and
// requireInternetConnection on): probes the configured addresses in the background, and at each
// game-scene start without a connection covers the screen with a blocking overlay until one of
// them answers again. While it blocks, no level starts. Without the requirement nothing is probed.
//
// A probe is an HTTP GET on the world's HTTP client. Any answer from a server, whatever its status
// (a 404 or a 503 too), means the network is up; only no answer at all (refused, DNS, TLS, a
// timeout) is a failed probe.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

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
    // A probe needs the answer, not the page: a longer body is cut off and still counts as an answer.
    static constexpr uint64_t PROBE_MAX_BODY_BYTES = 256 * 1024;
    static constexpr const char* ELEMENTS_PATH = "NoInternetCanvas/Elements";

    static inline NoInternetOverlay* instance = nullptr;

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

    // Whether a finished probe heard from a server.
    static bool Answered(const engine::net::HttpResponse& response);
    void StopProbes();

    std::vector<engine::net::HttpRequestHandle> probes;  // of the current pass
    engine::CanvasGroup* overlay = nullptr;
    engine::RoutineHandle blocking;
    bool connected = true;
    int resultCount = 0;
    int successCount = 0;
    int failCount = 0;
    int completedPasses = 0;
};

}  // namespace blockfall
