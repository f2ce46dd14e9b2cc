/*
 * Scatters road-map decorations around the playground by rejection sampling: a random position is
 * drawn, tested against the decorations already placed and the HUD band, and drawn again if it
 * fails. The list of handles ties the steps together, as the spacing test reads it and the
 * end-of-level cleanup empties it. Each new decoration must therefore join the list before the
 * next one is drawn.
 */
#include "src/levels/DecorationsGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/Singleton.h"
#include "src/features/roadmap/RoadMapManager.h"

namespace blockfall {

DecorationsGenerator::~DecorationsGenerator() { Singleton::ClearInstance(this); }

void DecorationsGenerator::Awake() { Singleton::SetInstance(this); }

void DecorationsGenerator::Start() {
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Core::End>(this, [this] { OnGameSceneEnd(); });
}

// Handles whose object is gone are skipped, so the result can be shorter than the stored list.
std::vector<engine::SceneObject*> DecorationsGenerator::GetDecorations() const {
    std::vector<engine::SceneObject*> placed;
    for (const auto& decoration : decorations)
        if (engine::SceneObject* object = decoration.Get()) placed.push_back(object);
    return placed;
}

void DecorationsGenerator::CreateDecorations(float playgroundRadius) {
    // A build without Events.Core.End before it would otherwise leave the last level's
    // decorations standing, out of every list, never to return to the pool.
    OnGameSceneEnd();
    RoadMapManager* roadMap = RoadMapManager::instance;
    if (!roadMap || !roadMap->DoesCurrentWorldHaveDecoration()) return;
    for (int i = 0; i < DECORATION_COUNT; ++i) {
        engine::SceneObject* decoration = CreateNewDecoration(playgroundRadius);
        // Null means either that no free place was found or that the road map gave no instance.
        // Both end the loop, and the decorations placed so far stay.
        if (!decoration) return;  // fewer decorations this level
        decorations.emplace_back(decoration);
    }
}

engine::Vec3 DecorationsGenerator::DrawPosition(float playgroundRadius) const {
    // t picks an angle from 60 to 120 degrees and side mirrors it to the other half. For example,
    // t = 0.5 with side = -1 gives -90 degrees, a point straight along negative z.
    const float t = KRandom::Range(0.0f, 1.0f);
    const float side = KRandom::Index(2) == 0 ? 1.0f : -1.0f;
    // In front of or behind the playground along z, never beside it.
    const float angle = glm::radians((t * DECORATION_ANGLE_RANGE + DECORATION_ANGLE_RANGE) * side);
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    const float viewHeight = camera ? 2.0f * camera->orthographicSize : 0.0f;
    const float nearest = playgroundRadius + MIN_DECORATION_MARGIN;
    // The max keeps the range from turning inside out. With a radius of 12 and an orthographic
    // size of 10, nearest is 17 but the view allows only 15, so the distance is 17 on every draw.
    // The same happens without a camera.
    const float farthest = std::max(nearest, viewHeight - VIEW_HEIGHT_DECORATION_MARGIN);
    const float distance = KRandom::Range(nearest, farthest);
    return {std::cos(angle) * distance, 0.0f, std::sin(angle) * distance};
}

// Measures between object origins and takes no account of each decoration's random scale.
bool DecorationsGenerator::IsOccupied(engine::Vec3 position) const {
    return std::any_of(decorations.begin(), decorations.end(), [position](const auto& decoration) {
        const engine::SceneObject* object = decoration.Get();
        return object && glm::distance(object->GetTransform().GetPosition(), position) < MIN_DECORATIONS_DISTANCE;
    });
}

bool DecorationsGenerator::ReachesIntoHud(engine::Vec3 position) const {
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!camera) return false;
    // The tallest possible height, 6 units, stands in for the real one, because the scale is drawn
    // only after a position has been accepted. Screen y grows upwards here: with a band of 0.1 on
    // a 2000 pixel high screen, tops above 1800 are refused.
    const float top = camera->WorldToScreenPoint(position + engine::Vec3(0.0f, DECORATION_MAX_HEIGHT, 0.0f)).y;
    return top > camera->GetPixelSize().y * (1.0f - App::GetPlayArea().countersBand);
}

engine::SceneObject* DecorationsGenerator::CreateNewDecoration(float playgroundRadius) {
    engine::Vec3 position{0.0f};
    bool found = false;
    for (int draw = 0; draw < MAX_POSITION_DRAWS && !found; ++draw) {
        position = DrawPosition(playgroundRadius);
        found = !IsOccupied(position) && !ReachesIntoHud(position);
    }
    if (!found) {
        engine::Log::Info("No free place for decoration " + std::to_string(decorations.size() + 1) + " after " +
                          std::to_string(MAX_POSITION_DRAWS) + " draws; this level gets " +
                          std::to_string(decorations.size()),
                          ToString());
        return nullptr;
    }
    // The road map is used without a check because CreateDecorations, the caller, has already
    // returned if there is none.
    engine::SceneObject* decoration = RoadMapManager::instance->GetCurrentWorldDecorationInstance(&GetSceneObject());
    if (!decoration) return nullptr;
    engine::Transform& transform = decoration->GetTransform();
    transform.SetPosition(position);
    transform.SetLocalEulerAngles({0.0f, KRandom::Range(0.0f, 360.0f), 0.0f});
    // The factor runs from 0.5 to 1.5, giving a uniform scale from 2 to 6. Setting the whole
    // transform here matters for pooled objects, which may still carry values from an earlier use.
    transform.SetLocalScale(engine::Vec3((KRandom::Range(-0.5f, 0.5f) + 1.0f) * DECORATION_SIZE));
    // The pool keeps them off; a placed decoration is solid.
    for (engine::Collider* collider : decoration->GetComponentsInChildren<engine::Collider>(true))
        collider->SetEnabled(true);
    return decoration;
}

void DecorationsGenerator::OnGameSceneEnd() {
    RoadMapManager* roadMap = RoadMapManager::instance;
    for (const auto& decoration : decorations) {
        engine::SceneObject* object = decoration.Get();
        if (!object) continue;  // destroyed with its scene: nothing to give back
        // Without a road map there is no pool to take the object back, so it is destroyed instead.
        if (roadMap)
            roadMap->ReturnDecoration(object);
        else
            GetWorld().Destroy(object);
    }
    // Emptying the list makes a second call harmless, which CreateDecorations relies on when the
    // end event has already run. It also keeps returned objects from blocking positions in the
    // next level.
    decorations.clear();
}

}  // namespace blockfall
