/*
 * Places the camera for each level and moves it on game events. Start subscribes to the events and
 * records the resting position, angles and far clip distance, which the later moves build on.
 * SetCameraPosition works out the size and position of the view directly, while skin previews go
 * through SwingTo, whose tweens run until they finish or are killed. The shake is a routine that
 * remembers where it began, so that it can be cut short at any point.
 */
#include "src/gameplay/CameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiSystem.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/GameTime.h"
#include "src/core/Singleton.h"

namespace blockfall {

namespace {
bool IsUnset(engine::Vec3 v) { return v == engine::Vec3(-1.0f); }
}  // namespace

CameraController::~CameraController() { Singleton::ClearInstance(this); }

void CameraController::Awake() { Singleton::SetInstance(this); }

engine::Camera* CameraController::GetCamera() const { return GetComponent<engine::Camera>(); }

void CameraController::Start() {
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        // Stopping the routine alone would leave the camera at its last shake offset; EndShake
        // puts it back.
        events->AddListener<Events::Progression::Revive>(this, [this] {
            StopAllRoutines();
            EndShake();
        });
        events->AddListener<Events::UI::WorldOccluded>(this, [this] {
            if (engine::Camera* camera = GetCamera()) camera->farClipPlane = OCCLUDED_FAR_CLIP;
        });
        events->AddListener<Events::UI::WorldNoLongerOccluded>(this, [this] {
            if (engine::Camera* camera = GetCamera()) camera->farClipPlane = initialFarClipPlane;
        });
        events->AddListener<Events::Skins::SkinPreviewStart>(
            this, [this](const Events::Skins::SkinPreviewStart&) { OnSkinPreviewStart(); });
        events->AddListener<Events::Skins::SkinPreviewEnd>(this, [this] { OnSkinPreviewEnd(); });
        // The camera takes no action on start or win; registered so the listeners read true.
        events->AddListener<Events::Progression::Start>(this, [] {});
        events->AddListener<Events::Progression::Fail>(this, [this] { StartRoutine(Shake()); });
        events->AddListener<Events::Progression::Win>(this, [] {});
    }
    if (engine::Camera* camera = GetCamera()) initialFarClipPlane = camera->farClipPlane;
    // A position set beforehand is kept, and the angles are then not recorded either, so the two
    // have to be set together.
    if (IsUnset(initialPosition)) {
        initialPosition = GetTransform().GetLocalPosition();
        initialAngles = GetTransform().GetLocalEulerAngles();
    }
}

void CameraController::OnInit() {
    // SwingTo gives its tweens this object as their target, so this one call ends a preview swing
    // still under way.
    GetWorld().Tweens().Kill(&GetSceneObject());
    StopAllRoutines();
    EndShake();
    GetTransform().SetLocalEulerAngles(initialAngles);
}

engine::Routine CameraController::Shake() {
    // Ends an earlier shake first, or its offset would be taken as the new resting place.
    EndShake();
    shakeBase = GetTransform().GetLocalPosition();
    // On real time: the fail's slow motion must not stretch the jolt.
    const PlayAreaConfig& area = App::GetPlayArea();
    for (float elapsed = 0.0f; elapsed < area.failShakeSeconds; elapsed += GameTime::UnscaledDeltaTime()) {
        // Fades in a straight line: halfway through, the jolt has half its amplitude. A duration
        // of 0 never enters the loop, so nothing is divided by it.
        const float strength = area.failShakeAmplitude * (1.0f - elapsed / area.failShakeSeconds);
        const engine::Vec3 offset(std::sin(elapsed * 83.0f), 0.0f, std::sin(elapsed * 61.0f + 1.3f));
        GetTransform().SetLocalPosition(*shakeBase + offset * strength);
        co_await engine::NextFrame{};
    }
    EndShake();
}

void CameraController::EndShake() {
    // An empty base means there is no shake to undo. Clearing it below keeps a later call from
    // pulling the camera back to an old place.
    if (!shakeBase) return;
    GetTransform().SetLocalPosition(*shakeBase);
    shakeBase.reset();
}

float CameraController::HudTopBand() const {
    // The HUD hangs below a cut-out at the top of the screen, and its band with it.
    const engine::UiSystem& ui = GetWorld().GetExtension<engine::UiSystem>();
    const float height = ui.GetScreenSize().y;
    // On a screen 2000 high whose safe area ends at 1900, the cut-out adds 0.05 to the band.
    const float cutOut = height > 0.0f ? std::max(height - ui.GetSafeArea().max.y, 0.0f) / height : 0.0f;
    return App::GetPlayArea().hudTopBand + cutOut;
}

