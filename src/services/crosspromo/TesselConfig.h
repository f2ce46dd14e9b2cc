#pragma once
// The cross-promotion's configuration (assets/config/TesselConfig.json): whether it runs, whether
// it asks the server, the servers per store, the defaults and the ads that come with the game.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/core/AppConfig.h"
#include "src/services/crosspromo/TesselAdData.h"

namespace blockfall {

// What a configuration server's answer (a 200 body) asks to change; a field left out is kept.
struct TesselConfigResponse {
    std::optional<std::string> storePath;
    std::optional<std::string> downloadPath;
    std::optional<std::vector<TesselAdData>> ads;  // fresh records: no clicks, shows or local state yet
    std::vector<std::string> notes;  // what was skipped (an ad, a download base), for the log
};

struct TesselConfig {
    static constexpr const char* FILE_NAME = "TesselConfig.json";
    static constexpr uint64_t DEFAULT_MAX_VIDEO_BYTES = 8ull * 1024 * 1024;

    bool enable = true;
    bool online = true;
    std::string server;      // https base of "/configs" for every store but the two below
    std::string iranServer;  // the same for CafeBazaar and Myket
    std::string defaultStorePath;
    std::string defaultDownloadPath;
    std::vector<TesselAdData> defaultAdData;  // videos packaged as StreamingAssets/Tessel/<adId>
    uint64_t maxVideoBytes = DEFAULT_MAX_VIDEO_BYTES;
    float requestTimeout = 20.0f;  // seconds for the configuration request
    float downloadTimeout = 120.0f;  // seconds for one video
    // http is accepted only for loopback servers and download bases, and only when this is set
    // (the development server, tests).
    bool allowLoopbackHttp = false;

    // Set from the command line (--crosspromo-server): both servers point there and loopback http
    // is allowed. Applied by Load.
    static inline std::string serverOverride;

    // The server for a target store.
    const std::string& GetServer(Store store) const;
    // Whether a server or download base may be asked: https, or http on loopback when allowed.
    bool IsAllowedUrl(const std::string& url) const;

    // Reads the file over the defaults; nullopt with `error` for a file that is not valid JSON or
    // has a field of the wrong type. Default ads that fail their checks are skipped and logged.
    static std::optional<TesselConfig> Load(const std::filesystem::path& file, std::string& error);
    static std::optional<TesselConfig> Parse(const std::string& text, std::string& error);
    // Checks a configuration server's answer; nullopt with `error` for a body to refuse whole.
    std::optional<TesselConfigResponse> ParseResponse(const std::string& body, std::string& error) const;
};

}  // namespace blockfall
