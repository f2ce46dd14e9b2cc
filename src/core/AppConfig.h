#pragma once
// The build's application configuration, read from assets/config/AppConfig.json.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/AnimationCurve.h"

namespace blockfall {

enum class Store { UNDEFINED = 0, APP_STORE = 1, GOOGLE_PLAY = 2, CAFE_BAZAAR = 3, MYKET = 4 };

struct AppConfig {
    Store targetStore = Store::UNDEFINED;
    std::string iOSAppId;
    bool ads = true;
    bool bannerAds = true;
    bool crossPromotion = true;
    int crossPromotionLevelIncrement = 2;
    bool requireInternetConnection = true;
    // Addresses the connectivity check probes while a connection is required; one answering is enough.
    std::vector<std::string> connectivityProbeUrls = {"https://www.wikipedia.org/", "https://www.iana.org/",
                                                      "https://example.com/"};
    engine::Color transitionColor{0.0f, 0.0f, 0.0f, 0.0f};
    engine::Color signatureColor{0.0f, 0.0f, 1.0f, 1.0f};
    std::optional<engine::AnimationCurve> elasticEase;
    std::string instagramId = "korvane_games";
    std::vector<std::string> additionalShaderVariantCollections;
    bool recordMode = false;
    bool debugDraw = true;
    // Widest shape of the play area (width / height); a wider window shows it pillar-boxed. 0: any.
    float maxPlayAreaAspect = 9.0f / 16.0f;

    // Reads a configuration file; a missing file, bad JSON or a field of the wrong type is an
    // error naming the file and the field, returned in `error`.
    static std::optional<AppConfig> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace blockfall
