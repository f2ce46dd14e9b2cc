/*
 * Keeps the list of cross-promotion ads, fetches their videos and shows one on the panel. Start
 * queues Init as a loading step; Init loads the saved list, then starts FetchConfig and
 * DownloadLoop when online. Each scene-init event runs ShowRoutine, which picks an ad and hands it
 * to ShowAdRoutine; the progression start event stops both. The routines share tesselAdDataList,
 * and a server answer or a reload can replace it while one is suspended, so DownloadLoop and
 * ShowAdRoutine search by ad id after their waits. Changes to the list that must outlast the run
 * are followed by Save.
 */
#include "src/services/crosspromo/TesselAdManager.h"

#include <algorithm>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/net/HttpService.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"
#include "src/services/ads/AdManager.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/crosspromo/TesselAd.h"
#include "src/services/crosspromo/TesselAnalytics.h"
#include "src/services/social/OS.h"
#include "src/services/social/SocialConfig.h"
#include "engine/ui/CanvasGroup.h"

#ifndef BLOCKFALL_VERSION
// Fallback for a build that defines no version, so the ver parameter of the configuration request
// is still filled.
#define BLOCKFALL_VERSION "0.0.0"
#endif

namespace blockfall {
namespace {

constexpr const char* LOG_CONTEXT = "TesselAdManager";
// The game's canvas: the island's UI has a "Canvas" of its own, so the name alone may find that one.
constexpr const char* CANVAS_OBJECT_PATH = "UiManager/Canvas";
// The smallest record: five one-byte string lengths would be 5, plus two ints and a bool.
constexpr size_t MIN_RECORD_BYTES = 4 * 1 + 4 + 1 + 4;

// Used twice: as the app parameter of the configuration request, and in IsEligible to keep the
// game from advertising itself.
const std::string& ApplicationId() { return SocialConfig::current.applicationId; }

}  // namespace

// --- tessel.bin ---------------------------------------------------------------------------------

TesselAdManager::SaveData TesselAdManager::SaveData::Read(GameSave& save) {
    // The reads below must stay in the same order as the writes in Write, since the fields are
    // told apart by position alone.
    SaveData data;
    // No file, an unreadable one, or the layout of version 1 or lower: the first-time state.
    data.present = save.CanRead() && save.GetVersion() >= SAVE_FILE_VERSION;
    // The other fields keep their defaults here; Load looks at present first and applies the
    // first-time state instead of using them.
    if (!data.present) return data;
    data.storePath = save.ReadString("");
    data.downloadPath = save.ReadString("");
    data.eTag = save.ReadString("");
    data.hasReceivedConfigFromServer = save.ReadBool(false);
    data.count = save.ReadInt(0);
    // A damaged count could ask for billions of records: read only what the data holds.
    for (int i = 0; i < data.count && save.RemainingBytes() >= MIN_RECORD_BYTES; ++i) {
        // With MIN_RECORD_BYTES at 13, a stored count of 1000 and 20 bytes left, one record is
        // tried and the loop then stops, as fewer than 13 bytes can remain.
        TesselAdData ad;
        ad.adId = save.ReadString("");
        ad.probability = save.ReadInt(0);
        ad.gameName = save.ReadString("");
        ad.gameId = save.ReadString("");
        ad.gameStoreSuffix = save.ReadString("");
        ad.clicked = save.ReadBool(false);
        ad.showCount = save.ReadInt(0);
        // A record cut off part way is dropped whole, rather than kept with defaults in the fields
        // that could not be read.
        if (!save.ReadCleanly()) break;
        data.ads.push_back(std::move(ad));
    }
    // A count of 5 with 3 readable records is reported as damage, yet those 3 are still returned.
    // A zero or negative count gives an empty list and no report.
    if (data.count > static_cast<int>(data.ads.size()))
        save.ReportDamage(std::string(SAVE_FILE_NAME) + " lists " + std::to_string(data.count) + " ads but holds " +
                          std::to_string(data.ads.size()));
    return data;
}

// The number written is the size of ads, not the count field, so a damaged count is not carried
// into the next file. The installed and hasVideoFile values are not stored: RefreshLocalState
// works them out again on the device.
void TesselAdManager::SaveData::Write(GameSave& save) const {
    save.WriteString(storePath);
    save.WriteString(downloadPath);
    save.WriteString(eTag);
    save.WriteBool(hasReceivedConfigFromServer);
    save.WriteInt(static_cast<int>(ads.size()));
    for (const TesselAdData& ad : ads) {
        save.WriteString(ad.adId);
        save.WriteInt(ad.probability);
        save.WriteString(ad.gameName);
        save.WriteString(ad.gameId);
        save.WriteString(ad.gameStoreSuffix);
        save.WriteBool(ad.clicked);
        save.WriteInt(ad.showCount);
    }
}

nlohmann::ordered_json TesselAdManager::SaveData::ToJson() const {
    // Without this case the default fields would look like a real file with an empty list.
    if (!present) return {{"layout", "version 1 or lower, read as no file"}};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TesselAdData& ad : ads)
        list.push_back({{"adId", ad.adId},
                        {"probability", ad.probability},
                        {"gameName", ad.gameName},
                        {"gameId", ad.gameId},
                        {"gameStoreSuffix", ad.gameStoreSuffix},
                        {"clicked", ad.clicked},
                        {"showCount", ad.showCount}});
    return {{"storePath", storePath},
            {"downloadPath", downloadPath},
            {"eTag", eTag},
            {"hasReceivedConfigFromServer", hasReceivedConfigFromServer},
            {"count", count},
            {"ads", list}};
}

