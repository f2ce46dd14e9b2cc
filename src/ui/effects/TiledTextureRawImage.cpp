/*
 * Sets the width of a RawImage's UV rectangle from the shape of its RectTransform, once on
 * enabling and once more a frame later, when layout may have changed the size.
 */
#include "src/ui/effects/TiledTextureRawImage.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "src/ui/effects/UiEffectMath.h"

namespace blockfall {

void TiledTextureRawImage::OnEnable() {
    SizeToParent();
    StartRoutine(FitAfterLayout());
}

engine::Routine TiledTextureRawImage::FitAfterLayout() {
    co_await engine::NextFrame{};
    SizeToParent();
}

void TiledTextureRawImage::SizeToParent(float /*padding*/) {
    engine::RawImage* image = GetComponent<engine::RawImage>();
    const engine::RectTransform* rect = GetComponent<engine::RectTransform>();
    if (!image || !rect) {
        engine::Log::Error("TiledTextureRawImage needs a RawImage and a RectTransform", GetName());
        return;
    }
    const engine::Vec2 size = rect->GetSize();
    const engine::Vec4 uv = image->GetUvRect();
    // A 400 x 100 rectangle with a vertical extent of 1 has aspect 4 and gets a UV width of 4 *
    // 0.5 * 1 = 2; the floor keeps a zero height out of the divisor.
    const float aspect = size.x / std::max(size.y, UiEffectMath::MIN_LENGTH);
    image->SetUvRect(engine::Vec4(uv.x, uv.y, aspect * REPEATS_PER_ASPECT * uv.w, uv.w));
}

}  // namespace blockfall
