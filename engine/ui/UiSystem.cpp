/*
 * Lays out the canvases, routes the pointer to their elements and builds the list the UI is drawn
 * from. LayoutRects walks each active root canvas depth first and leaves a flat list of nodes with
 * matrix, rectangle, alpha and clip. Raycast reads that list backwards to find what is on top, and
 * BuildDrawList reads it forwards to draw. After input, layout runs before pointer handling, so
 * hits are tested against fresh rectangles. Drawing lays out once more, then regroups the pieces
 * into fewer batches without changing what covers what.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

namespace {

// The screen box around a local rectangle carried through a matrix.
Rect ScreenBox(const Mat4& m, const Rect& r) {
    // Starts inside out so the first corner sets both ends. All four corners are needed because a
    // rotated rectangle can have its extremes at any of them.
    Rect box{Vec2(1e30f), Vec2(-1e30f)};
    for (Vec2 corner : {r.min, r.max, Vec2(r.min.x, r.max.y), Vec2(r.max.x, r.min.y)}) {
        const Vec2 p(m * Vec4(corner, 0.0f, 1.0f));
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
    }
    return box;
}

// An enabled button counts even when it isn't interactable, so it still takes the press instead of
// letting it pass to a parent.
bool HasHandler(const SceneObject& object) {
    const Button* button = object.GetComponent<Button>();
    const PointerEvents* events = object.GetComponent<PointerEvents>();
    return (button && button->IsEnabled()) || (events && events->IsEnabled());
}

}  // namespace

UiSystem::UiSystem(World& owner) : world(owner) {
    hookId = world.AddHook(FrameHook::AFTER_INPUT, [this] {
        UpdateCanvases();
        ProcessPointer();
    });
}

UiSystem::~UiSystem() {
    // The hook captures this, so it must not outlive the system.
    world.RemoveHook(hookId);
}

Vec2 UiSystem::GetScreenSize() const {
    const Screen* screen = world.FindExtension<Screen>();
    return screen ? screen->GetSize() : Vec2(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
}

Rect UiSystem::GetSafeArea() const {
    return safeArea ? *safeArea : Rect{Vec2(0.0f), GetScreenSize()};
}

void UiSystem::AddCanvas(Canvas* canvas) {
    // Removing first keeps a canvas in the list once and moves it to the end, which puts it above
    // others of equal sortingOrder.
    RemoveCanvas(canvas);
    canvases.emplace_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
    // Handles whose canvas is gone are swept out on the same pass.
    std::erase_if(canvases, [&](const Handle<Canvas>& h) { return !h || h.Get() == canvas; });
}

void UiSystem::AddLayoutGroup(HorizontalLayoutGroup* group) {
    RemoveLayoutGroup(group);
    layoutGroups.emplace_back(group);
}

void UiSystem::RemoveLayoutGroup(HorizontalLayoutGroup* group) {
    std::erase_if(layoutGroups, [&](const Handle<HorizontalLayoutGroup>& h) { return !h || h.Get() == group; });
}

namespace {

// A stable sort that needs no buffer (std::stable_sort asks for one): lists here hold a handful.
template <class T, class Less>
void InsertionSort(std::vector<T>& list, Less less) {
    // Items move left only past strictly greater ones, so equal items keep their order: for depths
    // 2, 1, 1 the two 1s come out as they went in.
    for (size_t i = 1; i < list.size(); ++i) {
        T item = list[i];
        size_t j = i;
        for (; j > 0 && less(item, list[j - 1]); --j) list[j] = list[j - 1];
        list[j] = item;
    }
}

}  // namespace

void UiSystem::UpdateCanvases() {
    LayoutRects();
    if (layoutGroups.empty()) return;
    // Outer groups first, so inner ones arrange inside their settled rectangles.
    std::vector<std::pair<int, HorizontalLayoutGroup*>> groups;
    groups.swap(groupScratch);  // kept, and safe should arranging lay out again
    groups.clear();
    for (const auto& handle : layoutGroups) {
        HorizontalLayoutGroup* group = handle.Get();
        if (!group || !group->IsActiveAndEnabled()) continue;
        int depth = 0;
        // The depth counts the object and all its ancestors, so a group nested in another always
        // has the larger number.
        for (const SceneObject* node = &group->GetSceneObject(); node; node = node->GetParent()) ++depth;
        groups.emplace_back(depth, group);
    }
    InsertionSort(groups, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [depth, group] : groups) {
        group->Arrange();
        // Arranging changes the inputs of the layout, so the rectangles are refreshed before the
        // next group reads them.
        LayoutRects();
    }
    groupScratch.swap(groups);
}

void UiSystem::LayoutRects() {
    // Nodes hold raw pointers and indices into clips, so these lists are emptied and rebuilt
    // together on each layout.
    nodes.clear();
    clips.clear();
    models.clear();
    std::vector<Canvas*> roots;
    roots.swap(rootScratch);
    roots.clear();
    for (const auto& handle : canvases) {
        Canvas* canvas = handle.Get();
        if (canvas && canvas->IsActiveAndEnabled() && canvas->IsRootCanvas()) roots.push_back(canvas);
    }
    // Lower orders are visited first, so they are drawn first and lie underneath.
    InsertionSort(roots, [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    const Vec2 screen = GetScreenSize();
    for (Canvas* canvas : roots) {
        canvas->scaleFactor = canvas->ComputeScaleFactor(screen);
        const float s = canvas->scaleFactor;
        // A root canvas spans the screen from its bottom-left corner; its Transform carries the
        // scale, so the world positions of elements under it are screen pixels.
        Transform& transform = canvas->GetTransform();
        transform.SetLocalPosition(Vec3(0.0f, 0.0f, transform.GetLocalPosition().z));
        transform.SetLocalRotation(QUAT_IDENTITY);
        transform.SetLocalScale(Vec3(s, s, 1.0f));
        // Elements see the screen in canvas units: a screen of 1920 x 1080 at scale 2 gives a
        // rectangle of 960 x 540.
        const Rect rect{Vec2(0.0f), screen / s};
        Visit(canvas->GetSceneObject(), glm::scale(Mat4(1.0f), Vec3(s, s, 1.0f)), rect, 1.0f, true, -1, true);
    }
    rootScratch.swap(roots);
}

// Places one object, records what it draws, then recurses into its children with the matrix,
// rectangle, alpha, blocking flag and clip they inherit. A clip of -1 means unclipped. A root
// skips placement because LayoutRects has already set its transform, matrix and rectangle.
void UiSystem::Visit(SceneObject& object, const Mat4& parentMatrix, const Rect& parentRect, float parentAlpha,
                     bool parentBlocks, int parentClip, bool root) {
    if (!object.IsActiveInHierarchy() || object.IsDestroyed()) return;
    RectTransform* rectTransform = nullptr;
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    Canvas* canvas = nullptr;
    MeshRenderer* model = nullptr;
    bool mask = false;
    // One pass collects what is needed. For graphics, groups and models the first enabled one
    // wins; a single enabled mask is enough to clip.
    for (const auto& component : object.Components()) {
        Component* c = component.get();
        if (c->IsDestroyed()) continue;
        if (!rectTransform) rectTransform = dynamic_cast<RectTransform*>(c);
        if (!graphic)
            if (auto* g = dynamic_cast<Graphic*>(c); g && g->IsEnabled()) graphic = g;
        if (!group)
            if (auto* g = dynamic_cast<CanvasGroup*>(c); g && g->IsEnabled()) group = g;
        if (!canvas) canvas = dynamic_cast<Canvas*>(c);
        if (!model)
            if (auto* m = dynamic_cast<MeshRenderer*>(c); m && m->IsEnabled()) model = m;
        if (auto* m = dynamic_cast<RectMask*>(c); m && m->IsEnabled()) mask = true;
    }
    if (canvas && !root && !canvas->IsEnabled()) return;  // a hidden nested canvas hides its subtree

    Mat4 matrix = parentMatrix;
    Rect rect = parentRect;
    if (!root) {
        Transform& transform = object.GetTransform();
        Vec3 local = transform.GetLocalPosition();
        if (rectTransform) {
            const RectTransform::Placement placement = rectTransform->Place(parentRect);
            local = Vec3(placement.pivotPosition, local.z);
            // Written back so that world positions read from the Transform agree with the layout.
            // The depth set on the object is kept.
            transform.SetLocalPosition(local);
            rect = placement.rect;
        }
        // Scale applies first, then rotation, then the move within the parent. Depth is left out,
        // as the matrix only serves the flat screen plane.
        matrix = parentMatrix * glm::translate(Mat4(1.0f), Vec3(local.x, local.y, 0.0f)) *
                 glm::mat4_cast(transform.GetLocalRotation()) * glm::scale(Mat4(1.0f), transform.GetLocalScale());
    }
    float alpha = parentAlpha;
    bool blocks = parentBlocks;
    if (group) {
        // A parent at 0.5 and a group at 0.5 give 0.25; with ignoreParentGroups the result is 0.5.
        // Blocking follows the same path, and one group that turns it off does so for its whole
        // subtree unless a deeper one ignores its parents.
        alpha = (group->ignoreParentGroups ? 1.0f : parentAlpha) * group->alpha;
        blocks = (group->ignoreParentGroups || parentBlocks) && group->blocksRaycasts;
    }
    int clip = parentClip;
    if (mask) {
        Rect box = ScreenBox(matrix, rect);
        // Nested masks can only narrow the visible area. The clip is the upright screen box of the
        // rectangle, also when the element is rotated.
        if (parentClip >= 0) box = box.Intersect(clips[static_cast<size_t>(parentClip)]);
        clips.push_back(box);
        // Kept as an index because clips may reallocate as it grows, which would break pointers
        // into it.
        clip = static_cast<int>(clips.size()) - 1;
    }
    if (rectTransform) {
        rectTransform->rect = rect;
        rectTransform->localToScreen = matrix;
        rectTransform->screenRect = ScreenBox(matrix, rect);
    }
    if (graphic) {
        // The length of the x axis after the matrix is the number of screen pixels per local unit;
        // the floor keeps it above zero for elements scaled to nothing.
        const float pixelScale = std::max(glm::length(Vec2(matrix[0])), 1e-6f);
        nodes.push_back({&object, graphic, nullptr, matrix, rect, alpha, blocks, clip, pixelScale});
    }
    if (model && model->GetMesh()) {
        models.push_back(model);
        // A model is recorded after its object's graphic and before the children, and it never
        // stops the pointer.
        nodes.push_back({&object, nullptr, model, matrix, rect, alpha, false, clip, 1.0f});
    }
    // Children come after their parent and siblings in list order, so later nodes lie on top.
    for (const auto& child : object.Children()) Visit(*child, matrix, rect, alpha, blocks, clip, false);
}

// Returns the objects under a point, topmost first, as of the last layout. Alpha isn't looked at,
// so a transparent graphic still catches the pointer unless raycastTarget or a group turns that
// off.
std::vector<SceneObject*> UiSystem::Raycast(Vec2 point) {
    std::vector<SceneObject*> hits;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const Node& node = *it;
        if (!node.graphic || !node.blocksRaycasts || !node.graphic->raycastTarget || node.object->IsDestroyed())
            continue;
        if (node.clip >= 0 && !clips[static_cast<size_t>(node.clip)].Contains(point)) continue;
        const float det =
            node.localToScreen[0][0] * node.localToScreen[1][1] - node.localToScreen[1][0] * node.localToScreen[0][1];
        if (std::abs(det) < 1e-12f) continue;  // scaled to nothing
        // The point is taken into the element's own space, so rotated and scaled rectangles are
        // tested exactly rather than by their screen box.
        const Vec2 local(glm::inverse(node.localToScreen) * Vec4(point, 0.0f, 1.0f));
        if (node.rect.Contains(local)) hits.push_back(node.object);
    }
    return hits;
}

bool UiSystem::IsPointerOverUi() {
    return !Raycast(world.GetInput().GetPointerPosition()).empty();
}

SceneObject* UiSystem::HandlerAt(Vec2 point) {
    const std::vector<SceneObject*> hits = Raycast(point);
    if (hits.empty()) return nullptr;
    // Only the topmost hit and its ancestors are searched: a label on a button finds the button,
    // while a plain panel covering a button hides it.
    for (SceneObject* node = hits.front(); node; node = node->GetParent())
        if (HasHandler(*node)) return node;
    return nullptr;
}

// Follows one press through down, held and up. The steps are separate tests, so a press and
// release reported in the same frame are both handled.
void UiSystem::ProcessPointer() {
    const Input& input = world.GetInput();
    const Vec2 position = input.GetPointerPosition();
    if (input.GetPointerDown()) {
        pressActive = true;
        dragging = false;
        pressPosition = lastPointer = position;
        SceneObject* target = HandlerAt(position);
        pressed = target;
        dragTarget = Handle<ScrollRect>();
        const std::vector<SceneObject*> hits = Raycast(position);
        // Looked up from the topmost hit rather than from the handler, so a drag can start on
        // content that handles no clicks.
        if (!hits.empty()) dragTarget = hits.front()->GetComponentInParent<ScrollRect>();
        if (target)
            if (auto* events = target->GetComponent<PointerEvents>(); events && events->IsEnabled())
                events->onPointerDown.Invoke({position, pressPosition});
    }
    if (pressActive && input.GetPointer()) {
        if (!dragging && glm::length(position - pressPosition) > static_cast<float>(dragThreshold) && dragTarget) {
            dragging = true;  // the press turns into a scroll: no click at the release
            dragTarget->BeginDrag();
            // The first drag passes the whole distance since the press, so the content catches up
            // with the pointer; later ones pass only the movement since the last frame.
            dragTarget->Drag(position - pressPosition);
        } else if (dragging && dragTarget) {
            dragTarget->Drag(position - lastPointer);
        }
        lastPointer = position;
    }
    if (pressActive && input.GetPointerUp()) {
        pressActive = false;
        if (dragging && dragTarget) dragTarget->EndDrag();
        SceneObject* target = pressed.Get();
        // Decided before onPointerUp runs, since its callbacks may move or hide elements. A click
        // needs the release to find the same handler as the press, with no scroll in between.
        const bool click = target && !dragging && HandlerAt(position) == target;
        if (target)
            if (auto* events = target->GetComponent<PointerEvents>(); events && events->IsEnabled())
                events->onPointerUp.Invoke({position, pressPosition});
        target = pressed.Get();  // a handler may have destroyed it
        if (click && target) {
            if (auto* events = target->GetComponent<PointerEvents>(); events && events->IsEnabled())
                events->onClick.Invoke({position, pressPosition});
            // Fetched again because onClick callbacks may have destroyed the object as well.
            target = pressed.Get();
            if (Button* button = target ? target->GetComponent<Button>() : nullptr; button && button->IsInteractable())
                button->onClick.Invoke();
        }
        pressed = Handle<SceneObject>();
        dragging = false;
    }
}

const UiDrawList& UiSystem::BuildDrawList() {
    // Callbacks and updates may have moved elements since the pointer was handled, so the layout
    // is brought up to date first.
    LayoutRects();
    pieces.Clear();
    UiMeshBuilder builder(pieces);
    for (const Node& node : nodes) {
        // Invisible nodes are left out of drawing only; they remain in the list for Raycast.
        if (node.alpha <= 0.0f || (node.graphic && node.graphic->color.a <= 0.0f)) continue;
        builder.BeginElement(node.localToScreen, node.alpha,
                             node.clip >= 0 ? &clips[static_cast<size_t>(node.clip)] : nullptr);
        if (node.graphic) {
            node.graphic->Populate(builder, node.rect, node.pixelScale);
        } else {
            const Bounds bounds = node.model->GetBounds();  // screen pixels under a canvas
            builder.Model(*node.model, {Vec2(bounds.center - bounds.extents), Vec2(bounds.center + bounds.extents)});
        }
    }
    MergeBatches();
    return drawList;
}

bool UiSystem::IsUiModel(const MeshRenderer* renderer) const {
    // Compares addresses without following them; the answer reflects the last layout.
    return std::find(models.begin(), models.end(), renderer) != models.end();
}

void UiSystem::MergeBatches() {
    // Each piece gets a depth: above every earlier piece it overlaps, one higher when their
    // textures or clips differ. Drawing by depth, then by texture, keeps every overlap in order.
    struct Piece {
        size_t index;
        int depth;
        int key;
        Rect bounds;
    };
    std::vector<Piece> order;
    std::vector<const UiBatch*> keys;
    const auto sameKey = [](const UiBatch& a, const UiBatch& b) {
        // Models never match, not even themselves, so each is drawn in a batch of its own.
        return !a.model && !b.model && a.texture == b.texture && a.clipped == b.clipped &&
               (!a.clipped || a.clip == b.clip);
    };
    for (size_t i = 0; i < pieces.batches.size(); ++i) {
        const UiBatch& batch = pieces.batches[i];
        if (batch.count == 0 && !batch.model) continue;
        Rect bounds = batch.model ? batch.modelBounds : Rect{Vec2(1e30f), Vec2(-1e30f)};
        // The box ignores the clip, so it may claim an overlap that isn't visible. That can cost
        // an extra batch but never the right order.
        for (uint32_t v = batch.first; v < batch.first + batch.count; ++v) {
            bounds.min = glm::min(bounds.min, pieces.vertices[v].position);
            bounds.max = glm::max(bounds.max, pieces.vertices[v].position);
        }
        int key = 0;  // models are keys of their own
        while (key < static_cast<int>(keys.size()) && !sameKey(*keys[static_cast<size_t>(key)], batch)) ++key;
        if (key == static_cast<int>(keys.size())) keys.push_back(&batch);
        // Say A and C share a texture, B has another, and B overlaps only A. Depths come out as A
        // 0, B 1, C 0, so A and C are drawn together and B after them.
        int depth = 0;
        for (const Piece& earlier : order) {
            // Strict comparisons, so pieces that merely share an edge don't count as overlapping.
            const bool overlap = bounds.min.x < earlier.bounds.max.x && earlier.bounds.min.x < bounds.max.x &&
                                 bounds.min.y < earlier.bounds.max.y && earlier.bounds.min.y < bounds.max.y;
            if (overlap) depth = std::max(depth, earlier.depth + (earlier.key == key ? 0 : 1));
        }
        order.push_back({i, depth, key, bounds});
    }
    // Stability matters: overlapping pieces with the same depth and key must keep the order they
    // were added in.
    std::stable_sort(order.begin(), order.end(), [](const Piece& a, const Piece& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.key < b.key;
    });
    drawList.Clear();
    drawList.vertices.reserve(pieces.vertices.size());
    for (const Piece& piece : order) {
        const UiBatch& source = pieces.batches[piece.index];
        if (drawList.batches.empty() || !sameKey(drawList.batches.back(), source)) {
            // Copies the texture, clip and model; the range is then reset because the vertices are
            // laid out anew in sorted order.
            UiBatch& batch = drawList.batches.emplace_back(source);
            batch.first = static_cast<uint32_t>(drawList.vertices.size());
            batch.count = 0;
        }
        // Vertices of merged pieces land next to each other, so a single first and count still
        // describe the batch.
        drawList.vertices.insert(drawList.vertices.end(), pieces.vertices.begin() + source.first,
                                 pieces.vertices.begin() + source.first + source.count);
        drawList.batches.back().count += source.count;
    }
}

}  // namespace engine
