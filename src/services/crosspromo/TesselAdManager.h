#pragma once
// The in-house video ads for the maker's other games. Which games, their weights and where their
// videos come from is asked of a configuration server once per launch (with an ETag, so an
// unchanged list costs a 304); videos are downloaded one at a time into the cache folder; the
// state of every ad lives in tessel.bin. On the game-scene starts chosen by the store's rule the
// panel (TesselAd) shows a weighted choice of the ads whose video is present, until the level starts.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "src/core/AppConfig.h"
#include "src/services/crosspromo/TesselAdData.h"
#include "src/services/crosspromo/TesselConfig.h"

namespace blockfall {

class GameSave;
class TesselAd;

class TesselAdManager : public engine::Component {
public:
    using TesselAdData = blockfall::TesselAdData;

    static constexpr int MAX_AD_SHOW_COUNT = 2147483647;
    static constexpr float AD_DELAY = 0.25f;                 // seconds from the scene start to the panel
    static constexpr float REFRESH_DATA_INTERVAL = 5.0f;     // seconds of game time between configuration tries
    static constexpr float DOWNLOAD_ADS_INTERVAL = 7.0f;     // seconds after a failed download
    static constexpr float MAX_DOWNLOAD_BACKOFF = 300.0f;    // seconds: the longest one ad waits after failures
    static constexpr float CHECK_ADS_EXIST_INTERVAL = 0.2f;  // seconds of real time between looks for a video
    static constexpr int SAVE_FILE_VERSION = 2;
    static constexpr const char* SAVE_FILE_NAME = "tessel.bin";
    static constexpr const char* LOADING_STEP = "TesselAdManager";
    static constexpr const char* CACHE_FOLDER = "Tessel";  // under the persistent folder and StreamingAssets
    static constexpr uint64_t MAX_CONFIG_BYTES = 1024 * 1024;
    static constexpr const char* IS_ROAD_MAP_VISIBLE_QUERY = "IsRoadMapVisible";

    // tessel.bin after its version, in file order.
    struct SaveData {
        std::string storePath;
        std::string downloadPath;
        std::string eTag;
        bool hasReceivedConfigFromServer = false;
        int count = 0;                  // as stored
        std::vector<TesselAdData> ads;  // the records the data held
        bool present = false;           // false for no file, an unreadable one or version 1 or lower

        // Reads as many records as the count says and the data holds (a damaged count stops at the data's end).
        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline TesselAdManager* instance = nullptr;

    TesselAdManager() = default;
    explicit TesselAdManager(TesselConfig config) : config(std::move(config)), configGiven(true) {}
    ~TesselAdManager() override;

    // The loading step: listens to the scene flow, loads tessel.bin, and when online starts the
    // configuration request and the download loop.
    void Init();
    void Load();
    void Save() const;

    // Make the panel opaque or transparent (the skins and roulette menus, the idle island).
    void ShowAd();
    void HideAd();
    // The tap on the panel's ad: never shown again, and its store page opens.
    void OnClick(const TesselAdData& ad);

    // The ad a new show would take (weighted draw over the showable ads); nullopt when none is.
    std::optional<size_t> ChooseAdToShow() const;
    // The ad to download next; nullopt when none is waiting (or all that are wait after failures).
    std::optional<size_t> ChooseAdToDownload() const;
    // Applies a 200 answer's body; false (logged, nothing changed) for a body to refuse.
    bool ApplyConfigResponse(const std::string& body, const std::optional<std::string>& eTagHeader);
    // "/configs?app=…&ver=…&plt=…" on the target store's server.
    std::string BuildConfigUrl() const;
    static const char* GetPlatformName(Store store);
    // The packaged video of an ad if there is one, else its place in the cache.
    std::filesystem::path GetVideoPath(const std::string& adId) const;
    std::filesystem::path GetCachePath(const std::string& adId) const;
    static std::filesystem::path GetCacheFolder();
    // Whether the scene start `count` (1-based) may show the panel.
    static bool IsCrossPromotionScene(int count);

    TesselConfig config;
    bool isEnabled = false;
    bool isOnline = false;
    std::vector<TesselAdData> tesselAdDataList;
    std::string storePath;
    std::string downloadPath;
    std::string eTag;
    bool hasReceivedConfigFromServer = false;
    engine::Handle<TesselAd> ad;
    float downloadHandlerRemainingTimeForLoop = -1.0f;
    bool isDownloadHandlerActive = false;
    bool isConfigRequestRunning = false;
    engine::RoutineHandle showRoutine;
    engine::RoutineHandle adRoutine;
    float timePassedFromInit = 0.0f;
    int initCount = 0;
    // Per ad id: when (on the download loop's clock) it may be tried again, and its failures.
    struct DownloadBackoff {
        float retryAt = 0.0f;
        int failures = 0;
    };
    std::vector<std::pair<std::string, DownloadBackoff>> downloadBackoff;
    float downloadClock = 0.0f;  // unscaled seconds the download loop has run

protected:
    void Awake() override;
    void Start() override;

private:
    void OnInit();
    void OnStart();
    void ApplyFirstTimeState();
    void RefreshLocalState(TesselAdData& ad) const;
    bool IsEligible(const TesselAdData& ad) const;  // not clicked, not worn out, not installed, not this game
    void StartDownloadLoop();
    const DownloadBackoff* FindBackoff(const std::string& adId) const;
    void NoteDownloadFailure(const std::string& adId);
    engine::Routine FetchConfig();
    engine::Routine DownloadLoop();
    engine::Routine ShowRoutine();
    engine::Routine ShowAdRoutine(size_t index);
    TesselAd* FindPanel();
    void ReportRequestError(const char* what, long status, const std::string& body, const std::string& error) const;

    bool configGiven = false;
};

}  // namespace blockfall
