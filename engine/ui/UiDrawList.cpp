/*
 * Turns elements' local geometry into screen vertices and appends them to the list in call order.
 * BeginElement sets the matrix, alpha and clip, SetTexture the image, and the shape calls then use
 * that state. Quads are cut into triangles, and each triangle asks Current for the batch to grow.
 */
#include "engine/ui/UiDrawList.h"

namespace engine {

void UiMeshBuilder::BeginElement(const Mat4& localToScreen, float elementAlpha, const Rect* elementClip) {
    matrix = localToScreen;
    alpha = elementAlpha;
    clipped = elementClip != nullptr;
    clip = elementClip ? *elementClip : Rect{};
    // Forces a new batch even when texture and clip match the last one, so elements stay separate
    // pieces.
    freshElement = true;
}

void UiMeshBuilder::SetTexture(const std::shared_ptr<Texture>& value) {
    texture = value;
}

void UiMeshBuilder::Model(const MeshRenderer& renderer, const Rect& screenBounds) {
    UiBatch& batch = list.batches.emplace_back();
    batch.model = &renderer;
    batch.modelBounds = screenBounds;
    batch.clipped = clipped;
    batch.clip = clip;
    batch.first = static_cast<uint32_t>(list.vertices.size());
    freshElement = true;
}

UiBatch& UiMeshBuilder::Current() {
    // A batch covers one unbroken run of vertices, so only the last one can grow, and a model's
    // batch never takes triangles.
    if (!list.batches.empty() && !freshElement && !list.batches.back().model) {
        UiBatch& last = list.batches.back();
        if (last.texture == texture && last.clipped == clipped && (!clipped || last.clip == clip)) return last;
    }
    UiBatch& batch = list.batches.emplace_back();
    batch.texture = texture;
    batch.clipped = clipped;
    batch.clip = clip;
    batch.first = static_cast<uint32_t>(list.vertices.size());
    freshElement = false;
    return batch;
}

void UiMeshBuilder::Triangle(Vec2 a, Vec2 b, Vec2 c, Vec2 uvA, Vec2 uvB, Vec2 uvC, Color color) {
    color.a *= alpha;
    // An invisible triangle returns before Current, so it opens no batch.
    if (color.a <= 0.0f) return;
    UiBatch& batch = Current();
    list.vertices.push_back({ToScreen(a), uvA, color});
    list.vertices.push_back({ToScreen(b), uvB, color});
    list.vertices.push_back({ToScreen(c), uvC, color});
    batch.count += 3;
}

void UiMeshBuilder::Quad(const Rect& p, const Rect& uv, Color color) {
    if (p.Width() == 0.0f || p.Height() == 0.0f) return;
    const Vec2 p01(p.min.x, p.max.y), p10(p.max.x, p.min.y);
    const Vec2 uv01(uv.min.x, uv.max.y), uv10(uv.max.x, uv.min.y);
    Triangle(p.min, p10, p.max, uv.min, uv10, uv.max, color);
    Triangle(p.min, p.max, p01, uv.min, uv.max, uv01, color);
}

void UiMeshBuilder::QuadIn(const Rect& p, const Rect& frame, const Rect& uv, Color color) {
    const auto map = [&](Vec2 point) {
        // With a frame from 0 to 10 and uv from 0 to 1, a piece from 2 to 5 gets uv 0.2 to 0.5.
        // The lower bound on the size avoids dividing by zero for an empty frame.
        const Vec2 t = (point - frame.min) / glm::max(frame.Size(), Vec2(1e-6f));
        return uv.min + t * uv.Size();
    };
    Quad(p, {map(p.min), map(p.max)}, color);
}

}  // namespace engine
