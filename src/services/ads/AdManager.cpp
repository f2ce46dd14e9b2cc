/*
 * Schedules rewarded, interstitial and banner ads with routines on the frame loop and passes each
 * load and show to the provider through CallProvider. Init creates the rewarded slots and starts
 * the routines that keep ads loaded; game events and callers then decide when one is shown. Each
 * load carries a number, and its answer counts only while that number is the current one. Rewarded
 * and interstitial ads share interstitialTimerStart, through which a rewarded ad pushes back the
 * next interstitial. Shows report nothing back for interstitials, while a rewarded request is
 * answered once through Answer.
 */
#include "src/services/ads/AdManager.h"

#include <SDL.h>

#include <cctype>
#include <climits>
#include <exception>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/GameTime.h"
#include "src/core/KRandom.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/devtools/DebugConsole.h"
#include "src/services/ads/AdConfigBase.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/analytics/RemoteConfigManager.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {

// One ShowRewardedAd call: answered exactly once, by success, failure or incomplete.
struct AdManager::RewardedRequest {
    uint64_t id = 0;
    // The name the caller gave, used for analytics and passed to the provider; the slot whose ad
    // serves the request is chosen later.
    std::string zoneName;
    Callback success;
    Callback failure;
    bool answered = false;
    bool handedOver = false;  // the ad went to the provider; the routine only tidies up now
    bool waiting = false;     // the waiting overlay is up
    // Lets ShowRewardedAd stop the routine when a newer request replaces this one before its ad is
    // handed over.
    engine::RoutineHandle routine;
};

namespace {

constexpr const char* KILL_SWITCH_VALUE = "unlimited";
constexpr float WAIT_SLACK = 1e-4f;  // seconds; frame times summed in float fall a hair short

float Now() { return GameTime::realTime; }

// Waits `seconds` on the game's real-time clock (unscaled, capped frames).
engine::WaitUntil WaitRealTime(float seconds) {
    // A wait of 1 s begun at 10 ends once the clock reads 10.9999, so a sum of frame times landing
    // just under 11 does not cost one more frame.
    const float end = Now() + seconds - WAIT_SLACK;
    return engine::WaitUntil{[end] { return Now() >= end; }};
}

AdProviderInterfaceBase* Provider() { return AdProviderInterfaceBase::instance; }

// An empty callback is skipped, and an exception is logged instead of passed on, so the steps that
// follow in Answer, such as the message to the player, still run.
void RunCallback(const AdManager::Callback& callback, const char* what) {
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string("Ads: the ") + what + " callback threw: " + e.what());
    } catch (...) {
        engine::Log::Exception(std::string("Ads: the ") + what + " callback threw");
    }
}

}  // namespace

// ---- zones ---------------------------------------------------------------------------------------

std::vector<AdManager::AdZone> AdManager::AdZone::zones;

void AdManager::AdZone::Add(const std::string& id) { Add(id, nullptr); }

// The list is static and outlives a manager, so a later manager's Init finds its zones already
// present. A repeated id keeps its first entry, and the new shouldAutoLoad is dropped.
void AdManager::AdZone::Add(const std::string& id, std::function<bool()> shouldAutoLoad) {
    for (const AdZone& zone : zones)
        if (zone.Id == id) return;
    zones.push_back({id, std::move(shouldAutoLoad)});
}

// ---- lifecycle -----------------------------------------------------------------------------------

AdManager::~AdManager() {
    // The slots hold the provider's loaded ads, which must not outlive the provider.
    if (instance == this) rewardedAdZoneStates.clear();
    Singleton::ClearInstance(this);
}

void AdManager::Awake() { Singleton::SetInstance(this); }

void AdManager::Start() {
    // The queued step holds a handle instead of `this`, so it does nothing if the manager is gone
    // when the queue reaches it.
    engine::Handle<AdManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue(
            [self] {
                if (AdManager* manager = self.Get()) manager->Init();
            },
            "AdManager");
    else
        Init();
}

// Runs `call` at once, which is why callers may capture locals by reference. True means only that
// the call returned without throwing, not that an ad was loaded or shown; a missing provider or an
// exception is logged and gives false.
template <class F>
bool AdManager::CallProvider(const char* operation, F&& call) {
    if (!Provider()) {
        engine::Log::Warning(std::string("Ads: no ad provider for ") + operation);
        return false;
    }
    try {
        call(*Provider());
        return true;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Ads: the provider's ") + operation + " threw: " + e.what());
    } catch (...) {
        engine::Log::Warning(std::string("Ads: the provider's ") + operation + " threw");
    }
    return false;
}

