/*
 * Builds the template of a road-map chunk and dresses an instance for the ten levels it shows.
 * Init does the dressing: it stops old pulses, gathers the children once through Collect, numbers
 * and scales the buttons, colours the ground and places decorations. A single random generator,
 * seeded by the index, runs through these steps, so the order of its draws is part of a chunk's
 * look. OnRecycle hands the decorations back and has to come between two uses, because Init adds
 * to the decoration list without emptying it.
 */
#include "src/features/roadmap/RoadMapChunk.h"

#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "src/features/roadmap/RoadMapLevelButton.h"
#include "src/features/roadmap/RoadMapManager.h"

namespace blockfall {
namespace {

// With 0.1 between buttons the tenth stands at -0.35 + 0.9 = 0.55. That is just past the chunk's
// edge at 0.5 and equals -0.45 in the next chunk, still short of that chunk's first button.
constexpr float FIRST_BUTTON_Z = -0.35f;      // chunk z of a chunk's first button
constexpr float GROUND_WIDTH = 6.0f;        // map units: wider than any phone's view of the map
constexpr float GRADIENT_START = 0.15f;     // chunk z where the blend into the next world begins
constexpr float BUTTON_HEIGHT = 0.35f;      // of a button's scale: the base's height
constexpr float TOP_HEIGHT = 0.12f;
constexpr float DECORATION_Z_RANGE = 0.45f;  // chunk z either side of the middle
constexpr float REFERENCE_ASPECT = 0.5625f;  // 9:16, the width the decorations are spread for
constexpr int ROAD_DOTS_PER_STEP = 2;
constexpr float ROAD_DOT_SIZE = 0.022f;
constexpr uint64_t CHUNK_SEED = 0x5EED0000;  // chunk i always looks the same: seeded by its index

constexpr engine::Color UNFINISHED_COLOR{0.93f, 0.94f, 0.97f, 1.0f};
constexpr engine::Color FINISHED_COLOR{0.99f, 0.77f, 0.22f, 1.0f};
constexpr engine::Color UNLOCKED_COLOR{0.27f, 0.56f, 0.98f, 1.0f};
constexpr engine::Color LOCKED_COLOR{0.72f, 0.74f, 0.80f, 1.0f};
constexpr engine::Color CIRCLE_COLOR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color ROAD_COLOR{1.0f, 1.0f, 1.0f, 0.85f};

engine::SceneObject& Child(engine::SceneObject& parent, const char* name) {
    return parent.GetWorld().CreateObject(name, &parent);
}

void Renders(engine::SceneObject& object, std::shared_ptr<const engine::Mesh> mesh,
             std::shared_ptr<engine::Material> material) {
    object.AddComponent<engine::MeshRenderer>(std::move(mesh), std::move(material));
}

std::shared_ptr<engine::Material> Flat(engine::Color color, const char* name, bool lit = true) {
    auto material = std::make_shared<engine::Material>(color, name);
    material->lit = lit;
    return material;
}

// A plane in chunk space across the whole width, from z0 to z1.
void Strip(engine::SceneObject& object, float z0, float z1) {
    // Centre and length follow from the two ends: -0.5 to 0.15 gives a centre of -0.175 and a
    // length of 0.65, for a plane one unit in size.
    object.GetTransform().SetLocalPosition({0.0f, 0.0f, (z0 + z1) * 0.5f});
    object.GetTransform().SetLocalScale({GROUND_WIDTH, 1.0f, z1 - z0});
}

// Reaches only the children that exist at the time of the call, so it has to run after the last
// child has been added.
void SetLayerDown(engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (const auto& child : object.Children()) SetLayerDown(*child, layer);
}

}  // namespace

void RoadMapChunk::NameLayer() {
    if (engine::Layers::LayerToName(ROAD_MAP_LAYER) != ROAD_MAP_LAYER_NAME)
        engine::Layers::SetName(ROAD_MAP_LAYER, ROAD_MAP_LAYER_NAME);
}

// The sine repeats after LEVEL_COUNT steps and z gains 0.1 a step, so t = 10 here is t = 0 of the
// next chunk: the same x, and z 0.65 is that chunk's -0.35. Ten steps must therefore add up to
// CHUNK_DEPTH. At t = 2 the sine is 1 and x is the full 0.26. Values outside 0 to 9 are valid; the
// road dots and guides use them.
engine::Vec3 RoadMapChunk::PathPoint(float t) {
    // One full swing per chunk, so every chunk joins the next where the road left off.
    const float x = PATH_AMPLITUDE * std::sin(glm::two_pi<float>() * (t + 0.5f) / LEVEL_COUNT);
    return {x, 0.0f, FIRST_BUTTON_Z + 0.1f * t};
}

// The child names given in the builder are looked up again by Collect and by RoadMapLevelButton,
// which skip a name they can't find without a message. Rename them in both places.
const engine::Template& RoadMapChunk::CreateTemplate(engine::World& world) {
    NameLayer();
    // Shared by every chunk; the ground and the gradient are each chunk's own (their colours differ).
    auto disc = engine::Mesh::Cylinder(0.5f, 1.0f, 28);
    auto ring = engine::Mesh::Ring(0.5f, 0.62f, 40);
    auto dot = engine::Mesh::Disc(0.5f, 10);
    auto unfinished = Flat(UNFINISHED_COLOR, "RoadMapUnfinished");
    auto finished = Flat(FINISHED_COLOR, "RoadMapFinished");
    auto unlocked = Flat(UNLOCKED_COLOR, "RoadMapUnlocked");
    auto locked = Flat(LOCKED_COLOR, "RoadMapLocked");
    auto circle = Flat(CIRCLE_COLOR, "RoadMapCircle", false);
    auto road = Flat(ROAD_COLOR, "RoadMapRoad", false);
    return world.CreateTemplate(TEMPLATE_NAME, [=](engine::SceneObject& root) {
        root.AddComponent<RoadMapChunk>();
        engine::SceneObject& ground = Child(root, "Ground");
        Strip(ground, -0.5f, GRADIENT_START);
        Renders(ground, engine::Mesh::Plane(1.0f), Flat(engine::Color(1.0f), "RoadMapGround", false));
        engine::SceneObject& gradient = Child(root, "Gradient");
        Strip(gradient, GRADIENT_START, 0.5f);
        auto gradientMesh = engine::Mesh::Plane(1.0f);
        gradientMesh->SetColors(engine::Color(1.0f));
        Renders(gradient, gradientMesh, Flat(engine::Color(1.0f), "RoadMapGradient", false));

        engine::SceneObject& roadParent = Child(root, "Road");
        // Begins one step before the first button and runs past the last one, from t = -2/3 to 9
        // 2/3, so the road reaches towards both neighbours.
        for (int step = -1; step < LEVEL_COUNT; ++step)
            for (int d = 1; d <= ROAD_DOTS_PER_STEP; ++d) {
                engine::SceneObject& roadDot = Child(roadParent, "Dot");
                // Dividing by one more than the number of dots puts them at 1/3 and 2/3 of a step,
                // so neither sits under a button.
                const float t = static_cast<float>(step) + static_cast<float>(d) / (ROAD_DOTS_PER_STEP + 1);
                roadDot.GetTransform().SetLocalPosition(PathPoint(t) + engine::Vec3(0.0f, 0.002f, 0.0f));
                roadDot.GetTransform().SetLocalScale(engine::Vec3(ROAD_DOT_SIZE, 1.0f, ROAD_DOT_SIZE));
                Renders(roadDot, dot, road);
            }

        engine::SceneObject& guides = Child(root, "DecorationGuides");
        // These objects draw nothing. They mark the road halfway between buttons, from t = -0.5 to
        // 10.5, and Overlaps keeps decorations away from their positions.
        for (int step = -1; step <= LEVEL_COUNT; ++step) {
            engine::SceneObject& guide = Child(guides, "Guide");
            guide.GetTransform().SetLocalPosition(PathPoint(static_cast<float>(step) + 0.5f));
        }
        Child(root, "Decorations");

        engine::SceneObject& buttons = Child(root, "Buttons");
        for (int i = 0; i < LEVEL_COUNT; ++i) {
            engine::SceneObject& button = Child(buttons, ("Button" + std::to_string(i + 1)).c_str());
            button.GetTransform().SetLocalPosition(PathPoint(static_cast<float>(i)));
            button.GetTransform().SetLocalScale(engine::Vec3(BUTTON_SCALE));
            engine::SceneObject& bottom = Child(button, "Bottom");
            for (const auto& [name, material] : {std::pair{"Unfinished", unfinished}, std::pair{"Finished", finished}}) {
                engine::SceneObject& base = Child(bottom, name);
                base.GetTransform().SetLocalPosition({0.0f, BUTTON_HEIGHT * 0.5f, 0.0f});
                base.GetTransform().SetLocalScale({1.0f, BUTTON_HEIGHT, 1.0f});
                Renders(base, disc, material);
            }
            engine::SceneObject& top = Child(button, "Top");
            for (const auto& [name, material] : {std::pair{"Unlocked", unlocked}, std::pair{"Locked", locked}}) {
                engine::SceneObject& face = Child(top, name);
                face.GetTransform().SetLocalPosition({0.0f, BUTTON_HEIGHT + TOP_HEIGHT * 0.5f, 0.0f});
                face.GetTransform().SetLocalScale({0.78f, TOP_HEIGHT, 0.78f});
                Renders(face, disc, material);
            }
            // Where the number (or the lock) is drawn, on the face.
            Child(*top.Find("Unlocked"), "Text").GetTransform().SetLocalPosition({0.0f, 0.5f, 0.0f});
            engine::SceneObject& pulse = Child(button, "Circle");
            pulse.GetTransform().SetLocalPosition({0.0f, 0.01f, 0.0f});
            Renders(pulse, ring, circle);
            button.AddComponent<RoadMapLevelButton>();
        }
        SetLayerDown(root, ROAD_MAP_LAYER);
    });
}

// Runs once per instance, and the results serve every later Init. The button pointers are plain
// ones, so the button objects must live as long as the chunk.
void RoadMapChunk::Collect() {
    if (collected) return;
    collected = true;
    engine::SceneObject& self = GetSceneObject();
    buttons.clear();
    if (engine::SceneObject* parent = self.Find("Buttons"))
        for (const auto& child : parent->Children())
            if (auto* button = child->GetComponent<RoadMapLevelButton>()) buttons.push_back(button);
    decorationsParent = self.Find("Decorations");
    decorationGuides.clear();
    if (engine::SceneObject* guides = self.Find("DecorationGuides"))
        for (const auto& guide : guides->Children()) decorationGuides.push_back(guide->GetTransform().GetLocalPosition());
    if (engine::SceneObject* ground = self.Find("Ground"))
        if (auto* renderer = ground->GetComponent<engine::MeshRenderer>()) {
            // The clone replaces the material on this renderer, so Init can colour one chunk
            // without touching another that shares it. The gradient's mesh is copied below for the
            // same reason, as its blend is held in vertex colours.
            groundMaterial = renderer->GetSharedMaterial()->Clone();
            renderer->SetSharedMaterial(groundMaterial);
        }
    if (engine::SceneObject* gradient = self.Find("Gradient"))
        if (auto* renderer = gradient->GetComponent<engine::MeshRenderer>()) {
            gradientMesh = std::make_shared<engine::Mesh>(*renderer->GetMesh());
            renderer->SetMesh(gradientMesh);
        }
}

std::vector<engine::SceneObject*> RoadMapChunk::GetDecorations() const {
    std::vector<engine::SceneObject*> placed;
    for (const auto& decoration : decorations)
        if (engine::SceneObject* object = decoration.Get()) placed.push_back(object);
    return placed;
}

void RoadMapChunk::StopAnimations() {
    for (RoadMapLevelButton* button : buttons) button->StopAnimations();
}

void RoadMapChunk::Init(int index, int currentLevel) {
    StopAnimations();
    index_ = index;
    Collect();
    // One draw per button comes first, then those of the decorations. An extra draw anywhere
    // shifts all that follow it and changes how existing chunks look.
    KRandom::Generator random(CHUNK_SEED + static_cast<uint64_t>(index));
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->Init(LEVEL_COUNT * index + 1 + static_cast<int>(i), currentLevel);
        const float scale = random.Range(BUTTON_SCALE_MULTIPLIER_RANGE.min, BUTTON_SCALE_MULTIPLIER_RANGE.max) *
                            BUTTON_SCALE;
        buttons[i]->GetTransform().SetLocalScale(engine::Vec3(scale));
    }
    RoadMapManager* manager = RoadMapManager::instance;
    const RoadMapManager::World* world = manager ? manager->GetWorld(LEVEL_COUNT * index + 1) : nullptr;
    const RoadMapManager::World* next = manager ? manager->GetWorld(LEVEL_COUNT * index + 1 + LEVEL_COUNT) : nullptr;
    const engine::Color here = world ? world->backgroundColor : engine::Color(1.0f);
    const engine::Color there = next ? next->backgroundColor : here;
    if (groundMaterial) groundMaterial->SetColor(here);
    // Vertices 0 and 1 take this world's colour, 2 and 3 the next one's. The array is written
    // directly, so MarkChanged has to follow.
    if (gradientMesh && gradientMesh->colors.size() >= 4) {
        gradientMesh->colors[0] = gradientMesh->colors[1] = here;
        gradientMesh->colors[2] = gradientMesh->colors[3] = there;
        gradientMesh->MarkChanged();
    }
    if (world && world->fixedDecorationTemplate) PlaceDecorations(random);
}

