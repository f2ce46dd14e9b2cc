#include "src/services/crosspromo/TesselAdLayout.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "src/services/crosspromo/TesselAd.h"
#include "src/ui/framework/UiKit.h"

namespace blockfall {
namespace {

constexpr engine::Vec2 PANEL_SIZE{360.0f, 260.0f};      // canvas units
// Under the score and between the start menu's side buttons: clear of the hole the player is
// about to touch, which sits low on the start screen.
constexpr engine::Vec2 PANEL_POSITION{0.0f, -335.0f};
constexpr engine::Vec2 VIDEO_SIZE{328.0f, 184.5f};      // 16:9 inside the panel's margin

}  // namespace

TesselAd& BuildTesselAd(engine::SceneObject& canvas) {
    UiKit::Box panel = UiKit::Panel(canvas, "TesselAd", UiKit::Layout::At(UiKit::Anchor::TOP, PANEL_POSITION, PANEL_SIZE));
    engine::SceneObject& object = panel.object;
    object.AddComponent<engine::CanvasGroup>();
    object.AddComponent<engine::Button>();
    engine::SceneObject& videoParent =
        UiKit::Node(object, "VideoParent", UiKit::Layout::At(UiKit::Anchor::TOP, {0.0f, -16.0f}, VIDEO_SIZE));
    engine::SceneObject& video = UiKit::Node(videoParent, "Video", UiKit::Layout::Stretch());
    video.AddComponent<engine::RawImage>();
    video.AddComponent<engine::VideoPlayer>();
    engine::Text& name = UiKit::Label(object, "Name", "", 30.0f, UiColors::TEXT_DARK, engine::TextAnchor::MIDDLE_CENTER,
                                      UiKit::Layout::BottomBand(52.0f, 4.0f));
    name.wrap = false;
    TesselAd& ad = *object.AddComponent<TesselAd>();
    object.SetActive(false);
    return ad;
}

}  // namespace blockfall
