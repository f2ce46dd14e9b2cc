/*
 * Builds the road map inside the game scene as a small world of its own: a root far from the
 * level, an orthographic camera, the player's marker and a separate canvas. Chunks and marker live
 * in map space under the root, while labels, lost markers and the bottom bar are laid out in
 * canvas units. The RoadMap component is added after all of them and is what the caller gets back.
 */
#include "src/ui/layouts/RoadMapLayout.h"

#include <string>

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "src/features/roadmap/RoadMap.h"
#include "src/features/roadmap/RoadMapChunk.h"
#include "src/ui/framework/UiKit.h"

namespace blockfall {
namespace {

using Layout = UiKit::Layout;
using Anchor = UiKit::Anchor;

// Far from the playground, so nothing of the level stands in the map's light or shadow.
constexpr engine::Vec3 MAP_ORIGIN{500.0f, 0.0f, 0.0f};
// Half the view's height in map units: the width of the 9:16 reference screen is one map unit.
constexpr float MAP_ORTHOGRAPHIC_SIZE = 1.0f / (2.0f * 0.5625f);
constexpr int MAP_CAMERA_DEPTH = 10;  // over the main camera
constexpr int LABEL_COUNT = 60;       // enough for the chunks a screen holds
constexpr int MAP_CANVAS_ORDER = -1;  // under the game's canvas: its dialogs and banner stay on top
constexpr float MARKER_SCALE = 0.17f;
constexpr float LOST_MARKER_SIZE = 96.0f;
constexpr float BOTTOM_BAR_HEIGHT = 130.0f;  // canvas units behind the banner
constexpr engine::Color MARKER_COLOR{0.94f, 0.28f, 0.32f, 1.0f};
constexpr engine::Color BOTTOM_BAR_COLOR{0.97f, 0.97f, 0.99f, 1.0f};
constexpr uint32_t ICON_ARROW_UP = 0xF062;
constexpr uint32_t ICON_ARROW_DOWN = 0xF063;

// Makes a see-through holder with a button filling it. The holder's group starts at alpha 0 while
// the object stays active, so the marker can be faded in rather than switched on.
void LostMarker(engine::SceneObject& parent, const char* name, engine::Vec2 anchor, float offset, uint32_t icon) {
    engine::SceneObject& marker = UiKit::Node(parent, name, Layout::At(anchor, {0.0f, offset}, engine::Vec2(LOST_MARKER_SIZE)));
    auto* group = marker.AddComponent<engine::CanvasGroup>();
    group->alpha = 0.0f;
    UiKit::Button(marker, "Button", "", UiColors::Signature(), Layout::Stretch(), icon, LOST_MARKER_SIZE * 0.45f);
}

}  // namespace

RoadMap& BuildRoadMap(engine::Scene& scene) {
    engine::World& world = scene.GetWorld();
    RoadMapChunk::NameLayer();
    const int layer = RoadMapChunk::ROAD_MAP_LAYER;
    // The batch stays open for the whole build and has to be closed on every path out, so an early
    // return added below would need its own EndBatch.
    world.BeginBatch();
    engine::SceneObject& root = world.CreateObjectIn(scene, "RoadMap");
    root.SetLayer(layer);
    root.GetTransform().SetPosition(MAP_ORIGIN);
    world.CreateObject("Chunks", &root).SetLayer(layer);

    engine::SceneObject& cameraObject = world.CreateObject("Camera", &root);
    cameraObject.SetLayer(layer);
    auto* camera = cameraObject.AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = MAP_ORTHOGRAPHIC_SIZE;
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 40.0f;
    camera->depth = MAP_CAMERA_DEPTH;
    camera->clearFlags = engine::Camera::ClearFlags::SOLID_COLOR;
    // One bit for one layer: an object on any other layer, such as a new child that is not given
    // SetLayer, does not appear on the map.
    camera->cullingMask = 1u << layer;

    engine::SceneObject& marker = world.CreateObject("PlayerMarker", &root);
    marker.SetLayer(layer);
    marker.GetTransform().SetLocalScale(engine::Vec3(MARKER_SCALE));
    marker.AddComponent<engine::MeshRenderer>(engine::Mesh::Pin(MARKER_COLOR),
                                              std::make_shared<engine::Material>(engine::Color(1.0f), "RoadMapMarker"));

    engine::SceneObject& canvas = UiKit::RootCanvas(world, "_Canvas", MAP_CANVAS_ORDER, &root);
    engine::SceneObject& labels = UiKit::Node(canvas, "Labels", Layout::Stretch());
    // The labels form a fixed pool, made once and left inactive. Anchoring at the bottom left with
    // a centred pivot makes a label's position the distance of its middle from the canvas's lower
    // left corner.
    for (int i = 0; i < LABEL_COUNT; ++i) {
        engine::SceneObject& label =
            UiKit::Node(labels, "Label" + std::to_string(i + 1), Layout::At(Anchor::BOTTOM_LEFT, {0.0f, 0.0f}, {90.0f, 60.0f}).WithPivot(Anchor::CENTER));
        engine::Text* text = label.AddComponent<engine::Text>();
        text->fontSize = 22.0f;
        text->color = UiColors::TEXT_LIGHT;
        text->alignment = engine::TextAnchor::MIDDLE_CENTER;
        text->wrap = false;
        text->raycastTarget = false;  // taps go through to the map
        engine::Icon& lock = UiKit::IconLabel(label, "Lock", UiIcons::LOCK, 18.0f, UiColors::TEXT_LIGHT);
        lock.raycastTarget = false;
        // Label and lock are switched off separately, so turning a label on shows its text without
        // the lock.
        lock.GetSceneObject().SetActive(false);
        label.SetActive(false);
    }
    engine::SceneObject& lost = UiKit::Node(canvas, "LostMarkers", Layout::Stretch());
    LostMarker(lost, "Top", Anchor::TOP, -150.0f, ICON_ARROW_UP);
    // The bar's height is added so that this marker clears it: 130 + 40 = 170 units up from the
    // bottom edge.
    LostMarker(lost, "Bottom", Anchor::BOTTOM, BOTTOM_BAR_HEIGHT + 40.0f, ICON_ARROW_DOWN);
    engine::SceneObject& bar = UiKit::Node(canvas, "BottomBar", Layout::BottomBand(BOTTOM_BAR_HEIGHT));
    bar.AddComponent<engine::Image>()->color = BOTTOM_BAR_COLOR;

    RoadMap& map = *root.AddComponent<RoadMap>();
    world.EndBatch();
    return map;
}

}  // namespace blockfall
