/*
 * Makes one configuration readable from anywhere without passing an object around. Awake copies
 * the component's own config into the static currentConfig, and the accessors read that copy.
 * Until Awake has run they answer from AppConfig's defaults, so code that depends on the loaded
 * values must run after it.
 */
#pragma once
// Publishes the build's configuration; every module reads it through these static accessors.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "src/core/AppConfig.h"

namespace blockfall {

class App : public engine::Component {
public:
    static constexpr const char* DEFAULT_LANGUAGE = "English";
    using Store = blockfall::Store;

    // Being inline, this is one object shared by all source files that include the header.
    // Accessors that return references point into it.
    static inline AppConfig currentConfig{};

    explicit App(AppConfig config) : config(std::move(config)) {}

    static Store GetTargetStore() { return currentConfig.targetStore; }
    static const std::string& GetIOSAppId() { return currentConfig.iOSAppId; }
    static bool AreAdsEnabled() { return currentConfig.ads; }
    // Banners need both flags: with ads off, bannerAds has no effect.
    static bool AreBannerAdsEnabled() { return currentConfig.ads && currentConfig.bannerAds; }
    static bool IsCrossPromotionEnabled() { return currentConfig.crossPromotion; }
    static int GetCrossPromotionLevelIncrement() { return currentConfig.crossPromotionLevelIncrement; }
    static bool RequireInternetConnection() {
        // With an undefined store no connection is required, whatever the config says.
        return currentConfig.targetStore != Store::UNDEFINED && currentConfig.requireInternetConnection;
    }
    static engine::Color GetTransitionColor() { return currentConfig.transitionColor; }
    static engine::Color GetSignatureColor() { return currentConfig.signatureColor; }
    static const std::optional<engine::AnimationCurve>& GetUiElasticEase() { return currentConfig.elasticEase; }
    static const std::string& GetInstagramId() { return currentConfig.instagramId; }
    static const std::vector<std::string>& GetAdditionalShaderVariantCollections() {
        return currentConfig.additionalShaderVariantCollections;
    }
    static bool IsRecordMode() { return false; }  // recording is not supported; the field is kept for old configs
    static bool IsDebugDrawEnabled() { return currentConfig.debugDraw; }
    static std::string GetDefaultLanguage() { return DEFAULT_LANGUAGE; }
    static const PlayAreaConfig& GetPlayArea() { return currentConfig.playArea; }

    AppConfig config;

protected:
    // A copy, so later edits to config don't reach the accessors.
    void Awake() override { currentConfig = config; }
};

}  // namespace blockfall