void AdManager::Init() {
    // A second run would add listeners again and start a second set of loops beside the first.
    if (initialized) return;
    initialized = true;
    AdZone::Add("interstitial");
    if (Provider() && Provider()->HasMultipleInterstitialZones()) AdZone::Add("interstitial-video");
    AdZone::Add("banner");
    rewardedAdZoneStates.clear();
    for (int n = 1; n <= REWARDED_ZONE_COUNT; ++n) {
        const std::string zone = "rewarded-" + std::to_string(n);
        AdZone::Add(zone);
        rewardedAdZoneStates.emplace_back(zone, RewardedAdZoneState{});
    }
    // One routine per slot, so a slow or failing load in one zone does not hold up the others.
    for (const auto& [zone, state] : rewardedAdZoneStates) StartRoutine(MaintainRewardedSlot(zone));

    // The base interval is copied once here, while Pacing() is asked anew at each check. A pacing
    // replaced later therefore changes the extras and the level gate but not this value.
    if (AdConfigBase::instance) {
        interstitialAdInterval = AdConfigBase::instance->GetInterstitialAdInterval();
    } else {
        engine::Log::Warning("Ads: no AdConfig; interstitials use the default interval");
        interstitialAdInterval = AdConfigBase::INTERSTITIAL_AD_INTERVAL;
    }
    CallProvider("Init", [](AdProviderInterfaceBase& provider) { provider.Init(); });
    StartRoutine(InterstitialLoop());
    StartBannerLoop();

    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnGameSceneStart(); });
        events->AddListener<Events::Progression::Start>(this, [this] { OnGameStart(); });
        // Only noted here; the next game scene reads the flag and clears it.
        events->AddListener<Events::Progression::Restart>(this, [this] { restartedInLevel = true; });
        events->AddListener<Events::Analytics::RemoteConfigReceived>(this, [this] { OnRemoteConfigReceived(); });
    }
    RegisterConsoleCommands();
}

void AdManager::RegisterConsoleCommands() {
    // The commands go through a handle, so one entered after the manager is gone does nothing.
    engine::Handle<AdManager> self(this);
    DebugConsole::AddCommand(
        "rewarded", "Shows a rewarded ad as soon as one is loaded",
        [self] {
            if (AdManager* manager = self.Get()) manager->StartRoutine(manager->ShowConsoleAd(true));
        },
        "ads");
    DebugConsole::AddCommand(
        "interstitial", "Shows an interstitial ad as soon as one is loaded",
        [self] {
            if (AdManager* manager = self.Get()) manager->StartRoutine(manager->ShowConsoleAd(false));
        },
        "ads");
}

// Shows when the wait ends even if nothing was loaded: a rewarded request then begins its own wait
// with the overlay, while an interstitial merely counts as an attempt. The interval and the level
// gate are not asked.
engine::Routine AdManager::ShowConsoleAd(bool rewarded) {
    const float end = Now() + CONSOLE_AD_WAIT;
    co_await engine::WaitUntil{[this, rewarded, end] {
        return (rewarded ? IsRewardedAdReady() : interstitialAdReady) || Now() >= end;
    }};
    if (rewarded)
        ShowRewardedAd(CONSOLE_ZONE, nullptr, nullptr);
    else
        ShowIntersitialAd();
}

// ---- settings ------------------------------------------------------------------------------------

bool AdManager::AreAdsEnabled() { return App::AreAdsEnabled(); }

bool AdManager::AreBannerAdsEnabled() { return App::AreBannerAdsEnabled(); }

bool AdManager::IsLessAggressiveAdsOn() const { return Provider() && !Provider()->IsAggressive(); }

// True at once when the provider is aggressive or absent. The right side is reached only in less
// aggressive mode, which implies a provider, so the pointer needs no check of its own.
bool AdManager::IsLessAggressiveAdsDelayOver() const {
    return !IsLessAggressiveAdsOn() || Now() > Provider()->GetNonAggressiveDelay();
}

// Each part between hyphens gets a capital first letter and lower case after it, and the hyphens
// vanish: "rewarded-1" becomes "Rewarded1" and "interstitial-video" becomes "InterstitialVideo".
std::string AdManager::GetAdZoneNameCamelCase(std::string_view zoneId) {
    std::string out;
    bool upper = true;
    for (const char c : zoneId) {
        if (c == '-') {
            upper = true;
            continue;
        }
        // toupper and tolower are undefined for negative values, which a plain char can hold.
        const auto byte = static_cast<unsigned char>(c);
        out += static_cast<char>(upper ? std::toupper(byte) : std::tolower(byte));
        upper = false;
    }
    return out;
}

std::string AdManager::GetAdErrorMessage(AdError error) {
    switch (error) {
        case AdError::NO_INTERNET: return "No Internet connection";
        case AdError::TRY_LATER: return "Please try again later";
        case AdError::WATCH_COMPLETELY: return "Please watch the ad completely";
        case AdError::CRITICAL: break;
    }
    return "";
}

// Without a UI manager the text goes to the log, so callers need not check for one.
void AdManager::OnAdError(AdError error) {
    if (!UiManagerBase::main) {
        engine::Log::Warning("Ads: no UI manager to tell the player: " + GetAdErrorMessage(error));
        return;
    }
    UiManagerBase::main->Invoke("ShowMessage", GetAdErrorMessage(error));
}

void AdManager::InvokeUi(const std::string& method) {
    if (UiManagerBase::main) UiManagerBase::main->Invoke(method);
}

// ---- rewarded slots ------------------------------------------------------------------------------

AdManager::RewardedAdZoneState* AdManager::FindSlot(const std::string& zoneName) {
    // The result points into the list itself, so callers change the slot in place; a name without
    // a slot gives null.
    for (auto& [zone, state] : rewardedAdZoneStates)
        if (zone == zoneName) return &state;
    return nullptr;
}