// --- lifecycle ----------------------------------------------------------------------------------

TesselAdManager::~TesselAdManager() { Singleton::ClearInstance(this); }

void TesselAdManager::Awake() { Singleton::SetInstance(this); }

// A configuration passed to the constructor is used as it is; otherwise it is read from the
// assets. A file that fails to load switches the feature off, and the game carries on without it.
void TesselAdManager::Start() {
    if (!configGiven) {
        std::string error;
        const std::filesystem::path file = engine::Paths::Current().assets / "config" / TesselConfig::FILE_NAME;
        if (std::optional<TesselConfig> loaded = TesselConfig::Load(file, error)) {
            config = std::move(*loaded);
        } else {
            engine::Log::Error("Cross-promotion is off: " + error, LOG_CONTEXT);
            config.enable = false;
        }
    }
    isEnabled = config.enable;
    isOnline = config.online;
    initCount = 0;
    // Returning here means no listeners are registered, so scene events cannot bring up the panel,
    // and ShowAd and HideAd do nothing either.
    if (!isEnabled) return;
    // The queued step may run after this component is gone. The handle then gives null and the
    // step is skipped, where a captured this would dangle.
    engine::Handle<TesselAdManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (TesselAdManager* manager = self.Get()) manager->Init();
        }, LOADING_STEP);
    else
        Init();
}

// Load comes before FetchConfig, because the request sends the saved ETag, and before
// StartDownloadLoop, which needs the saved download path and the flag that a server list was once
// received. Offline, the listeners and the loaded list remain, so ads whose video is already on
// the device can still be shown.
void TesselAdManager::Init() {
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        events->AddListener<Events::Progression::Start>(this, [this] { OnStart(); });
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
    Load();
    if (!isOnline) return;
    std::error_code ec;
    std::filesystem::create_directories(GetCacheFolder(), ec);
    if (ec) engine::Log::Error("Cannot create the video cache " + GetCacheFolder().string() + ": " + ec.message(), LOG_CONTEXT);
    StartRoutine(FetchConfig());
    StartDownloadLoop();
}

// --- saved state --------------------------------------------------------------------------------

std::filesystem::path TesselAdManager::GetCacheFolder() { return engine::Paths::Current().persistentData / CACHE_FOLDER; }

std::filesystem::path TesselAdManager::GetCachePath(const std::string& adId) const {
    return GetCacheFolder() / adId;  // adId passed IsPlainAdId: one plain file name
}

