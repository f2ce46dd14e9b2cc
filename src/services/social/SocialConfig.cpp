/*
 * Overlays the string fields of a JSON object on the built-in defaults, all or nothing: one bad
 * field rejects the whole file, and replacing `current` is left to the caller.
 */
#include "src/services/social/SocialConfig.h"

#include <nlohmann/json.hpp>

#include "engine/files/ConfigFile.h"

namespace blockfall {

SocialConfig SocialConfig::current{};

std::optional<SocialConfig> SocialConfig::Load(const std::filesystem::path& file, std::string& error) {
    using nlohmann::json;
    const std::optional<nlohmann::json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const nlohmann::json& root = *loaded;
    SocialConfig config;
    // The pairs share one type, a key with a pointer into `config`, so one loop applies the same
    // check to them and a new field needs one more pair.
    for (auto [field, target] : {std::pair{"applicationId", &config.applicationId},
                                 std::pair{"productName", &config.productName},
                                 std::pair{"googlePlayWebHost", &config.googlePlayWebHost},
                                 std::pair{"appStoreWebHost", &config.appStoreWebHost},
                                 std::pair{"cafeBazaarWebHost", &config.cafeBazaarWebHost},
                                 std::pair{"myketWebHost", &config.myketWebHost},
                                 std::pair{"socialNetworkWebHost", &config.socialNetworkWebHost}}) {
        // Must come before root[field], since indexing a const json object with a missing key is
        // undefined behaviour.
        if (!root.contains(field)) continue;
        if (!root[field].is_string() || root[field].get<std::string>().empty()) {
            error = file.string() + ": field \"" + field + "\": must be a non-empty string";
            return std::nullopt;
        }
        *target = root[field];
    }
    return config;
}

}  // namespace blockfall
