#pragma once
// "TesselAd": the cross-promotion panel under the game canvas, inactive until an ad is shown.
namespace engine {
class SceneObject;
}

namespace blockfall {

class TesselAd;

TesselAd& BuildTesselAd(engine::SceneObject& canvas);

}  // namespace blockfall