// The returned cache path may name a file that does not exist yet; RefreshLocalState checks for
// it. An id that fails the name check gives an empty path, which counts as no video.
std::filesystem::path TesselAdManager::GetVideoPath(const std::string& adId) const {
    if (!tessel::IsPlainAdId(adId)) return {};
    const std::filesystem::path packaged = engine::Paths::Current().streamingAssets / CACHE_FOLDER / adId;
    std::error_code ec;
    if (std::filesystem::is_regular_file(packaged, ec) && std::filesystem::file_size(packaged, ec) > 0) return packaged;
    return GetCachePath(adId);
}

// Fills the two fields that depend on the device rather than on the list. It has to run on each
// record that enters the list and again after a download, since IsEligible and both choosers rely
// on the result.
void TesselAdManager::RefreshLocalState(TesselAdData& record) const {
    record.installed = !record.gameId.empty() && OS::IsGameInstalled(record.gameId);
    const std::filesystem::path video = GetVideoPath(record.adId);
    std::error_code ec;
    // When file_size fails it returns the largest possible value, which would pass the test for
    // more than zero; the final check of ec rules that out.
    record.hasVideoFile = !video.empty() && std::filesystem::is_regular_file(video, ec) &&
                          std::filesystem::file_size(video, ec) > 0 && !ec;
}

// Builds the state from the configuration's defaults. With hasReceivedConfigFromServer false,
// StartDownloadLoop refuses to start until a server answer is applied, and with no ETag the
// request is unconditional, so the server sends the full list.
void TesselAdManager::ApplyFirstTimeState() {
    storePath = config.defaultStorePath;
    downloadPath = config.defaultDownloadPath;
    eTag.clear();
    hasReceivedConfigFromServer = false;
    tesselAdDataList = config.defaultAdData;
    std::error_code ec;
    std::filesystem::create_directories(GetCacheFolder(), ec);
    for (TesselAdData& record : tesselAdDataList) {
        // The packaged video is copied into the cache, as a download would have left it.
        const std::filesystem::path packaged = engine::Paths::Current().streamingAssets / CACHE_FOLDER / record.adId;
        // The id check stands first, so an id that is not a plain file name is never looked up on
        // disk.
        if (tessel::IsPlainAdId(record.adId) && std::filesystem::is_regular_file(packaged, ec)) {
            if (const std::optional<std::string> bytes = engine::ReadFile(packaged)) {
                std::string error;
                if (!engine::WriteFileAtomically(GetCachePath(record.adId), *bytes, error))
                    engine::Log::Error("Cannot copy the packaged video " + record.adId + ": " + error, LOG_CONTEXT);
            }
        }
        record.clicked = false;
        record.showCount = 0;
        RefreshLocalState(record);
    }
    // Writing the file at once makes the next Load find it present, so clicks and show counts
    // collected from now on are not reset by coming through here again.
    Save();
}

// Replaces the state in memory with the file's. It also runs when a cloud save arrives, so changes
// not yet saved are lost at that point.
void TesselAdManager::Load() {
    const SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
    if (!data.present) {
        ApplyFirstTimeState();
        return;
    }
    storePath = data.storePath;
    downloadPath = data.downloadPath;
    // The ETag goes out as a request header, so one that fails its check is dropped; the next
    // request then asks for the full list.
    eTag = tessel::IsValidETag(data.eTag) ? data.eTag : std::string();
    hasReceivedConfigFromServer = data.hasReceivedConfigFromServer;
    tesselAdDataList.clear();
    for (const TesselAdData& stored : data.ads) {
        // The file is outside input too: the same checks as the server's list.
        if (!tessel::IsPlainAdId(stored.adId) || (!stored.gameId.empty() && !tessel::IsPackageName(stored.gameId)) ||
            (!stored.gameStoreSuffix.empty() && !tessel::IsPackageName(stored.gameStoreSuffix))) {
            engine::Log::Error("Skipping a saved ad that fails its checks: " + TesselAnalytics::Part(stored.adId), LOG_CONTEXT);
            continue;
        }
        TesselAdData record = stored;
        // A stored weight of -5 becomes 0, which ChooseAdToDownload skips and ChooseAdToShow
        // cannot draw.
        record.probability = std::clamp(record.probability, 0, tessel::MAX_PROBABILITY);
        RefreshLocalState(record);
        tesselAdDataList.push_back(std::move(record));
    }
}