// Distances are measured on the ground, without height, and grow with the candidate's radius: two
// radii from the road and from other decorations, three from a button's centre. A decoration of
// scale 0.1 has a radius of 0.05 and so needs 0.1 and 0.15.
bool RoadMapChunk::Overlaps(engine::Vec3 point, float radius) const {
    auto near = [point](engine::Vec3 other, float distance) {
        return glm::length(engine::Vec2(point.x - other.x, point.z - other.z)) < distance;
    };
    for (size_t i = 0; i < decorationGuides.size(); ++i) {
        if (near(decorationGuides[i], 2.0f * radius)) return true;
        // Guides lie a whole step apart, so the point midway between two of them is tested too, to
        // narrow the gaps between their circles.
        if (i + 1 < decorationGuides.size() &&
            near((decorationGuides[i] + decorationGuides[i + 1]) * 0.5f, 2.0f * radius))
            return true;
    }
    for (const RoadMapLevelButton* button : buttons)
        if (near(button->GetTransform().GetLocalPosition(), 3.0f * radius)) return true;
    for (const auto& decoration : decorations)
        if (const engine::SceneObject* object = decoration.Get();
            object && near(object->GetTransform().GetLocalPosition(), 2.0f * radius))
            return true;
    return false;
}

void RoadMapChunk::PlaceDecorations(KRandom::Generator& random) {
    RoadMapManager* manager = RoadMapManager::instance;
    const RoadMapManager::World* world = manager ? manager->GetWorld(LEVEL_COUNT * index_ + 1) : nullptr;
    engine::SceneObject* parent = decorationsParent.Get();
    if (!world || !parent) return;
    // Fits the spread to the screen: at 9:16 the factor is 1 and x runs from -0.5 to 0.5, while an
    // aspect of 0.45 gives 0.8 and x from -0.4 to 0.4. The same chunk can therefore differ between
    // screen shapes.
    const float a = GetWorld().GetExtension<engine::Screen>().GetAspect() / REFERENCE_ASPECT;
    const int count = random.Range(DECORATION_COUNT_RANGE.min, DECORATION_COUNT_RANGE.max);
    for (int n = 0; n < count; ++n) {
        const float scale = random.Range(DECORATION_SCALE_RANGE.min, DECORATION_SCALE_RANGE.max);
        for (int attempt = 0; attempt < MAX_DECORATION_TRY_COUNT; ++attempt) {
            const engine::Vec3 point(random.Range(-a * 0.5f, a * 0.5f), 0.0f,
                                     random.Range(-DECORATION_Z_RANGE, DECORATION_Z_RANGE));
            if (Overlaps(point, scale * 0.5f)) continue;
            // The minimum distance of 0.12 is more than the two radii Overlaps asks for, at most
            // 0.1, so this test decides how close two decorations may stand.
            bool crowded = false;
            for (const auto& other : decorations)
                if (const engine::SceneObject* object = other.Get();
                    object && glm::distance(object->GetTransform().GetLocalPosition(), point) < MIN_DECORATION_DISTANCE)
                    crowded = true;
            if (crowded) continue;
            engine::SceneObject* decoration = manager->GetDecorationInstance(*world, parent);
            if (!decoration) return;
            decoration->GetTransform().SetLocalPosition(point);
            decoration->GetTransform().SetLocalEulerAngles({0.0f, random.Range(0.0f, 360.0f), 0.0f});
            // The pool behind this instance also serves the current world's scenery, so the layer
            // is set on each use and put back to 0 in OnRecycle.
            SetLayerDown(*decoration, ROAD_MAP_LAYER);
            Breathe(*decoration, scale, random);
            decorations.emplace_back(decoration);
            break;  // a decoration with no free point after every try is left out
        }
    }
    for (const auto& decoration : decorations)
        if (engine::SceneObject* object = decoration.Get())
            for (engine::Collider* collider : object->GetComponentsInChildren<engine::Collider>(true))
                collider->SetEnabled(false);
}