const AdManager::RewardedAdZoneState* AdManager::GetRewardedAdZoneState(const std::string& zoneName) const {
    // The cast only lets the const getter share the search: FindSlot changes nothing, and the
    // result goes out as const.
    return const_cast<AdManager*>(this)->FindSlot(zoneName);
}

// The name is taken by value so that the coroutine keeps its own copy across its waits.
engine::Routine AdManager::MaintainRewardedSlot(std::string zoneName) {
    while (true) {
        // The try covers a single pass, so one that throws is logged and the loop goes on. The
        // wait stands outside because co_await is not allowed in a catch handler.
        try {
            MaintainRewardedSlotOnce(zoneName);
        } catch (const std::exception& e) {
            engine::Log::Exception("Ads: maintaining " + zoneName + " threw: " + e.what());
        } catch (...) {
            engine::Log::Exception("Ads: maintaining " + zoneName + " threw");
        }
        co_await WaitRealTime(REWARDED_AD_LOAD_TRY_INTERVAL);
    }
}

void AdManager::MaintainRewardedSlotOnce(const std::string& zoneName) {
    if (!AreAdsEnabled()) return;  // with ads off nothing is requested
    RewardedAdZoneState* slot = FindSlot(zoneName);
    if (!slot) return;
    // A failed load puts its slot back to IDLE, so this pass is also what retries it. A ready slot
    // keeps its ad until it is shown.
    switch (slot->state) {
        case RewardedAdZoneState::State::IDLE: LoadRewardedAd(zoneName); break;
        case RewardedAdZoneState::State::LOADING:
            // LoadRewardedAd raises the slot's request number, and that is what makes an answer to
            // the abandoned request worthless.
            if (Now() - slot->loadStartTime > REWARDED_AD_LOAD_REQUEST_TIMEOUT) {
                slot->state = RewardedAdZoneState::State::IDLE;
                LoadRewardedAd(zoneName);
            }
            break;
        case RewardedAdZoneState::State::READY: break;
    }
}

void AdManager::LoadRewardedAd(const std::string& zoneName) {
    RewardedAdZoneState* slot = FindSlot(zoneName);
    if (!slot) {
        engine::Log::Error("Ads: no rewarded slot \"" + zoneName + "\"");
        return;
    }
    Analytics::OnRewardedAdRequest(GetAdZoneNameCamelCase(zoneName));
    // The state and the number are set before the provider is called, because an answer given
    // within the call is accepted only for a LOADING slot with the matching number.
    slot->state = RewardedAdZoneState::State::LOADING;
    slot->loadStartTime = Now();
    // If request 4 timed out and request 5 was sent, an answer carrying 4 no longer matches and
    // leaves the slot alone.
    const uint64_t requestId = ++slot->requestId;
    engine::Handle<AdManager> self(this);
    // When the call itself fails, no answer follows: the slot stays LOADING until
    // MaintainRewardedSlot finds the request timed out and sends another.
    CallProvider("LoadRewardedAd", [&](AdProviderInterfaceBase& provider) {
        provider.LoadRewardedAd(
            zoneName,
            [self, requestId](const std::string& zone, AdHandle handle) {
                if (AdManager* manager = self.Get()) manager->OnRewardedAdLoaded(zone, requestId, std::move(handle));
            },
            [self, requestId](const std::string& zone, AdError) {
                if (AdManager* manager = self.Get()) manager->OnRewardedAdLoadFailed(zone, requestId);
            });
    });
}

void AdManager::OnRewardedAdLoaded(const std::string& zoneName, uint64_t requestId, AdHandle handle) {
    RewardedAdZoneState* slot = FindSlot(zoneName);
    // An answer to a request abandoned after its timeout is dropped: a newer one is on its way.
    if (!slot || slot->requestId != requestId || slot->state != RewardedAdZoneState::State::LOADING) return;
    slot->state = RewardedAdZoneState::State::READY;
    slot->loadedAdHandle = std::move(handle);
    Analytics::OnRewardedAdLoad(GetAdZoneNameCamelCase(zoneName));
}

// Nothing is requested from here. The slot waits for the next pass of MaintainRewardedSlot, so a
// network that fails at once is not asked again in a tight loop.
void AdManager::OnRewardedAdLoadFailed(const std::string& zoneName, uint64_t requestId) {
    RewardedAdZoneState* slot = FindSlot(zoneName);
    if (!slot || slot->requestId != requestId || slot->state != RewardedAdZoneState::State::LOADING) return;
    slot->state = RewardedAdZoneState::State::IDLE;
}

// ---- rewarded requests ---------------------------------------------------------------------------

bool AdManager::IsRewardedAdReady() const {
    // Ready does not always mean a loaded slot: a provider that accepts a waiting user makes this
    // true with no slot READY, and ChooseReadyRewardedZone then has no zone to give.
    if (!AreAdsEnabled()) return false;
    if (Provider() && Provider()->IsUserWaitingForRewardedAdOk()) return true;
    for (const auto& [zone, state] : rewardedAdZoneStates)
        if (state.state == RewardedAdZoneState::State::READY) return true;
    return false;
}