// Goes through SaveData so that the file's field order is kept in one place, next to Read. The
// version is passed to GameSave here, and Read compares against the same constant.
void TesselAdManager::Save() const {
    SaveData data;
    data.storePath = storePath;
    data.downloadPath = downloadPath;
    data.eTag = eTag;
    data.hasReceivedConfigFromServer = hasReceivedConfigFromServer;
    data.ads = tesselAdDataList;
    data.count = static_cast<int>(data.ads.size());
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    data.Write(save);
    save.Save(SAVE_FILE_NAME);
}

// --- the configuration request -----------------------------------------------------------------

const char* TesselAdManager::GetPlatformName(Store store) {
    // These spellings are sent to the server as the plt parameter, so renaming one changes the
    // request.
    switch (store) {
        case Store::APP_STORE: return "AppStore";
        case Store::GOOGLE_PLAY: return "GooglePlay";
        case Store::CAFE_BAZAAR: return "CafeBazaar";
        case Store::MYKET: return "Myket";
        default: return "Undefined";
    }
}

std::string TesselAdManager::BuildConfigUrl() const {
    // A server setting that ends in one or more slashes still gives a single slash before configs.
    std::string base = config.GetServer(App::GetTargetStore());
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/configs?app=" + engine::net::UrlEncode(ApplicationId()) +
           "&ver=" + engine::net::UrlEncode(BLOCKFALL_VERSION) + "&plt=" + GetPlatformName(App::GetTargetStore());
}

void TesselAdManager::ReportRequestError(const char* what, long status, const std::string& body,
                                         const std::string& error) const {
    Analytics::OnError(std::string(what) + "\n" + std::to_string(status) + " \n " + body + "\n" + error);
}

// Applies the body of a 200 answer. The store path, download path and ad list are each optional:
// one that is absent keeps its old value, while a list that is present but empty clears the ads.
bool TesselAdManager::ApplyConfigResponse(const std::string& body, const std::optional<std::string>& eTagHeader) {
    // Everything is checked before anything changes, so a refused answer leaves the old state.
    std::string error;
    std::optional<TesselConfigResponse> response = config.ParseResponse(body, error);
    if (!response) {
        engine::Log::Error("Refusing the configuration server's answer; keeping the old list: " + error, LOG_CONTEXT);
        return false;
    }
    for (const std::string& note : response->notes) engine::Log::Error(note, LOG_CONTEXT);
    if (response->ads) {
        // Clicks and show counts are carried over by game, not by ad id. If ad a1 for some game
        // was clicked and the new list offers a2 for the same game, a2 starts as clicked and
        // IsEligible refuses it. A record without a game id keeps the values it was parsed with.
        for (TesselAdData& record : *response->ads) {
            for (const TesselAdData& old : tesselAdDataList) {
                if (!record.gameId.empty() && old.gameId == record.gameId) {
                    record.clicked = old.clicked;
                    record.showCount = old.showCount;
                    break;
                }
            }
            RefreshLocalState(record);
        }
    }
    if (response->storePath) storePath = *response->storePath;
    if (response->downloadPath) downloadPath = *response->downloadPath;
    if (response->ads) tesselAdDataList = std::move(*response->ads);
    // The ETag is taken only now that its body has been applied: a refused body is asked for again.
    if (eTagHeader) {
        if (tessel::IsValidETag(*eTagHeader)) {
            eTag = *eTagHeader;
        } else {
            engine::Log::Error("Refusing an ETag with control characters", LOG_CONTEXT);
            // With no stored ETag the next request carries no If-None-Match, so it cannot be
            // answered from a tag that was refused.
            eTag.clear();
        }
    }
    // Opens the gate in StartDownloadLoop, which FetchConfig calls right after a successful
    // return.
    hasReceivedConfigFromServer = true;
    Save();
    return true;
}

