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

// How a level is framed and walled in (the "playArea" object of AppConfig.json).
struct PlayAreaConfig {
    // Fractions of the screen's height at its top: the score and the round buttons beside it (the
    // camera frames no block of a level into it), and the counters and the level's title (no
    // scenery reaches into it).
    float hudTopBand = 0.28f;
    float countersBand = 0.12f;
    // World units between the opening at its centre's limit and a wall's inner face, and more at the
    // round wall, whose near arc hides the ground just behind it from the tilted camera.
    float wallMargin = 0.2f;
    float wallSightMargin = 0.5f;
    // A fail's jolt of the camera: world units at its start, dying away over seconds of real time.
    float failShakeAmplitude = 0.3f;
    float failShakeSeconds = 0.35f;
};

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
    PlayAreaConfig playArea;

    // Reads a configuration file; a missing file, bad JSON or a field of the wrong type is an
    // error naming the file and the field, returned in `error`.
    static std::optional<AppConfig> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace blockfall