// Settles what can be settled at once, namely ads being off and an older pending request, and
// leaves the waiting, the show and the reload to ShowRewardedAdRoutine.
void AdManager::ShowRewardedAd(const std::string& zoneName, Callback successCallback, Callback failureCallback) {
    // Every attempt is reported, with ads off too: it is what the player asked for.
    Analytics::OnRewardedAdStart(GetAdZoneNameCamelCase(zoneName));
    if (!AreAdsEnabled()) {
        // No ad is ever shown: say so at once rather than after the wait.
        OnAdError(AdError::TRY_LATER);
        RunCallback(failureCallback, "rewarded failure");
        return;
    }
    // A request still pending is answered with a failure, so its caller (who may have paused the
    // game) always hears back.
    if (std::shared_ptr<RewardedRequest> previous = currentRequest; previous && !previous->answered) {
        // Before the hand-over the routine is still waiting for an ad and must be stopped, or it
        // would show one for a request already answered. After it the routine is left to run,
        // since it still has to reload the slot.
        if (!previous->handedOver) {
            StopRoutine(previous->routine);
            // The stopped routine can no longer take the overlay down itself.
            if (previous->waiting) InvokeUi("OnAdRequestOver");
            previous->waiting = false;
        }
        Answer(previous, Outcome::FAIL);
    }
    auto request = std::make_shared<RewardedRequest>();
    request->id = nextRequestId++;
    request->zoneName = zoneName;
    // Copied first, because the same callbacks are moved into the members below. Answer runs the
    // request's own copies, so a later request cannot change whom this one answers.
    request->success = successCallback;
    request->failure = failureCallback;
    rewardedAdSuccessCallback = std::move(successCallback);
    rewardedAdFailureCallback = std::move(failureCallback);
    // Set before the routine starts, so OnAdRewardSuccessful and its siblings reach this request
    // from the start.
    currentRequest = request;
    request->routine = StartRoutine(ShowRewardedAdRoutine(request));
}

// Picks at random among the READY slots. With none it gives AD_ZONE_ID_UNDEFINED, which the
// routine still passes to the provider as the internal zone.
std::string AdManager::ChooseReadyRewardedZone() const {
    std::vector<std::string> ready;
    for (const auto& [zone, state] : rewardedAdZoneStates)
        if (state.state == RewardedAdZoneState::State::READY) ready.push_back(zone);
    if (ready.empty()) return AD_ZONE_ID_UNDEFINED;
    return ready[static_cast<size_t>(KRandom::Range(0, static_cast<int>(ready.size())))];
}

// Runs in three stages: it waits for an ad for up to REWARDED_AD_LOAD_USER_TIMEOUT, hands it to
// the provider, then restarts the interstitial timer, reloads the slot and watches for a missing
// answer.
engine::Routine AdManager::ShowRewardedAdRoutine(std::shared_ptr<RewardedRequest> request) {
    // The overlay goes up only when there is something to wait for, so a ready ad is shown without
    // it.
    if (!IsRewardedAdReady()) {
        InvokeUi("OnAdRequested");
        request->waiting = true;
    }
    const float start = Now();
    while (!IsRewardedAdReady()) {
        // Readiness is tested by the loop before the time is, so an ad that arrives on the last
        // frame is still shown.
        if (Now() - start >= REWARDED_AD_LOAD_USER_TIMEOUT - WAIT_SLACK) {
            OnAdError(AdError::TRY_LATER);
            // The overlay is taken down before the failure callback runs, so the caller does not
            // resume beneath it.
            InvokeUi("OnAdRequestOver");
            request->waiting = false;
            Answer(request, Outcome::FAIL);
            co_return;
        }
        co_await engine::EndOfFrame{};
    }
    if (request->waiting) InvokeUi("OnAdRequestOver");
    request->waiting = false;
    // Set before the provider is called: an answer given within the call needs it to restart the
    // interstitial timer, and a new request made from a callback must not stop this routine.
    request->handedOver = true;
    const float handedOverAt = Now();

    const std::string internalZone = ChooseReadyRewardedZone();
    // "undefined" has no slot: nothing is looked up or changed for it.
    AdHandle handle;
    // The handle is copied, so the slot keeps its own until the show call has returned and the
    // slot is emptied below.
    if (RewardedAdZoneState* slot = FindSlot(internalZone)) handle = slot->loadedAdHandle;
    engine::Handle<AdManager> self(this);
    // Each callback is bound to this request and not to currentRequest, so a late answer cannot
    // settle a newer one. It also keeps the request alive for as long as the provider holds the
    // callback.
    auto answer = [self, request](Outcome outcome) {
        return [self, request, outcome](const std::string&) {
            if (AdManager* manager = self.Get()) manager->Answer(request, outcome);
        };
    };
    const bool shown = CallProvider("ShowRewardedAd", [&](AdProviderInterfaceBase& provider) {
        provider.ShowRewardedAd(request->zoneName, internalZone, answer(Outcome::SUCCESS), answer(Outcome::FAIL),
                                answer(Outcome::INCOMPLETE), std::move(handle));
    });
    // A show that never reached the network fails at once rather than at the show's time bound.
    if (!shown) Answer(request, Outcome::NOT_SHOWN);
    // The slot is emptied whether or not the call succeeded, so an ad whose show threw is not
    // offered again.
    if (RewardedAdZoneState* slot = FindSlot(internalZone)) {
        slot->state = RewardedAdZoneState::State::IDLE;  // its ad is spent
        slot->loadedAdHandle.reset();
    }

    co_await engine::NextFrame{};
    // Starts the longer interval already now, which covers an ad whose close is not reported.
    // Answer starts it again on a success or an incomplete view.
    rewardedAdInterstitialDisableActive = true;
    interstitialTimerStart = Now();
    co_await WaitRealTime(REWARDED_AD_RELOAD_DELAY);
    // MaintainRewardedSlot may have requested the slot during the delay, so only one still idle is
    // loaded and no second request goes out. An undefined zone finds no slot and is passed over.
    if (const RewardedAdZoneState* slot = FindSlot(internalZone);
        slot && slot->state == RewardedAdZoneState::State::IDLE)
        LoadRewardedAd(internalZone);

    // A network that never reports on the ad must not keep its caller (who may have stopped time)
    // waiting for good. Its late answer is dropped: the request has had its one answer.
    const float timeout =
        AdConfigBase::instance ? AdConfigBase::instance->rewardedAdShowTimeout : AdConfigBase::REWARDED_AD_SHOW_TIMEOUT;
    // Counted from the hand-over, not from the end of the reload delay: an ad handed over at 100
    // with a timeout of 120 is given up at about 220.
    const float deadline = handedOverAt + timeout - WAIT_SLACK;
    // The routine's own `request` keeps it alive while the condition is asked. (GCC 12 destroys an
    // owning capture twice when the WaitUntil is a temporary of the co_await.)
    const RewardedRequest* pending = request.get();
    co_await engine::WaitUntil{[pending, deadline] { return pending->answered || Now() >= deadline; }};
    if (request->answered) co_return;
    engine::Log::Warning("Ads: the rewarded ad for \"" + request->zoneName + "\" reported nothing for " +
                         std::to_string(static_cast<int>(timeout)) + " s; it counts as failed");
    Answer(request, Outcome::TIMED_OUT);
}