// Asks until a request completes, pausing between tries. Any completed answer ends the loop: 200
// is applied, 304 leaves the list as it is, and other statuses are reported without another try.
engine::Routine TesselAdManager::FetchConfig() {
    const std::string url = BuildConfigUrl();
    if (!config.IsAllowedUrl(url)) {
        engine::Log::Error("Not asking the configuration server \"" + TesselAnalytics::Part(url) + "\": https only",
                           LOG_CONTEXT);
        co_return;
    }
    isConfigRequestRunning = true;
    engine::net::HttpClient& client = engine::net::HttpService::Of(GetWorld()).GetClient();
    while (true) {
        // The request is built anew on each pass because Send takes it by move, and because a
        // reload during the pause may have changed the ETag.
        engine::net::HttpRequest request;
        request.url = url;
        request.timeoutSeconds = config.requestTimeout;
        request.maxBodyBytes = MAX_CONFIG_BYTES;
        if (!eTag.empty()) request.headers.emplace_back("If-None-Match", eTag);
        const engine::net::HttpRequestHandle call = client.Send(std::move(request));
        // The lambda points at call, which lives in the coroutine frame and so outlasts the
        // suspension.
        co_await engine::WaitUntil{[pending = &call] { return pending->IsDone(); }};
        const engine::net::HttpResponse& response = call.GetResponse();
        if (!response.IsCompleted()) {
            engine::Log::Warning(std::string("Configuration request failed (") + engine::net::ToString(response.result) +
                                     "): " + response.error + "; trying again",
                                 LOG_CONTEXT);
            co_await engine::WaitSeconds{REFRESH_DATA_INTERVAL};
            continue;
        }
        if (response.status == 200) {
            if (ApplyConfigResponse(response.body, response.Header("ETag"))) StartDownloadLoop();
        } else if (response.status != 304) {
            ReportRequestError("RefreshData", response.status, response.body, response.error);
        }
        break;
    }
    // ShowRoutine stops waiting for a video once this flag and isDownloadHandlerActive are both
    // false, so it must be cleared when the request ends.
    isConfigRequestRunning = false;
    // A negative value cuts short a pause in DownloadLoop, which then chooses from the current
    // list on its next pass.
    downloadHandlerRemainingTimeForLoop = -1.0f;
}

// --- downloads ----------------------------------------------------------------------------------

bool TesselAdManager::IsEligible(const TesselAdData& record) const {
    return !record.clicked && record.showCount < MAX_AD_SHOW_COUNT && !record.installed && record.gameId != ApplicationId();
}

// The pointer goes into the downloadBackoff vector and is good only until NoteDownloadFailure adds
// an entry.
const TesselAdManager::DownloadBackoff* TesselAdManager::FindBackoff(const std::string& adId) const {
    for (const auto& [id, backoff] : downloadBackoff)
        if (id == adId) return &backoff;
    return nullptr;
}

void TesselAdManager::NoteDownloadFailure(const std::string& adId) {
    DownloadBackoff* entry = nullptr;
    for (auto& [id, backoff] : downloadBackoff)
        if (id == adId) entry = &backoff;
    if (!entry) entry = &downloadBackoff.emplace_back(adId, DownloadBackoff{}).second;
    ++entry->failures;
    // 7 s, 14 s, 28 s … up to five minutes: one failing video does not hold up the others.
    const float wait = std::min(MAX_DOWNLOAD_BACKOFF, DOWNLOAD_ADS_INTERVAL * static_cast<float>(1 << std::min(entry->failures - 1, 10)));
    entry->retryAt = downloadClock + wait;
}

