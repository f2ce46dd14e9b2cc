#include "src/services/crosspromo/TesselAd.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/Texture.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "src/services/crosspromo/TesselAnalytics.h"

namespace blockfall {

engine::RawImage* TesselAd::GetVideo() const {
    engine::SceneObject* video = GetSceneObject().Find(VIDEO_PATH);
    return video ? video->GetComponent<engine::RawImage>() : nullptr;
}

engine::Text* TesselAd::GetNameLabel() const {
    engine::SceneObject* label = GetSceneObject().Find(NAME_PATH);
    return label ? label->GetComponent<engine::Text>() : nullptr;
}

void TesselAd::Awake() {
    if (auto* button = GetComponent<engine::Button>()) {
        engine::Handle<TesselAd> self(this);
        button->onClick.Add([self] {
            if (TesselAd* panel = self.Get()) panel->OnClick();
        });
    }
}

void TesselAd::Prepare(const TesselAdData& adData, const std::filesystem::path& video) {
    tesselAdData = adData;
    videoSource = video;
    if (engine::RawImage* image = GetVideo()) {
        if (!image->texture) image->texture = std::make_shared<engine::Texture>(VIDEO_WIDTH, VIDEO_HEIGHT, "TesselVideo");
        auto& pixels = image->texture->EditPixels();
        std::fill(pixels.begin(), pixels.end(), uint8_t{255});  // opaque white until the first frame
    }
}

void TesselAd::OnEnable() {
    impressionComplete = false;
    if (!tesselAdData) return;
    if (engine::Text* label = GetNameLabel()) label->text = tesselAdData->gameName;
    StartRoutine(ReportImpressionLater());
}

void TesselAd::OnDisable() {}

engine::Routine TesselAd::ReportImpressionLater() {
    co_await engine::WaitRealSeconds{IMPRESSION_DELAY};
    if (tesselAdData && !impressionComplete) {
        impressionComplete = true;
        TesselAnalytics::OnImpression(*tesselAdData);
    }
}

void TesselAd::OnClick() {
    if (!tesselAdData) return;
    const TesselAdData clicked = *tesselAdData;
    tesselAdData.reset();  // a second tap does nothing
    if (!impressionComplete) {
        impressionComplete = true;
        TesselAnalytics::OnImpression(clicked);
    }
    if (TesselAdManager::instance) TesselAdManager::instance->OnClick(clicked);
}

}  // namespace blockfall
