#pragma once
// One promoted game's ad, and the checks every value from outside (the server, the packaged
// configuration, a save file) passes before it names a file, a store page or an analytics id.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace blockfall {

struct TesselAdData {
    std::string gameName;         // shown on the panel
    std::string gameId;           // the promoted game's package name
    std::string gameStoreSuffix;  // appended to the store's details link
    std::string adId;             // the video's file name, also its path below the download base
    int probability = 1;          // selection weight
    bool clicked = false;         // tapped once: never shown again
    int showCount = 0;
    bool installed = false;     // not saved: asked of the platform at every load
    bool hasVideoFile = false;  // not saved: the video is packaged or cached

    friend bool operator==(const TesselAdData&, const TesselAdData&) = default;
};

namespace tessel {

constexpr size_t MAX_AD_ID_LENGTH = 100;
constexpr size_t MAX_PACKAGE_NAME_LENGTH = 255;
constexpr size_t MAX_GAME_NAME_LENGTH = 64;
constexpr size_t MAX_ETAG_LENGTH = 256;
constexpr int MAX_PROBABILITY = 1000000;

// A plain file name of letters, digits, '.', '_' and '-': not empty, not "." or "..", not hidden,
// no separators, so it can name a file in the cache or the package and a URL path segment as it is.
bool IsPlainAdId(std::string_view adId);
// A package name: dot-separated parts of letters, digits and '_', the first starting with a letter.
bool IsPackageName(std::string_view name);
// An ETag as a header can carry it back: printable ASCII only, not too long.
bool IsValidETag(std::string_view eTag);
// The game's name without control characters, cut to MAX_GAME_NAME_LENGTH bytes (at a character boundary).
std::string CleanGameName(std::string_view name);
// The weight "prob" in its text or number form; nullopt unless a whole integer in [0, MAX_PROBABILITY].
std::optional<int> ParseProbability(const nlohmann::json& value);

// Reads one ad entry as the server and the packaged configuration write it ("adId", "prob",
// "gName", "gId", "strSuff"). nullopt with `why` for an entry to skip; `fatal` is set when
// the whole document must be refused (an unparsable "prob").
std::optional<TesselAdData> ReadAdEntry(const nlohmann::json& entry, std::string& why, bool& fatal);

}  // namespace tessel
}  // namespace blockfall
