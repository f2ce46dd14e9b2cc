#pragma once
// The cross-promotion panel in the game canvas: the promoted game's video on "VideoParent/Video"
// and its name on "Name". The manager prepares it with an ad and activates it; a tap opens the
// game's store page once.
#include <filesystem>
#include <optional>

#include "engine/scene/Component.h"
#include "src/services/crosspromo/TesselAdData.h"

namespace engine {
class Text;
class RawImage;
}  // namespace engine

namespace blockfall {

class TesselAd : public engine::Component {
public:
    static constexpr float IMPRESSION_DELAY = 1.0f;  // seconds of real time on screen
    static constexpr const char* VIDEO_PATH = "VideoParent/Video";
    static constexpr const char* NAME_PATH = "Name";
    static constexpr int VIDEO_WIDTH = 320;   // pixels of the picture before the first frame
    static constexpr int VIDEO_HEIGHT = 180;

    std::optional<TesselAdData> tesselAdData;  // the ad on the panel; forgotten after a tap
    bool impressionComplete = false;

    // Remembers the ad, stops the video, points it at `video` and clears its picture to white.
    void Prepare(const TesselAdData& ad, const std::filesystem::path& video);
    // The tap: reports the impression if not yet done, then hands the ad to the manager.
    void OnClick();

    engine::RawImage* GetVideo() const;
    engine::Text* GetNameLabel() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::filesystem::path videoSource;
    engine::Routine ReportImpressionLater();
};

}  // namespace blockfall
