#pragma once
// The cross-promotion panel in the game canvas: the promoted game's video on "VideoParent/Video"
// and its name on "Name". The manager prepares it with an ad and activates it; a tap opens the
// game's store page once.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "src/services/crosspromo/TesselAdData.h"

namespace engine {
class Text;
class RawImage;
class VideoPlayer;
}  // namespace engine

namespace blockfall {

class TesselAd : public engine::Component {
public:
    static constexpr float IMPRESSION_DELAY = 1.0f;  // seconds of real time on screen
    static constexpr const char* VIDEO_PATH = "VideoParent/Video";
    static constexpr const char* NAME_PATH = "Name";

    std::optional<TesselAdData> tesselAdData;  // the ad on the panel; forgotten after a tap
    bool impressionComplete = false;

    // Remembers the ad, stops the video, points it at `video` and clears its picture to white;
    // false with the reason in `error` (and no ad on the panel) when `video` does not play.
    bool Prepare(const TesselAdData& ad, const std::filesystem::path& video, std::string& error);
    // The tap: reports the impression if not yet done, then hands the ad to the manager.
    void OnClick();

    engine::RawImage* GetVideo() const;
    engine::VideoPlayer* GetVideoPlayer() const;
    engine::Text* GetNameLabel() const;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    engine::Routine ReportImpressionLater();
};

}  // namespace blockfall
