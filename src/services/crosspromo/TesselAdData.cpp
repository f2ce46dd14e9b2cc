/*
 * Checks and converts the text and JSON values that make up an ad. ReadAdEntry takes an entry
 * through the checks in a fixed order: object, string types, weight, ad id, package names. It
 * returns an ad only when every field it reads passes, and otherwise gives the reason. The weight
 * is judged before the ad id, so a bad one sets fatal even in an entry that has no id.
 */
#include "src/services/crosspromo/TesselAdData.h"

#include <charconv>

namespace blockfall::tessel {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Gives a pointer into the entry, so it must not outlive it. Null means either a missing field,
// with why untouched, or a wrong type, which only the flag tells apart.
const std::string* StringField(const nlohmann::json& entry, const char* key, std::string& why, bool& wrongType) {
    const auto found = entry.find(key);
    if (found == entry.end()) return nullptr;
    if (!found->is_string()) {
        why = std::string("\"") + key + "\" is not a string";
        wrongType = true;
        return nullptr;
    }
    return found->get_ptr<const std::string*>();
}

// A value quoted for a log line; invalid UTF-8 is replaced rather than thrown on.
std::string Quote(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool IsPlainAdId(std::string_view adId) {
    // The leading-dot test alone refuses "." and ".."; dots further in, as in "a..b", pass.
    if (adId.empty() || adId.size() > MAX_AD_ID_LENGTH || adId.front() == '.') return false;
    for (const char c : adId)
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

bool IsPackageName(std::string_view name) {
    // The letter rule holds for the first part only, so "com.2048" passes.
    if (name.empty() || name.size() > MAX_PACKAGE_NAME_LENGTH || !IsAsciiLetter(name.front())) return false;
    // True while the current part has no character yet: "com..x" fails at its second dot, and
    // "com." fails at the end.
    bool partStart = true;
    for (const char c : name) {
        if (c == '.') {
            if (partStart) return false;  // an empty part
            partStart = true;
            continue;
        }
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return false;
        partStart = false;
    }
    return !partStart;
}

bool IsValidETag(std::string_view eTag) {
    if (eTag.size() > MAX_ETAG_LENGTH) return false;
    // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 0x7e). An empty
    // tag passes.
    for (const char c : eTag)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

std::string CleanGameName(std::string_view name) {
    std::string clean;
    // Without the cast, the bytes of non-ASCII characters could be negative and would be dropped
    // as control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
    if (clean.size() <= MAX_GAME_NAME_LENGTH) return clean;
    // This indexes the first byte to drop. If a three-byte character fills bytes 63 to 65, byte 64
    // is a continuation byte, the cut steps back to 63, and the whole character goes.
    size_t cut = MAX_GAME_NAME_LENGTH;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
    return clean.substr(0, cut);
}

std::optional<int> ParseProbability(const nlohmann::json& value) {
    long long parsed = 0;
    // A number such as 5.0 is a float in JSON and is refused. An unsigned value too large for long
    // long turns negative here and fails the range check below.
    if (value.is_number_integer()) {
        parsed = value.get<long long>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // The whole text must be consumed: "7" gives 7, while "7x", " 7" and "+7" are refused.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (parsed < 0 || parsed > MAX_PROBABILITY) return std::nullopt;
    return static_cast<int>(parsed);
}

std::optional<TesselAdData> ReadAdEntry(const nlohmann::json& entry, std::string& why, bool& fatal) {
    fatal = false;
    if (!entry.is_object()) {
        why = "an ad entry is not an object";
        return std::nullopt;
    }
    TesselAdData ad;
    bool wrongType = false;
    const std::string* adId = StringField(entry, "adId", why, wrongType);
    const std::string* gameName = StringField(entry, "gName", why, wrongType);
    const std::string* gameId = StringField(entry, "gId", why, wrongType);
    const std::string* suffix = StringField(entry, "strSuff", why, wrongType);
    // A wrong type ends here before the weight is looked at, so such an entry is skipped and not
    // fatal.
    if (wrongType) return std::nullopt;
    // Without "prob" the ad keeps its default weight of 1.
    if (const auto prob = entry.find("prob"); prob != entry.end()) {
        const std::optional<int> weight = ParseProbability(*prob);
        if (!weight) {
            why = "\"prob\" " + prob->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + " is not a whole number from 0 to " + std::to_string(MAX_PROBABILITY);
            fatal = true;
            return std::nullopt;
        }
        ad.probability = *weight;
    }
    if (!adId) {
        why = "an ad entry has no \"adId\"";
        return std::nullopt;
    }
    if (!IsPlainAdId(*adId)) {
        why = "ad id " + Quote(*adId) + " is not a plain file name";
        return std::nullopt;
    }
    ad.adId = *adId;
    // A missing game id is accepted and stays empty, but one that is present and empty is refused;
    // the store suffix follows the same rule.
    if (gameId && !IsPackageName(*gameId)) {
        why = "game id " + Quote(*gameId) + " of ad " + ad.adId + " is not a package name";
        return std::nullopt;
    }
    if (suffix && !IsPackageName(*suffix)) {
        why = "store suffix " + Quote(*suffix) + " of ad " + ad.adId + " is not a package name";
        return std::nullopt;
    }
    if (gameName) ad.gameName = CleanGameName(*gameName);
    if (gameId) ad.gameId = *gameId;
    if (suffix) ad.gameStoreSuffix = *suffix;
    return ad;
}

}  // namespace blockfall::tessel