// The single way a request ends, used by the provider's callbacks, the routine's time limits and a
// newer request that replaces this one.
void AdManager::Answer(const std::shared_ptr<RewardedRequest>& request, Outcome outcome) {
    if (request->answered) return;  // one answer per request; a late second one is dropped
    // Set before a callback runs: a callback that asks for another ad makes ShowRewardedAd look at
    // this request, which must already count as settled.
    request->answered = true;
    // The interval after a rewarded ad counts from its close, not from when it was handed over.
    if (request->handedOver && (outcome == Outcome::SUCCESS || outcome == Outcome::INCOMPLETE)) {
        rewardedAdInterstitialDisableActive = true;
        interstitialTimerStart = Now();
    }
    switch (outcome) {
        case Outcome::SUCCESS:
            Analytics::OnRewardedAdFinish(GetAdZoneNameCamelCase(request->zoneName));
            RunCallback(request->success, "rewarded success");
            break;
        // No message here: when the wait for a load runs out, the routine has already told the
        // player, and a replaced request fails silently.
        case Outcome::FAIL: RunCallback(request->failure, "rewarded failure"); break;
        case Outcome::INCOMPLETE:
            // The failure callback comes before the message, here and in the cases below, so the
            // caller has reacted by the time the UI is told.
            RunCallback(request->failure, "rewarded failure");
            OnAdError(AdError::WATCH_COMPLETELY);
            break;
        case Outcome::NOT_SHOWN:
        case Outcome::TIMED_OUT:
            RunCallback(request->failure, "rewarded failure");
            OnAdError(AdError::TRY_LATER);
            break;
    }
}

// This and the two below settle the current request whatever zone is named; without a request, or
// after its answer, they do nothing.
void AdManager::OnAdRewardSuccessful(const std::string&) {
    if (currentRequest) Answer(currentRequest, Outcome::SUCCESS);
}

void AdManager::OnAdRewardFail(const std::string&) {
    if (currentRequest) Answer(currentRequest, Outcome::FAIL);
}

void AdManager::OnAdRewardIncomplete(const std::string&) {
    if (currentRequest) Answer(currentRequest, Outcome::INCOMPLETE);
}

// ---- interstitials -------------------------------------------------------------------------------

bool AdManager::ShouldNextInterstitialAdBeVideo(int extraSkipCount) const {
    // Without a second zone or with an interval of zero or less there are no video turns. The test
    // also keeps the divisor below above zero.
    if (!Provider() || !Provider()->HasMultipleInterstitialZones() || interstitialAdVideoInterval <= 0) return false;
    // Skipped turns count like attempts, which is how CountInterstitialAdLoadFailure moves on to
    // the other zone.
    const int n = sessionInterstitialAdCount + sessionInterstitialAdSkipCount + extraSkipCount;
    const int v = interstitialAdVideoInterval;
    // The last of every v turns is a video: with v = 3, n = 2 gives 2 + 1 = 3 and is one, as are 5
    // and 8, while 0 and 1 are not. With v = 1 every turn is a video.
    return n % v + 1 == v;
}

