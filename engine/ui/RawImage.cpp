#include "engine/ui/RawImage.h"

namespace engine {

void RawImage::Populate(UiMeshBuilder& out, const Rect& rect, float /*pixelScale*/) {
    out.SetTexture(texture ? texture : Texture::Missing());
    out.Quad(rect, uvRect, color);
}

}  // namespace engine
