#pragma once
// Repeats a raw image's texture across its width in proportion to its aspect ratio: a wider image
// shows more repetitions, the vertical extent stays.
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class TiledTextureRawImage : public engine::Component {
public:
    static constexpr float REPEATS_PER_ASPECT = 0.5f;  // horizontal repeats per unit of width / height

    // Refits the tiling to the current rectangle; `padding` is ignored (kept for scene data).
    void SizeToParent(float padding = 0.0f);

protected:
    // Fits at once and again after the next layout: the result depends only on the rectangle and
    // the vertical extent, so fitting twice is harmless.
    void OnEnable() override;

private:
    engine::Routine FitAfterLayout();
};

}  // namespace blockfall