engine::Routine AdManager::InterstitialLoop() {
    // Decided once at the start: the loop ends for good here and does not follow a later change of
    // the setting.
    if (!AreAdsEnabled() || IsLessAggressiveAdsOn()) co_return;
    while (true) {
        if (interstitialAdLoading && Now() - interstitialAdLoadStartTime > INTERSTITIAL_AD_LOAD_REQUEST_TIMEOUT) {
            // A load the network never answers is given up and counts as failed; its late answer is dropped.
            engine::Log::Warning("Ads: the interstitial load was not answered in time; it is requested again");
            ++interstitialAdRequestId;
            CountInterstitialAdLoadFailure();
        }
        // One ad at a time: nothing is requested while one is loaded, under way or playing.
        if (interstitialAdReady || interstitialAdLoading || interstitialAdPlaying) {
            co_await engine::NextFrame{};
            continue;
        }
        LoadInterstitialAd(ShouldNextInterstitialAdBeVideo(0) ? "interstitial-video" : "interstitial");
        // The wait follows each request, so a load that fails at once is not repeated sooner than
        // this interval.
        co_await WaitRealTime(INTERSTITIAL_AD_LOAD_TRY_INTERVAL);
    }
}

void AdManager::LoadInterstitialAd(const std::string& zoneName) {
    Analytics::OnInterstitialAdRequest();
    interstitialAdReady = false;
    // The flags and the number are set before the provider is called, so an answer given within
    // the call is accepted. If the call itself fails, the loading flag stays up until
    // InterstitialLoop times the request out.
    interstitialAdLoading = true;
    interstitialAdLoadStartTime = Now();
    const uint64_t requestId = ++interstitialAdRequestId;
    engine::Handle<AdManager> self(this);
    CallProvider("LoadInterstitialAd", [&](AdProviderInterfaceBase& provider) {
        provider.LoadInterstitialAd(
            zoneName,
            [self, requestId](const std::string& zone, AdHandle handle) {
                if (AdManager* manager = self.Get()) manager->OnInterstitialAdLoaded(zone, requestId, std::move(handle));
            },
            [self, requestId](const std::string&, AdError) {
                if (AdManager* manager = self.Get()) manager->OnInterstitialAdLoadFailed(requestId);
            });
    });
}

void AdManager::OnInterstitialAdLoaded(const std::string& zoneName, uint64_t requestId, AdHandle handle) {
    // The number alone is not enough: a second answer to the same request still matches it, but
    // finds loading already over and is dropped.
    if (requestId != interstitialAdRequestId || !interstitialAdLoading) return;
    interstitialAdReady = true;
    interstitialAdLoading = false;
    currentInterstitialAdZone = zoneName;
    interstitialAdHandle = std::move(handle);
    // The count is of failures in a row, so one success clears it.
    currentInterstitialAdZoneTryCount = 0;
    Analytics::OnInterstitialAdLoad();
}

void AdManager::OnInterstitialAdLoadFailed(uint64_t requestId) {
    if (requestId != interstitialAdRequestId || !interstitialAdLoading) return;
    CountInterstitialAdLoadFailure();
}

// Reached from a reported failure and from a timeout alike, so both count towards changing the
// zone.
void AdManager::CountInterstitialAdLoadFailure() {
    interstitialAdReady = false;
    interstitialAdLoading = false;
    // The change comes only when the count exceeds MAX_INTERSTITIAL_AD_ZONE_TRY_COUNT, so that
    // many failures are borne and the next one triggers it.
    ++currentInterstitialAdZoneTryCount;
    if (!Provider() || !Provider()->HasMultipleInterstitialZones() ||
        currentInterstitialAdZoneTryCount <= MAX_INTERSTITIAL_AD_ZONE_TRY_COUNT)
        return;
    // A zone that keeps failing is given up for the other one.
    int skip = 1;
    // With v = 3, failing plain ads at n = 0 need a skip of 2 to reach the video turn at n = 2.
    // Failing videos at n = 2 need only the default skip of 1, since n = 3 is a plain turn again.
    if (!ShouldNextInterstitialAdBeVideo(0)) {
        // The bound ends the search when no video turn can be found, as with an interval of zero;
        // the skip then stays 1.
        for (int k = 1; k <= 999; ++k)
            if (ShouldNextInterstitialAdBeVideo(k)) {
                skip = k;
                break;
            }
    }
    sessionInterstitialAdSkipCount += skip;
    currentInterstitialAdZoneTryCount = 0;
}

const AdPacingConfig& AdManager::Pacing() const {
    // Static because a reference to it is returned.
    static const AdPacingConfig PLAIN;
    return AdConfigBase::instance ? AdConfigBase::instance->GetPacing() : PLAIN;
}

