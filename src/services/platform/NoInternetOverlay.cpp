#include "src/services/platform/NoInternetOverlay.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/net/HttpService.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/Singleton.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {

NoInternetOverlay::~NoInternetOverlay() {
    Singleton::ClearInstance(this);
}

void NoInternetOverlay::Start() {
    Singleton::SetInstance(this);
    connected = true;
    if (engine::SceneObject* elements = GetSceneObject().Find(ELEMENTS_PATH))
        overlay = elements->GetComponent<engine::CanvasGroup>();
    if (overlay) {
        overlay->alpha = 0.0f;
        overlay->blocksRaycasts = false;
    } else {
        engine::Log::Error(std::string("NoInternetOverlay: no canvas group at ") + ELEMENTS_PATH);
    }
    if (!App::RequireInternetConnection()) return;
    UiManagerBase::connectivityCanStartGame = [] { return !instance || instance->CanStartGame(); };
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Core::Init>(this, [this] { OnGameSceneStart(); });
    StartRoutine(Monitor());
}

void NoInternetOverlay::OnDestroy() {
    StopProbes();
    if (instance == this) UiManagerBase::connectivityCanStartGame = nullptr;
}

bool NoInternetOverlay::IsBlocking() const {
    return overlay && overlay->blocksRaycasts;
}

bool NoInternetOverlay::CanStartGame() const {
    return !(App::RequireInternetConnection() && !connected && IsBlocking());
}

bool NoInternetOverlay::Answered(const engine::net::HttpResponse& response) {
    using Result = engine::net::HttpResponse::Result;
    return response.result == Result::COMPLETED || response.result == Result::TOO_LARGE;
}

void NoInternetOverlay::StopProbes() {
    for (const engine::net::HttpRequestHandle& running : probes) running.Cancel();
    probes.clear();
}

engine::Routine NoInternetOverlay::Monitor() {
    const std::vector<std::string>& websites = App::currentConfig.connectivityProbeUrls;
    while (true) {
        resultCount = successCount = failCount = 0;
        probes.clear();
        try {
            engine::net::HttpClient& client = engine::net::HttpService::Of(GetWorld()).GetClient();
            for (const std::string& website : websites) {
                engine::net::HttpRequest request;
                request.url = website;
                request.timeoutSeconds = request.connectTimeoutSeconds = PROBE_TIMEOUT_SECONDS;
                request.maxBodyBytes = PROBE_MAX_BODY_BYTES;
                // Each pass asks over a new connection: one kept open from the last says nothing of now.
                request.headers.emplace_back("Connection", "close");
                probes.push_back(client.Send(std::move(request)));
            }
        } catch (const std::exception& e) {
            // Nothing can be said about the network: the game is not held up.
            engine::Log::Exception(std::string("NoInternetOverlay: the probes could not start: ") + e.what());
            StopProbes();
            successCount = resultCount = static_cast<int>(websites.size());
        }
        if (websites.empty()) successCount = 1;  // nothing to probe: nothing to hold the game up for
        std::vector<bool> counted(probes.size(), false);
        float waited = 0.0f;
        while (true) {
            for (size_t i = 0; i < probes.size(); ++i) {
                if (counted[i] || !probes[i].IsDone()) continue;
                counted[i] = true;
                ++resultCount;
                ++(Answered(probes[i].GetResponse()) ? successCount : failCount);
            }
            if (successCount > 0 || resultCount >= static_cast<int>(probes.size())) break;
            // The client's own timeout runs on the wall clock; this one on the frames', so a pass
            // ends in the same frame-loop time however fast the frames go.
            if (waited >= PROBE_TIMEOUT_SECONDS) {
                failCount += static_cast<int>(probes.size()) - resultCount;
                resultCount = static_cast<int>(probes.size());
                break;
            }
            co_await engine::NextFrame{};
            waited += GetWorld().GetTime().unscaledDeltaTime;
        }
        connected = successCount > 0;
        StopProbes();
        ++completedPasses;
        co_await engine::WaitRealSeconds{connected ? CONNECTED_MONITOR_INTERVAL : DISCONNECTED_RETRY_INTERVAL};
    }
}

void NoInternetOverlay::OnGameSceneStart() {
    if (!overlay) return;
    StopRoutine(blocking);  // one watch at a time, whatever the restarts
    blocking = StartRoutine(BlockWhileDisconnected());
}

engine::Routine NoInternetOverlay::BlockWhileDisconnected() {
    // The first game-scene start may come before the first pass has a verdict: it waits for it
    // (the probes time out, so not for long).
    if (completedPasses == 0) co_await engine::WaitUntil{[this] { return completedPasses > 0; }};
    if (connected) co_return;
    Fade(true);
    co_await engine::WaitUntil{[this] { return connected; }};
    Fade(false);
}

void NoInternetOverlay::Fade(bool show) {
    overlay->blocksRaycasts = show;  // at once, both ways
    overlay->GetSceneObject().SetActive(true);
    engine::CanvasGroup* target = overlay;
    const engine::Handle<engine::CanvasGroup> alive(overlay);
    GetWorld().Tweens().Kill(overlay);
    GetWorld()
        .Tweens()
        .To([target] { return target->alpha; }, [target](float value) { target->alpha = value; }, show ? 1.0f : 0.0f,
            FADE_DURATION)
        .SetEase(engine::Ease::Linear)
        .SetUpdate(true)
        .SetTarget(overlay)
        .SetAlive([alive] { return alive.IsValid(); });
}

}  // namespace blockfall
