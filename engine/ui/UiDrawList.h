#pragma once
// What the UI pass draws: triangles in screen pixels, grouped into batches that share a texture and
// a clipping rectangle, in drawing order.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Texture.h"

namespace engine {

class MeshRenderer;

struct UiVertex {
    Vec2 position;  // screen pixels, origin bottom left
    Vec2 uv;
    Color color;  // straight alpha; components above 1 brighten
};

struct UiBatch {
    std::shared_ptr<Texture> texture;
    bool clipped = false;
    Rect clip;           // screen pixels, when clipped
    uint32_t first = 0;  // vertices
    uint32_t count = 0;
    // A 3D model drawn in the UI's order instead of triangles (with its screen box).
    const MeshRenderer* model = nullptr;
    Rect modelBounds;
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<UiBatch> batches;
    void Clear() {
        vertices.clear();
        batches.clear();
    }
};

// Fills a draw list element by element: geometry comes in an element's local units and is carried
// to the screen through its matrix; a new batch starts only when the texture or the clip changes.
class UiMeshBuilder {
public:
    explicit UiMeshBuilder(UiDrawList& list) : list(list) {}

    // Starts an element; its geometry opens a batch of its own (UiSystem merges them afterwards).
    void BeginElement(const Mat4& localToScreen, float alpha, const Rect* clip);
    void SetTexture(const std::shared_ptr<Texture>& texture);
    void Triangle(Vec2 a, Vec2 b, Vec2 c, Vec2 uvA, Vec2 uvB, Vec2 uvC, Color color);
    void Quad(const Rect& position, const Rect& uv, Color color);
    // A 3D model under the canvas, drawn at this point of the order.
    void Model(const MeshRenderer& renderer, const Rect& screenBounds);
    // A quad whose uv rectangle is mapped linearly over `frame`: for pieces cut out of a frame.
    void QuadIn(const Rect& position, const Rect& frame, const Rect& uv, Color color);

private:
    UiBatch& Current();
    Vec2 ToScreen(Vec2 local) const {
        return Vec2(matrix[0][0] * local.x + matrix[1][0] * local.y + matrix[3][0],
                    matrix[0][1] * local.x + matrix[1][1] * local.y + matrix[3][1]);
    }

    UiDrawList& list;
    Mat4 matrix{1.0f};
    float alpha = 1.0f;
    bool clipped = false;
    Rect clip;
    std::shared_ptr<Texture> texture;
    bool freshElement = false;
};

}  // namespace engine
