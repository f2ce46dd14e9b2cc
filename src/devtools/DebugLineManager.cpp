/*
 * Draws a line as a unit box stretched between two points and a label as UI text moved to where
 * its world point appears on the screen. Lines and labels each have a static record of their
 * parent and of the updater that pools them. Init stores the parent and has to come first; the
 * first GetLine or GetText then adds the updater and gives it a function that makes new items.
 * Later calls go straight to the updater. Neither call resets an item's points, text, width or
 * colour, so callers set what they rely on.
 */
#include "src/devtools/DebugLineManager.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace blockfall {

// ---- a line ----------------------------------------------------------------------------------

void DebugLine::Awake() {
    renderer = GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = GetSceneObject().AddComponent<engine::MeshRenderer>();
    // Lines share one cube of side 1, so the scale set in Place is directly the box's size; each
    // line has a material of its own.
    static const std::shared_ptr<const engine::Mesh> BOX = engine::Mesh::Cube(1.0f);
    renderer->SetMesh(BOX);
    auto material = std::make_shared<engine::Material>(engine::Color(1.0f), "DebugLine");
    material->lit = false;
    renderer->SetSharedMaterial(material);
}

void DebugLine::SetPoints(engine::Vec3 start, engine::Vec3 end) {
    from = start;
    to = end;
    Place();
}

void DebugLine::SetWidth(float value) {
    // Zero, negative and NaN widths all fail the comparison and give the default.
    width = value > 0.0f ? value : DEFAULT_WIDTH;
    Place();
}

void DebugLine::SetColor(engine::Color color) {
    if (renderer) renderer->SetColor(color);
}

// Centres the box on the midpoint and turns its z axis along the line. From (0,0,0) to (0,0,4) at
// width 0.05 the centre is (0,0,2) and the scale (0.05, 0.05, 4).
void DebugLine::Place() {
    engine::Transform& transform = GetTransform();
    const engine::Vec3 span = to - from;
    const float length = glm::length(span);
    transform.SetPosition((from + to) * 0.5f);
    // Points that coincide give no direction, and dividing by the length would yield NaN. The line
    // then shows as a cube of side `width`.
    if (length < 1e-6f) {
        transform.SetLocalScale(engine::Vec3(width));
        return;
    }
    const engine::Vec3 direction = span / length;
    // Any up vector not along the line will do for a box of square section.
    const engine::Vec3 up = std::abs(direction.y) < 0.99f ? engine::Vec3(0, 1, 0) : engine::Vec3(1, 0, 0);
    // The look rotation carries +Z onto the direction, which is why the length goes into the z
    // scale. An up vector parallel to the line would give a zero cross product, so a vertical
    // line, with |y| = 1, takes X instead.
    transform.SetRotation(glm::quatLookAtLH(direction, up));
    transform.SetLocalScale(engine::Vec3(width, width, length));
}

// ---- a label ---------------------------------------------------------------------------------

void DebugLabel::Awake() {
    rect = GetComponent<engine::RectTransform>();
    if (!rect) rect = GetSceneObject().AddComponent<engine::RectTransform>();
    // Zero anchors make anchoredPosition an offset from the canvas corner, the form in which
    // LateUpdate writes the screen point.
    rect->Set(engine::Vec2(0.0f), engine::Vec2(0.0f), engine::Vec2(400.0f, 40.0f));
    rect->pivot = engine::Vec2(0.5f);
    text = GetComponent<engine::Text>();
    if (!text) text = GetSceneObject().AddComponent<engine::Text>();
    text->fontSize = KInternal::DebugTextManager::FONT_SIZE;
    text->wrap = false;
    text->raycastTarget = false;
}

void DebugLabel::SetText(const std::string& value) {
    if (text) text->text = value;
}

void DebugLabel::SetColor(engine::Color color) {
    if (text) text->color = color;
}

// Runs after the Update calls, so camera moves made there are already counted. With no main camera
// the label stays as it was.
void DebugLabel::LateUpdate() {
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!camera || !rect || !text) return;
    const engine::Vec3 screen = camera->WorldToScreenPoint(position);
    // Only the text component is switched off, not the object, so this method keeps running and
    // can show the label again.
    text->SetEnabled(screen.z > 0.0f);  // nothing shows of a point behind the camera
    const engine::SceneObject* parent = GetSceneObject().GetParent();
    const engine::Canvas* canvas = parent ? parent->GetComponent<engine::Canvas>() : nullptr;
    const float scale =
        canvas ? canvas->ComputeScaleFactor(GetWorld().GetExtension<engine::UiSystem>().GetScreenSize()) : 1.0f;
    // Screen pixels become canvas units: at a scale factor of 1.5, pixel 960 lands at 640. The
    // check keeps a zero scale out of the division.
    if (scale > 0.0f) rect->anchoredPosition = engine::Vec2(screen) / scale;
}

