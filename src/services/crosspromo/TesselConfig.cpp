/*
 * Builds the cross-promotion's settings from JSON and decides which addresses may be used. Load
 * and Parse turn a configuration file into a complete TesselConfig, while ParseResponse turns a
 * server's answer into optional changes and leaves applying them to the caller. Both refuse the
 * whole document, with a reason in `error`, when it is malformed or a field has the wrong type. An
 * ad that fails its checks without being fatal is only left out.
 */
#include "src/services/crosspromo/TesselConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"
#include "engine/net/HttpClient.h"
#include "src/services/crosspromo/TesselAnalytics.h"

namespace blockfall {
namespace {

constexpr const char* LOG_CONTEXT = "TesselConfig";
constexpr uint64_t MAX_VIDEO_BYTES = uint64_t{1} << 30;
constexpr float MIN_TIMEOUT = 0.1f;   // seconds
constexpr float MAX_TIMEOUT = 3600.0f;  // seconds

// A missing key is a success that leaves `field` as it was, which is how the struct's defaults
// survive a partial file. A key that is present must convert: null for a string or 1 for a bool
// throws inside get and is reported as the wrong type.
template <class T>
bool Read(const nlohmann::json& root, const char* key, T& field, std::string& error) {
    const auto found = root.find(key);
    if (found == root.end()) return true;
    try {
        field = found->get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        error = std::string("field \"") + key + "\" has the wrong type";
        return false;
    }
}

}  // namespace

const std::string& TesselConfig::GetServer(Store store) const {
    return store == Store::CAFE_BAZAAR || store == Store::MYKET ? iranServer : server;
}

bool TesselConfig::IsAllowedUrl(const std::string& url) const {
    if (engine::net::IsHttpsUrl(url)) return true;
    return allowLoopbackHttp && engine::net::IsHttpUrl(url) && engine::net::IsLoopbackUrl(url);
}

std::optional<TesselConfig> TesselConfig::Parse(const std::string& text, std::string& error) {
    // With exceptions turned off, bad text comes back as a discarded value, so one test covers
    // both broken JSON and a root that is not an object.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    TesselConfig config;
    // The chain stops at the first bad field, so `error` names that field and the half-filled
    // config is dropped.
    if (!Read(root, "enable", config.enable, error) || !Read(root, "online", config.online, error) ||
        !Read(root, "server", config.server, error) || !Read(root, "iranServer", config.iranServer, error) ||
        !Read(root, "defaultStorePath", config.defaultStorePath, error) ||
        !Read(root, "defaultDownloadPath", config.defaultDownloadPath, error) ||
        !Read(root, "allowLoopbackHttp", config.allowLoopbackHttp, error))
        return std::nullopt;
    // ReadInRange reports through an exception rather than a return value; it is turned into the
    // same `error` and nullopt as the fields above. The video limit may run from 1 byte to 2^30 =
    // 1073741824 bytes.
    try {
        engine::ConfigFile::ReadInRange(root, "maxVideoBytes", config.maxVideoBytes, uint64_t{1}, MAX_VIDEO_BYTES);
        engine::ConfigFile::ReadInRange(root, "requestTimeout", config.requestTimeout, MIN_TIMEOUT, MAX_TIMEOUT);
        engine::ConfigFile::ReadInRange(root, "downloadTimeout", config.downloadTimeout, MIN_TIMEOUT, MAX_TIMEOUT);
    } catch (const engine::ConfigFile::FieldError& e) {
        error = "field \"" + e.field + "\": " + e.reason;
        return std::nullopt;
    }
    if (const auto ads = root.find("defaultAdData"); ads != root.end()) {
        if (!ads->is_array()) {
            error = "field \"defaultAdData\" is not an array";
            return std::nullopt;
        }
        // `fatal` separates the two failures: an ordinary bad entry costs only itself, a fatal one
        // refuses the configuration.
        for (const nlohmann::json& entry : *ads) {
            std::string why;
            bool fatal = false;
            if (std::optional<TesselAdData> ad = tessel::ReadAdEntry(entry, why, fatal)) {
                config.defaultAdData.push_back(std::move(*ad));
            } else if (fatal) {
                error = "defaultAdData: " + why;
                return std::nullopt;
            } else {
                engine::Log::Error("Skipping a default ad: " + why, LOG_CONTEXT);
            }
        }
    }
    // Comes after the file's fields so that it wins over them. `enable` is left alone: a file that
    // turns the cross-promotion off still does so.
    if (!serverOverride.empty()) {
        // A server named on the command line is asked even when the shipped configuration is offline.
        config.server = config.iranServer = serverOverride;
        config.online = true;
        config.allowLoopbackHttp = true;
    }
    return config;
}

std::optional<TesselConfig> TesselConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<std::string> text = engine::ReadFile(file);
    if (!text) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::optional<TesselConfig> config = Parse(*text, error);
    if (!config) error = file.string() + ": " + error;
    return config;
}

// Changes nothing in this config; it is consulted only for allowLoopbackHttp, through
// IsAllowedUrl.
std::optional<TesselConfigResponse> TesselConfig::ParseResponse(const std::string& body, std::string& error) const {
    const nlohmann::json root = nlohmann::json::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        // Quotes at most the first 80 bytes of the body, so a long error page stays short in the
        // message.
        error = "the answer is not a JSON object: " + TesselAnalytics::Part(body.substr(0, 80));
        return std::nullopt;
    }
    TesselConfigResponse response;
    if (const auto str = root.find("str"); str != root.end()) {
        if (!str->is_string()) {
            error = "\"str\" is not a string";
            return std::nullopt;
        }
        response.storePath = str->get<std::string>();
    }
    if (const auto dl = root.find("dl"); dl != root.end()) {
        if (!dl->is_string()) {
            error = "\"dl\" is not a string";
            return std::nullopt;
        }
        // A download base that is not allowed does not refuse the answer: downloadPath stays
        // unset, a note records it, and the rest is still read.
        if (IsAllowedUrl(dl->get<std::string>()))
            response.downloadPath = dl->get<std::string>();
        else
            response.notes.push_back("Refusing the download base \"" + TesselAnalytics::Part(dl->get<std::string>()) +
                                     "\": videos come over https only");
    }
    if (const auto ads = root.find("ads"); ads != root.end()) {
        if (!ads->is_array()) {
            error = "\"ads\" is not an array";
            return std::nullopt;
        }
        // Makes the list present even when it has no entries, so "ads": [] (an empty list) can be
        // told from an answer without "ads" (nullopt, keep the present ads).
        response.ads.emplace();
        for (const nlohmann::json& entry : *ads) {
            std::string why;
            bool fatal = false;
            std::optional<TesselAdData> record = tessel::ReadAdEntry(entry, why, fatal);
            // Tested before `record`, because a fatal entry throws away all that was gathered so
            // far, notes included.
            if (fatal) {
                error = why;
                return std::nullopt;
            }
            if (record)
                response.ads->push_back(std::move(*record));
            else
                response.notes.push_back("Skipping an ad of the configuration: " + why);
        }
    }
    return response;
}

}  // namespace blockfall