float AdManager::GetInterstitialAdInterval() const {
    // The rewarded case is tested first and the extras do not add up: after a rewarded ad, even
    // the session's first interstitial waits only for the rewarded extras.
    if (rewardedAdInterstitialDisableActive)
        return interstitialAdInterval + REWARDED_AD_INTERSTITIAL_DISABLE_EXTRA_DURATION +
               Pacing().afterRewardedAdExtraSeconds;
    if (sessionInterstitialAdCount == 0)
        return interstitialAdInterval + FIRST_INTERSTITIAL_AD_EXTRA_INTERVAL + Pacing().firstInterstitialExtraSeconds;
    return interstitialAdInterval;
}

float AdManager::GetTimeSinceLastInterstitial() const { return Now() - interstitialTimerStart; }

bool AdManager::ShouldShowInterstitialAd() const {
    if (!AreAdsEnabled() || IsLessAggressiveAdsOn()) return false;
    // An unanswered query counts as no bonus level, so it does not block the ad.
    if (MessageManager::instance && MessageManager::instance->AskBoolIfAnswered("IsBonusLevel", false)) return false;
    // Compares the level last started: with a gate of 5, leaving level 4 shows nothing and leaving
    // level 5 may.
    if (levelPlayed < Pacing().firstInterstitialAfterLevel) return false;
    return interstitialAdReady && GetTimeSinceLastInterstitial() >= GetInterstitialAdInterval();
}

// gameStarted and restartedInLevel describe the level being left, so they are read first and
// cleared only at the end, ready for the next one.
void AdManager::OnGameSceneStart() {
    ++initCount;
    // A negative start means the timer has not run yet. It begins here, so the first interval
    // counts from the first game scene and not from launch.
    if (interstitialTimerStart < 0.0f) {
        interstitialTimerStart = Now();  // the first game scene since launch shows none
    } else if (ShouldShowInterstitialAd() && gameStarted &&
               (!restartedInLevel || Pacing().interstitialAfterInLevelRestart)) {
        StartRoutine(ShowInterstitialAdBetweenLevels());
    }
    UpdateBannerAdVisibility();
    gameStarted = false;
    restartedInLevel = false;
}

void AdManager::OnGameStart() {
    // Without a level started since the last scene, the next scene shows no interstitial.
    gameStarted = true;
    // A level with no common number (the query unanswered) passes any level gate.
    levelPlayed = MessageManager::instance ? MessageManager::instance->AskIntIfAnswered("CommonLevel", INT_MAX) : INT_MAX;
}

// Goes straight to the show without asking ShouldShowInterstitialAd, so the interval, the level
// gate and the bonus level do not hold it back.
void AdManager::ShowIntersitialAd() { StartRoutine(ShowInterstitialAdRoutine()); }

engine::Routine AdManager::ShowInterstitialAdBetweenLevels() {
    // The conditions were checked before this delay and are not checked again; an ad no longer
    // there by then only counts as an attempt.
    co_await WaitRealTime(INTERSTITIAL_AD_BETWEEN_LEVELS_DELAY);
    co_await ShowInterstitialAdRoutine();
}

engine::Routine AdManager::ShowInterstitialAdRoutine() {
    Analytics::OnInterstitialAdStart();
    // Any attempt ends the longer interval that follows a rewarded ad.
    rewardedAdInterstitialDisableActive = false;
    // Also ends the extra wait before the first interstitial and moves the video rotation on by
    // one turn.
    ++sessionInterstitialAdCount;  // an attempt, loaded or not
    if (!interstitialAdReady) co_return;
    // Ready goes down and playing goes up before the show, so InterstitialLoop does not request
    // another ad meanwhile.
    interstitialAdReady = false;
    interstitialAdPlaying = true;
    AdHandle handle = std::move(interstitialAdHandle);
    interstitialAdHandle.reset();
    CallProvider("ShowInterstitialAd", [&](AdProviderInterfaceBase& provider) {
        provider.ShowInterstitialAd(currentInterstitialAdZone, std::move(handle));
    });
    // The provider is given no callback for the end, so the ad is taken to last this long. The
    // timer restarts afterwards, so the interval counts from the assumed end and not from the
    // show.
    co_await WaitRealTime(INTERSTITIAL_AD_PLAYING_DURATION);
    interstitialAdPlaying = false;
    interstitialTimerStart = Now();
}

// ---- banner --------------------------------------------------------------------------------------

void AdManager::StartBannerLoop() {
    // One loop at a time: a manual-refresh loop would otherwise live on beside the new one.
    StopRoutine(bannerLoop);
    bannerLoop = StartRoutine(BannerLoop());
}