// Picks the highest probability among eligible ads that lack a video and are not sitting out a
// backoff. The strict comparison keeps the earlier of two equals: weights 10, 30, 30 give index 1.
// The index holds only until the list changes.
std::optional<size_t> TesselAdManager::ChooseAdToDownload() const {
    std::optional<size_t> best;
    for (size_t i = 0; i < tesselAdDataList.size(); ++i) {
        const TesselAdData& record = tesselAdDataList[i];
        if (!IsEligible(record) || record.hasVideoFile || record.probability <= 0) continue;
        if (const DownloadBackoff* backoff = FindBackoff(record.adId); backoff && backoff->retryAt > downloadClock) continue;
        if (!best || record.probability > tesselAdDataList[*best].probability) best = i;
    }
    return best;
}

void TesselAdManager::StartDownloadLoop() {
    if (!isOnline || isDownloadHandlerActive || !hasReceivedConfigFromServer || downloadPath.empty()) return;
    // Set before the routine starts, so a second call from Init or FetchConfig cannot run two
    // loops at once.
    isDownloadHandlerActive = true;
    StartRoutine(DownloadLoop());
}

engine::Routine TesselAdManager::DownloadLoop() {
    downloadHandlerRemainingTimeForLoop = -1.0f;
    engine::net::HttpClient& client = engine::net::HttpService::Of(GetWorld()).GetClient();
    while (true) {
        // Zero or more means seconds still to wait; a negative value means choose the next ad now.
        // The clock behind the backoff times moves only in this branch, so time spent on a request
        // does not count towards them.
        if (downloadHandlerRemainingTimeForLoop >= 0.0f) {
            const float delta = GetWorld().GetTime().unscaledDeltaTime;
            downloadHandlerRemainingTimeForLoop -= delta;
            downloadClock += delta;
            co_await engine::NextFrame{};
            continue;
        }
        const std::optional<size_t> next = ChooseAdToDownload();
        if (!next) {
            // Ads that wait after a failure are tried again later; otherwise the loop is done.
            bool waiting = false;
            // The same conditions as ChooseAdToDownload without the backoff test, so a match means
            // that only a backoff is holding the ad back. The two must stay in step: a looser test
            // here would keep the loop alive with nothing to fetch.
            for (const TesselAdData& record : tesselAdDataList)
                if (IsEligible(record) && !record.hasVideoFile && record.probability > 0) waiting = true;
            if (!waiting) break;
            downloadHandlerRemainingTimeForLoop = DOWNLOAD_ADS_INTERVAL;
            continue;
        }
        // A copy, because the record may be gone by the time the request ends.
        const std::string adId = tesselAdDataList[*next].adId;
        // The id is appended directly, so downloadPath has to bring its own separator at the end.
        const std::string url = downloadPath + engine::net::UrlEncode(adId);
        // The download path may come from the server or the saved file, so the full address is
        // checked just before use. All ads share that path, hence the loop ends rather than trying
        // the next one.
        if (!config.IsAllowedUrl(url)) {
            engine::Log::Error("Not downloading from \"" + TesselAnalytics::Part(downloadPath) + "\": https only", LOG_CONTEXT);
            break;
        }
        engine::net::HttpRequest request;
        request.url = url;
        request.timeoutSeconds = config.downloadTimeout;
        request.maxBodyBytes = config.maxVideoBytes;
        request.downloadTo = GetCachePath(adId);
        const engine::net::HttpRequestHandle call = client.Send(std::move(request));
        co_await engine::WaitUntil{[pending = &call] { return pending->IsDone(); }};
        const engine::net::HttpResponse& response = call.GetResponse();
        // The list may have been replaced while the video came: find the ad again by its id.
        TesselAdData* record = nullptr;
        for (TesselAdData& candidate : tesselAdDataList)
            if (candidate.adId == adId) record = &candidate;
        if (response.IsCompleted() && response.status == 200 && response.fileWritten) {
            // If the ad left the list meanwhile, its file stays in the cache and there is no
            // record to update.
            if (record) {
                RefreshLocalState(*record);
                Save();
            }
            downloadHandlerRemainingTimeForLoop = -1.0f;
            continue;
        }
        if (!response.IsCompleted()) {
            engine::Log::Warning("Download of " + adId + " failed (" + engine::net::ToString(response.result) + "): " +
                                     response.error,
                                 LOG_CONTEXT);
        } else {
            ReportRequestError("DownloadAds", response.status, response.body,
                               response.status == 200 ? "empty body" : response.error);
        }
        NoteDownloadFailure(adId);
        // The loop pauses for 7 s and may then take a different ad, while the one that failed sits
        // out its own, possibly longer, backoff.
        downloadHandlerRemainingTimeForLoop = DOWNLOAD_ADS_INTERVAL;
    }
    // Tells ShowRoutine that no further video will come from this loop, and lets StartDownloadLoop
    // start a new one.
    isDownloadHandlerActive = false;
}