void RoadMapChunk::Breathe(engine::SceneObject& decoration, float scale, KRandom::Generator& random) {
    const float low = 1.0f - BREATHE_SCALE_CHANGE * 0.5f;
    const float high = 1.0f + BREATHE_SCALE_CHANGE * 0.5f;
    decoration.GetTransform().SetLocalScale(engine::Vec3(low, high, low) * scale);
    // The tween outlasts this call, so it holds a handle, and its alive test covers a destroyed
    // decoration. Setting the decoration as target is what lets OnRecycle kill the tween by
    // object.
    engine::Handle<engine::SceneObject> handle(&decoration);
    GetWorld()
        .Tweens()
        .To([handle] { return handle->GetTransform().GetLocalScale(); },
            [handle](engine::Vec3 value) { handle->GetTransform().SetLocalScale(value); },
            engine::Vec3(high, low, high) * scale, random.Range(1.0f, 3.0f))
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetUpdate(true)
        .SetTarget(&decoration)
        .SetAlive([handle] { return handle.IsValid(); });
}

void RoadMapChunk::OnRecycle() {
    StopAnimations();
    RoadMapManager* manager = RoadMapManager::instance;
    for (const auto& decoration : decorations) {
        engine::SceneObject* object = decoration.Get();
        if (!object) continue;
        // A decoration that goes back to the pool is not destroyed, so the alive test would let
        // its tween run on. It has to be killed before the object is handed over.
        GetWorld().Tweens().Kill(object);
        SetLayerDown(*object, 0);
        if (manager)
            manager->ReturnDecoration(object);
        else
            GetWorld().Destroy(object);
    }
    // Leftover handles would block free points in the next Init and be returned a second time by
    // the next recycle.
    decorations.clear();
}

}  // namespace blockfall