void CameraController::SetCameraPosition(const LevelFrame& frame) {
    engine::Camera* camera = GetCamera();
    if (!camera) return;
    // Tilt and height come from the recorded start values, so framing level after level does not
    // drift.
    const float tilt = glm::radians(initialAngles.x);
    // The orthographic camera only tilts about x: a point's height on screen is y cos α + z sin α.
    auto up = [&](float y, float z) { return y * std::cos(tilt) + z * std::sin(tilt); };
    // Blocks that reach nearer than the round wall's arc move the near edge down to them.
    const float nearEdge = std::min(up(0.0f, -frame.wallRadius), up(0.0f, frame.blocks.Min().z));
    const float farWall = up(frame.wallHeight, frame.wallRadius) - nearEdge;
    const float blocksTop = up(frame.blocks.Max().y, frame.blocks.Max().z) - nearEdge;
    const float aboveNearEdge = 1.0f - VIEWPORT_VERTICAL_START_RATIO;
    // The floor of 0.05 keeps the division below from meeting zero or a negative room when the
    // band takes up nearly the whole height.
    const float blockRoom = std::max(aboveNearEdge - HudTopBand(), 0.05f);
    // The visible height: the walls across the width, the far arc on screen, the blocks below the band.
    const float h = std::max({2.0f * frame.wallHalfWidth / camera->GetAspect(), farWall / aboveNearEdge,
                              blocksTop / blockRoom});
    // The size is half the visible height. With a half width of 10 and an aspect of 0.5 the walls
    // need 40; a far wall of 24 needs 24 / 0.8 = 30, so 40 wins and the size is 20.
    camera->orthographicSize = h * 0.5f;
    // The view's centre stands (0.5 - VIEWPORT_VERTICAL_START_RATIO) of the height above the near edge.
    const float y = initialPosition.y;
    // Solves y cos α + z sin α = centre for z, so the tilt must not be 0. With the near edge at
    // -10 and h at 40, the centre is at -10 + 0.3 * 40 = 2.
    const float z = (nearEdge + (0.5f - VIEWPORT_VERTICAL_START_RATIO) * h - y * std::cos(tilt)) / std::sin(tilt);
    GetTransform().SetLocalPosition({0.0f, y, z});
}

void CameraController::SwingTo(engine::Vec3 position, engine::Vec3 angles, float orthographicSize) {
    engine::TweenManager& tweens = GetWorld().Tweens();
    engine::SceneObject* self = &GetSceneObject();
    // Two swings at once would pull the camera both ways, so the earlier one ends and the new one
    // starts from wherever it got to.
    tweens.Kill(self);
    engine::Handle<engine::SceneObject> handle = self;
    auto alive = [handle] { return handle.IsValid(); };
    tweens
        .To([handle] { return handle->GetTransform().GetPosition(); },
            [handle](engine::Vec3 p) { handle->GetTransform().SetPosition(p); }, position, PREVIEW_DURATION)
        .SetEase(engine::Ease::InOutQuad)
        .SetTarget(self)
        .SetAlive(alive);
    tweens
        .To([handle] { return handle->GetTransform().GetRotation(); },
            [handle](engine::Quat q) { handle->GetTransform().SetRotation(q); }, engine::QuatFromEuler(angles),
            PREVIEW_DURATION)
        .SetEase(engine::Ease::InOutQuad)
        .SetTarget(self)
        .SetAlive(alive);
    engine::Handle<engine::Camera> camera = GetCamera();
    if (camera)
        tweens
            .To([camera] { return camera->orthographicSize; }, [camera](float size) { camera->orthographicSize = size; },
                orthographicSize, PREVIEW_DURATION)
            .SetEase(engine::Ease::InOutQuad)
            .SetTarget(self)
            .SetAlive([camera] { return camera.IsValid(); });
}

void CameraController::OnSkinPreviewStart() {
    engine::Camera* camera = GetCamera();
    // The level's size has to be recorded before the swing changes it; OnSkinPreviewEnd returns to
    // this value.
    if (camera) initialOrthographicSize = camera->orthographicSize;
    engine::Vec3 hole(0.0f);
    if (engine::SceneObject* holeObject = GetWorld().Find("Hole")) hole = holeObject->GetTransform().GetPosition();
    // Without a hole the view swings to the origin. A hole at x 3, z 4 puts the camera at (3, 25,
    // -27).
    SwingTo({hole.x, PREVIEW_HEIGHT, hole.z - PREVIEW_BACK_OFFSET}, {PREVIEW_TILT, 0.0f, 0.0f},
            PREVIEW_ORTHOGRAPHIC_SIZE);
}

void CameraController::OnSkinPreviewEnd() {
    // Back to the position recorded at start, as the level goes on under the start menu.
    engine::Vec3 position = initialPosition;
    // The recorded position is local, while SwingTo moves the camera in world space.
    if (engine::SceneObject* parent = GetSceneObject().GetParent())
        position = parent->GetTransform().TransformPoint(initialPosition);
    SwingTo(position, initialAngles, initialOrthographicSize);
}

}  // namespace blockfall