// --- showing ------------------------------------------------------------------------------------

bool TesselAdManager::IsCrossPromotionScene(int count) {
    if (App::GetTargetStore() != Store::GOOGLE_PLAY || !App::AreBannerAdsEnabled()) return true;
    const int increment = App::GetCrossPromotionLevelIncrement();
    return increment > 0 && count % increment == 0;
}

std::optional<size_t> TesselAdManager::ChooseAdToShow() const {
    std::vector<int> weights;
    int total = 0;
    for (const TesselAdData& record : tesselAdDataList) {
        // Ads that cannot be shown get weight 0 instead of being left out, so positions in weights
        // match positions in tesselAdDataList.
        const int weight = IsEligible(record) && record.hasVideoFile ? std::max(0, record.probability) : 0;
        weights.push_back(weight);
        total += weight;
    }
    if (total <= 0) return std::nullopt;
    const int draw = KRandom::Range(0, total);
    int sum = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // Walks the running sum until it passes the draw. Weights 10, 0, 30 total 40: a draw of 9
        // picks index 0, a draw of 10 picks index 2. A weight of 0 adds nothing to the sum and so
        // is never picked.
        sum += weights[i];
        if (sum > draw) return i;
    }
    return std::nullopt;
}

// Remembers the panel in a handle and searches the canvas again once the handle is empty. Null is
// a normal result while no panel can be found; ShowRoutine keeps asking each frame.
TesselAd* TesselAdManager::FindPanel() {
    if (TesselAd* panel = ad.Get()) return panel;
    engine::SceneObject* canvas = GetWorld().Find(CANVAS_OBJECT_PATH);
    TesselAd* found = canvas ? canvas->GetComponentInChildren<TesselAd>(true) : nullptr;
    if (found) ad = engine::Handle<TesselAd>(found);
    return found;
}

// Counts up before the routine reads initCount, so the first scene start is 1. Stopping both
// routines keeps a show begun for an earlier scene start from opening the panel in this one.
void TesselAdManager::OnInit() {
    ++initCount;
    StopRoutine(showRoutine);
    StopRoutine(adRoutine);
    showRoutine = StartRoutine(ShowRoutine());
}

engine::Routine TesselAdManager::ShowRoutine() {
    while (!FindPanel()) co_await engine::NextFrame{};
    // Hidden before the rules are checked, so a panel left open does not stay up when this scene
    // start does not qualify.
    FindPanel()->GetSceneObject().SetActive(false);
    if (!App::IsCrossPromotionEnabled() || !IsCrossPromotionScene(initCount)) co_return;
    timePassedFromInit = 0.0f;
    std::optional<size_t> chosen = ChooseAdToShow();
    while (!chosen) {
        // With no request and no download running, no new video can be on its way, so waiting
        // longer is pointless.
        if (!isDownloadHandlerActive && !isConfigRequestRunning) co_return;
        co_await engine::WaitRealSeconds{CHECK_ADS_EXIST_INTERVAL};
        // Adds the nominal 0.2 s per look. ShowAdRoutine counts this time towards AD_DELAY.
        timePassedFromInit += CHECK_ADS_EXIST_INTERVAL;
        chosen = ChooseAdToShow();
    }
    while (AdManager::instance && !AdManager::instance->IsLessAggressiveAdsDelayOver()) co_await engine::NextFrame{};
    StopRoutine(adRoutine);
    adRoutine = StartRoutine(ShowAdRoutine(*chosen));
}

