/*
 * Shows one promoted game's video and name, and reports its impression and its tap. Prepare must
 * succeed before the panel is enabled, because OnEnable starts nothing without a stored ad. After
 * that the impression is sent by a timer or by an earlier tap, whichever comes first, and
 * impressionComplete keeps it to one per enabling.
 */
#include "src/services/crosspromo/TesselAd.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "src/services/crosspromo/TesselAnalytics.h"

namespace blockfall {

// Null when the child object or its component is missing, so callers have to check.
engine::RawImage* TesselAd::GetVideo() const {
    engine::SceneObject* video = GetSceneObject().Find(VIDEO_PATH);
    return video ? video->GetComponent<engine::RawImage>() : nullptr;
}

engine::VideoPlayer* TesselAd::GetVideoPlayer() const {
    engine::SceneObject* video = GetSceneObject().Find(VIDEO_PATH);
    return video ? video->GetComponent<engine::VideoPlayer>() : nullptr;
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

bool TesselAd::Prepare(const TesselAdData& adData, const std::filesystem::path& video, std::string& error) {
    // The old ad is dropped first, so a failure below leaves nothing for a tap or an enabling to
    // use.
    tesselAdData.reset();
    engine::VideoPlayer* player = GetVideoPlayer();
    if (!player) {
        error = std::string("the panel has no video player at ") + VIDEO_PATH;
        return false;
    }
    if (!player->SetSource(video, error)) return false;
    player->Clear(255, 255, 255, 255);  // opaque white until the first picture
    // Stored only after the player has accepted the video.
    tesselAdData = adData;
    return true;
}

void TesselAd::OnEnable() {
    impressionComplete = false;
    if (!tesselAdData) return;
    if (engine::Text* label = GetNameLabel()) label->text = tesselAdData->gameName;
    if (engine::VideoPlayer* player = GetVideoPlayer()) player->Play();
    StartRoutine(ReportImpressionLater());
}

engine::Routine TesselAd::ReportImpressionLater() {
    co_await engine::WaitRealSeconds{IMPRESSION_DELAY};
    // The ad may have been tapped away during the wait.
    if (tesselAdData && !impressionComplete) {
        impressionComplete = true;
        TesselAnalytics::OnImpression(*tesselAdData);
    }
}

void TesselAd::OnClick() {
    if (!tesselAdData) return;
    // Copied before the reset, which destroys the stored ad that the calls below still need.
    const TesselAdData clicked = *tesselAdData;
    tesselAdData.reset();  // a second tap does nothing
    // A tap after 0.4 seconds sends the impression here; the routine waking at 1 second then finds
    // no ad and sends nothing.
    if (!impressionComplete) {
        impressionComplete = true;
        TesselAnalytics::OnImpression(clicked);
    }
    if (TesselAdManager::instance) TesselAdManager::instance->OnClick(clicked);
}

}  // namespace blockfall