// Requests a banner until one is visible, then either ends or, for a provider that needs it,
// reloads on a timer.
engine::Routine AdManager::BannerLoop() {
    if (!AreAdsEnabled() || !AreBannerAdsEnabled()) co_return;
    while (true) {
        if (bannerAdVisible) {
            // A provider that refreshes its banner itself needs no further help, so the loop ends.
            if (!Provider() || !Provider()->RequiresManualBannerRefresh()) co_return;
            // This inner loop has no exit of its own; StartBannerLoop ends it by stopping the
            // routine.
            while (true) {
                co_await WaitRealTime(Provider() ? Provider()->GetManualBannerRefreshInterval()
                                                 : AdProviderInterfaceBase::MANUAL_BANNER_REFRESH_INTERVAL);
                LoadBannerAd("banner");
            }
        }
        // While the banner is held back there is nothing to load. UpdateBannerAdVisibility starts
        // a new loop when it may return.
        if (overrideHideBannerAd) co_return;
        if (bannerAdLoading) {
            if (Now() - bannerAdLoadStartTime <= BANNER_AD_LOAD_REQUEST_TIMEOUT) {
                co_await engine::NextFrame{};
                continue;
            }
            // A load the network never answers is given up like a failed one and requested again;
            // the provider replaces the stuck view, and its late answer is dropped.
            engine::Log::Warning("Ads: the banner load was not answered in time; it is requested again");
            ++bannerAdRequestId;
            // With the flag down, this same pass goes on to the new request below.
            bannerAdLoading = false;
        }
        // In less aggressive mode no request is made until the provider's delay has passed. The
        // wait below still runs, so the delay is looked at again after each interval.
        if (!(IsLessAggressiveAdsOn() && Now() <= Provider()->GetNonAggressiveDelay())) LoadBannerAd("banner");
        co_await WaitRealTime(BANNER_AD_LOAD_TRY_INTERVAL);
    }
}

void AdManager::LoadBannerAd(const std::string& zoneName) {
    // The banner counts as not visible until the provider answers, even when this load refreshes
    // one already showing.
    bannerAdLoading = true;
    bannerAdVisible = false;
    bannerAdLoadStartTime = Now();
    const uint64_t requestId = ++bannerAdRequestId;
    engine::Handle<AdManager> self(this);
    CallProvider("ShowBannerAd", [&](AdProviderInterfaceBase& provider) {
        provider.ShowBannerAd(
            zoneName,
            [self, requestId](const std::string&) {
                if (AdManager* manager = self.Get()) manager->OnBannerAdAnswered(requestId, true);
            },
            [self, requestId](const std::string&, AdError) {
                if (AdManager* manager = self.Get()) manager->OnBannerAdAnswered(requestId, false);
            });
    });
}

void AdManager::OnBannerAdAnswered(uint64_t requestId, bool loaded) {
    if (requestId != bannerAdRequestId) return;
    bannerAdLoading = false;
    // A failure leaves both flags down, so BannerLoop requests again once its wait is over.
    bannerAdVisible = loaded;
}

void AdManager::HideBannerAd() {
    CallProvider("HideBannerAd", [](AdProviderInterfaceBase& provider) { provider.HideBannerAd("banner"); });
    // Cleared even if the provider's call failed, so the manager treats the banner as gone either
    // way.
    bannerAdVisible = false;
}

void AdManager::UpdateBannerAdVisibility() {
    if (!AreAdsEnabled() || !AreBannerAdsEnabled() || !App::IsCrossPromotionEnabled() ||
        App::GetTargetStore() != Store::GOOGLE_PLAY)
        return;
    const int increment = App::GetCrossPromotionLevelIncrement();
    if (increment <= 0) return;  // no cross-promotion scene: the banner stays
    // With an increment of 3 the banner is hidden in scenes 3, 6 and 9 and returns in the scene
    // after each. OnGameSceneStart has already counted the present scene, so the first is 1.
    const bool crossPromotionScene = initCount % increment == 0;
    if (bannerAdVisible && crossPromotionScene) {
        HideBannerAd();
        overrideHideBannerAd = true;
        engine::Log::Info("Hide");
    } else if (overrideHideBannerAd && !crossPromotionScene) {
        // Cleared before the loop starts, since BannerLoop ends as soon as it finds the flag set
        // and no banner visible.
        overrideHideBannerAd = false;
        StartBannerLoop();
        engine::Log::Info("Show");
    }
}

// ---- kill switch ---------------------------------------------------------------------------------

void AdManager::OnRemoteConfigReceived() {
    const std::string adMax = RemoteConfigManager::GetConfig(RemoteConfigManager::AD_MAX_KEY,
                                                             RemoteConfigManager::AD_MAX_DEFAULT);
    // The configured value alone is not enough: the provider must have its kill switch enabled as
    // well.
    if (adMax == KILL_SWITCH_VALUE && Provider() && Provider()->IsKillSwitchEnabled()) QuitApplication();
}

void AdManager::QuitApplication() {
    engine::Log::Warning("Ads: remote configuration \"ad_max\" is \"unlimited\": the application quits");
    // When set, this function takes over the quitting, and neither the input nor SDL is touched.
    if (quitApplication) {
        quitApplication();
        return;
    }
    // The frame loop ends when its input asks to quit: scripted input in headless runs, SDL's
    // queue in a window.
    engine::InputSource* source = instance ? instance->GetWorld().GetInput().GetSource() : nullptr;
    // Without an instance the source is null, and the cast of a null pointer gives null, so that
    // case goes on to SDL's queue.
    if (auto* scripted = dynamic_cast<engine::ScriptedInput*>(source)) {
        scripted->Next({engine::InputEvent::Kind::QUIT});
        return;
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // A negative result means that the event could not be queued; the application then keeps
    // running and only the log tells of it.
    if (SDL_PushEvent(&quit) < 0) engine::Log::Error("Ads: the application could not be asked to quit");
}

}  // namespace blockfall
