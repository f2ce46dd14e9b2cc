#pragma once
// The UI of a world: lays out every enabled canvas, routes the pointer to buttons, answers UI
// raycasts and builds the draw list the render system's UI pass draws after the world.
//
// Each frame, after input is read: layout groups arrange their children, every element's rectangle
// is computed through its parents, then the pointer's press, drag and release are delivered. The
// render step lays out again (positions tweened during the frame count) and draws.
//
// Root canvases draw in increasing sortingOrder (ties in the order they were enabled), each tree
// depth first in child order, later over earlier; raycasts run the other way.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/World.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Canvas;
class Graphic;
class MeshRenderer;
class HorizontalLayoutGroup;
class ScrollRect;
class SceneObject;

class UiSystem final : public WorldExtension {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;

    // Layout groups, then every rectangle; the frame loop calls it, tests may too.
    void UpdateCanvases();
    // Objects of the graphics that take a pointer hit at a screen point, topmost first. Hidden
    // canvases, groups that don't block raycasts and clipped-away parts take none.
    std::vector<SceneObject*> Raycast(Vec2 screenPoint);
    // Whether the pointer is over a UI element that takes hits.
    bool IsPointerOverUi();

    // Lays out and builds this frame's draw list; BatchCount() answers its batches. Elements are
    // drawn in order where they overlap; elsewhere those sharing a texture and clip are drawn
    // together, so a screen of buttons with labels takes a batch per texture, not per button.
    const UiDrawList& BuildDrawList();
    int BatchCount() const { return static_cast<int>(drawList.batches.size()); }

    // Mesh renderers under enabled canvases: the UI pass draws them in the canvas's order, and
    // the world's cameras leave them out.
    const std::vector<const MeshRenderer*>& Models() const { return models; }
    bool IsUiModel(const MeshRenderer* renderer) const;

    // The part of the screen free of cut-outs, in pixels; the whole screen unless set.
    Rect GetSafeArea() const;
    void SetSafeArea(Rect pixels) { safeArea = pixels; }
    void ResetSafeArea() { safeArea.reset(); }
    Vec2 GetScreenSize() const;
    // The screen's density in dots per inch; phones report theirs, desktops keep the baseline.
    static constexpr float BASELINE_DPI = 160.0f;
    float GetScreenDpi() const { return screenDpi; }
    void SetScreenDpi(float dpi) { screenDpi = dpi > 0.0f ? dpi : BASELINE_DPI; }
    // Pixels the pointer must travel before a press turns into a drag (a scroll, not a click).
    int GetDragThreshold() const { return dragThreshold; }
    void SetDragThreshold(int pixels) { dragThreshold = pixels < 0 ? 0 : pixels; }

    // Kept by the components themselves as they are enabled and disabled.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    void AddLayoutGroup(HorizontalLayoutGroup* group);
    void RemoveLayoutGroup(HorizontalLayoutGroup* group);

private:
    struct Node {
        SceneObject* object;
        Graphic* graphic;  // null for a model
        MeshRenderer* model;
        Mat4 localToScreen;
        Rect rect;
        float alpha;
        bool blocksRaycasts;
        int clip;  // index into clips, -1 for none
        float pixelScale;
    };

    void LayoutRects();
    void Visit(SceneObject& object, const Mat4& parentMatrix, const Rect& parentRect, float parentAlpha,
               bool parentBlocks, int parentClip, bool root);
    void ProcessPointer();
    SceneObject* HandlerAt(Vec2 screenPoint);

    World& world;
    int hookId = 0;
    std::vector<Handle<Canvas>> canvases;
    std::vector<Handle<HorizontalLayoutGroup>> layoutGroups;
    std::vector<Node> nodes;
    std::vector<Rect> clips;
    std::vector<const MeshRenderer*> models;
    // Kept from frame to frame so a steady frame allocates nothing.
    std::vector<std::pair<int, HorizontalLayoutGroup*>> groupScratch;
    std::vector<Canvas*> rootScratch;
    void MergeBatches();

    UiDrawList pieces;  // one batch per element, in drawing order
    UiDrawList drawList;
    std::optional<Rect> safeArea;
    float screenDpi = BASELINE_DPI;
    int dragThreshold = static_cast<int>(Input::DRAG_THRESHOLD_PIXELS);

    Handle<SceneObject> pressed;
    Handle<ScrollRect> dragTarget;
    bool pressActive = false;
    bool dragging = false;
    Vec2 pressPosition{0.0f};
    Vec2 lastPointer{0.0f};
};

}  // namespace engine