// Prepares the video while the panel is still hidden, waits for the road map to close and for the
// scene delay to pass, then counts the show and activates the panel.
engine::Routine TesselAdManager::ShowAdRoutine(size_t index) {
    TesselAd* panel = FindPanel();
    if (!panel || index >= tesselAdDataList.size()) co_return;
    // A copy, since the list may be replaced during the waits below; the show is later counted by
    // ad id.
    const TesselAdData shown = tesselAdDataList[index];
    std::string error;
    if (!panel->Prepare(shown, GetVideoPath(shown.adId), error)) {
        // A file that does not play is not shown again this run; a download may replace it.
        engine::Log::Error("Not showing " + TesselAnalytics::Part(shown.adId) + ": " + error, LOG_CONTEXT);
        Analytics::OnError("ShowAd\n" + TesselAnalytics::Part(shown.adId) + "\n" + error);
        // The index is still good here, as nothing has suspended since it was checked. Clearing
        // the flag takes the ad out of ChooseAdToShow and makes it a candidate for download again.
        tesselAdDataList[index].hasVideoFile = false;
        co_return;
    }
    TesselAnalytics::OnReady(shown);
    co_await engine::NextFrame{};
    while (MessageManager::instance && MessageManager::instance->AskBoolIfAnswered(IS_ROAD_MAP_VISIBLE_QUERY, false))
        co_await engine::NextFrame{};
    // Only the rest of AD_DELAY is waited. After one 0.2 s look for a video about 0.05 s remains;
    // after two looks the delay is already over.
    while (timePassedFromInit < AD_DELAY) {
        timePassedFromInit += GetWorld().GetTime().unscaledDeltaTime;
        co_await engine::NextFrame{};
    }
    for (TesselAdData& record : tesselAdDataList) {
        if (record.adId != shown.adId) continue;
        // The limit is the largest 32-bit int, so this test also keeps the increment from
        // overflowing.
        if (record.showCount < MAX_AD_SHOW_COUNT) ++record.showCount;
    }
    Save();
    // Looked up again because the panel may have been destroyed during the waits.
    if ((panel = FindPanel())) panel->GetSceneObject().SetActive(true);
}

// Ends a show in progress or still being prepared when play begins. If the handle is empty there
// is no known panel to hide, so no search is made.
void TesselAdManager::OnStart() {
    StopRoutine(showRoutine);
    StopRoutine(adRoutine);
    if (TesselAd* panel = ad.Get()) panel->GetSceneObject().SetActive(false);
}

void TesselAdManager::OnClick(const TesselAdData& clicked) {
    for (TesselAdData& record : tesselAdDataList)
        if (record.adId == clicked.adId) record.clicked = true;
    // Saved before the store page opens, because the system may end the game while it is in the
    // background.
    Save();
    TesselAnalytics::OnClick(clicked);
    if (TesselAd* panel = ad.Get()) panel->GetSceneObject().SetActive(false);
    // Checked again here: the suffix reaches a store link, which never passes through a shell.
    if (tessel::IsPackageName(clicked.gameStoreSuffix)) OS::OpenStorePage(clicked.gameStoreSuffix);
    else engine::Log::Error("Not opening a store page for a suffix that is not a package name", LOG_CONTEXT);
}

// Changes only the opacity and the taps, not whether the panel is active. The show routines run on
// regardless, and a panel that is inactive stays unseen until ShowAdRoutine activates it.
void TesselAdManager::ShowAd() {
    if (!isEnabled) return;
    if (TesselAd* panel = FindPanel())
        if (auto* group = panel->GetComponent<engine::CanvasGroup>()) {
            group->alpha = 1.0f;
            group->blocksRaycasts = true;
        }
}

void TesselAdManager::HideAd() {
    if (!isEnabled) return;
    if (TesselAd* panel = FindPanel())
        if (auto* group = panel->GetComponent<engine::CanvasGroup>()) {
            group->alpha = 0.0f;
            group->blocksRaycasts = false;  // a transparent panel takes no taps
        }
}

}  // namespace blockfall