// ---- the managers ----------------------------------------------------------------------------

namespace KInternal {
namespace {

// The records are static and outlast a world, so they hold handles, which turn invalid when their
// object is destroyed.
struct ManagerState {
    engine::Handle<engine::SceneObject> debugParent;
    engine::Handle<DebugItemUpdater> updater;
};

ManagerState& Lines() {
    static ManagerState state;
    return state;
}

ManagerState& Texts() {
    static ManagerState state;
    return state;
}

void InitState(ManagerState& state, engine::SceneObject& debugParent, const char* manager) {
    // A different parent is refused only while the old one lives. Passing the same parent again is
    // harmless, and a new world's parent replaces a dead one.
    if (state.debugParent.IsValid() && state.debugParent.Get() != &debugParent) {
        engine::Log::Error(std::string(manager) + " already draws under " + state.debugParent->GetName(), manager);
        return;
    }
    state.debugParent = &debugParent;
}

// The updater on the parent, added on first use.
template <class Updater>
DebugItemUpdater* UpdaterOf(ManagerState& state, const char* manager,
                            const std::function<DebugItemUpdater::Factory(engine::SceneObject&)>& factory) {
    if (!state.debugParent.IsValid()) {
        engine::Log::Error(std::string(manager) + " has no parent to draw under: call Init first", manager);
        return nullptr;
    }
    // An updater goes with its parent, so after Init with a new parent this adds another and calls
    // `factory` again for that parent.
    if (!state.updater.IsValid()) {
        Updater* updater = state.debugParent->AddComponent<Updater>();
        updater->SetFactory(factory(*state.debugParent.Get()));
        state.updater = updater;
    }
    return state.updater.Get();
}

}  // namespace

void DebugLineManager::Init(engine::SceneObject& debugParent) {
    InitState(Lines(), debugParent, "DebugLineManager");
}

DebugLine* DebugLineManager::GetLine(float duration) {
    DebugItemUpdater* updater = UpdaterOf<LineUpdater>(Lines(), "DebugLineManager", [](engine::SceneObject& parent) {
        engine::Handle<engine::SceneObject> at(&parent);
        // The updater calls this whenever it needs a new line. The captured handle lets it answer
        // null once the parent is gone.
        return [at]() -> engine::SceneObject* {
            if (!at) return nullptr;
            engine::SceneObject& line = at->GetWorld().CreateObject("DebugLine", at.Get());
            line.AddComponent<DebugLine>();
            return &line;
        };
    });
    engine::SceneObject* item = updater ? updater->Get(duration) : nullptr;
    return item ? item->GetComponent<DebugLine>() : nullptr;
}

void DebugTextManager::Init(engine::SceneObject& debugParent) {
    InitState(Texts(), debugParent, "DebugTextManager");
}

DebugLabel* DebugTextManager::GetText(float duration) {
    DebugItemUpdater* updater = UpdaterOf<TextUpdater>(Texts(), "DebugTextManager", [](engine::SceneObject& parent) {
        // Labels are drawn by a canvas of their own under the parent.
        engine::World& world = parent.GetWorld();
        // This outer function runs once per updater, so the labels share one canvas; the inner one
        // below runs for each new label.
        engine::SceneObject& canvas = world.CreateObject("DebugTextCanvas", &parent);
        canvas.AddComponent<engine::Canvas>()->sortingOrder = 900;  // over the screens, under transitions
        engine::Handle<engine::SceneObject> at(&canvas);
        return [at]() -> engine::SceneObject* {
            if (!at) return nullptr;
            // The label has to be a direct child of the canvas, since LateUpdate looks for the
            // scale factor on its immediate parent.
            engine::SceneObject& label = at->GetWorld().CreateObject("DebugText", at.Get());
            label.AddComponent<DebugLabel>();
            return &label;
        };
    });
    engine::SceneObject* item = updater ? updater->Get(duration) : nullptr;
    return item ? item->GetComponent<DebugLabel>() : nullptr;
}

}  // namespace KInternal
}  // namespace blockfall
