#include "src/gameplay/CameraController.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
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
    if (IsUnset(initialPosition)) {
        initialPosition = GetTransform().GetLocalPosition();
        initialAngles = GetTransform().GetLocalEulerAngles();
    }
}

void CameraController::OnInit() {
    GetWorld().Tweens().Kill(&GetSceneObject());
    StopAllRoutines();
    EndShake();
    GetTransform().SetLocalEulerAngles(initialAngles);
}

engine::Routine CameraController::Shake() {
    EndShake();
    shakeBase = GetTransform().GetLocalPosition();
    // On real time: the fail's slow motion must not stretch the jolt.
    for (float elapsed = 0.0f; elapsed < SHAKE_DURATION; elapsed += GameTime::UnscaledDeltaTime()) {
        const float strength = SHAKE_AMPLITUDE * (1.0f - elapsed / SHAKE_DURATION);
        const engine::Vec3 offset(std::sin(elapsed * 83.0f), 0.0f, std::sin(elapsed * 61.0f + 1.3f));
        GetTransform().SetLocalPosition(*shakeBase + offset * strength);
        co_await engine::NextFrame{};
    }
    EndShake();
}

void CameraController::EndShake() {
    if (!shakeBase) return;
    GetTransform().SetLocalPosition(*shakeBase);
    shakeBase.reset();
}

void CameraController::SetCameraPosition(float horizontalSize, float levelMinZBound) {
    engine::Camera* camera = GetCamera();
    if (!camera) return;
    const float h = horizontalSize / camera->GetAspect();  // visible height
    camera->orthographicSize = h * 0.5f;
    const float tilt = glm::radians(initialAngles.x);
    const float y = initialPosition.y;
    const float z = levelMinZBound - VIEWPORT_VERTICAL_START_RATIO * h / std::sin(tilt) + 0.5f * h / std::sin(tilt) -
                    y / std::tan(tilt);
    GetTransform().SetLocalPosition({0.0f, y, z});
}

void CameraController::SwingTo(engine::Vec3 position, engine::Vec3 angles, float orthographicSize) {
    engine::TweenManager& tweens = GetWorld().Tweens();
    engine::SceneObject* self = &GetSceneObject();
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
    if (camera) initialOrthographicSize = camera->orthographicSize;
    engine::Vec3 hole(0.0f);
    if (engine::SceneObject* holeObject = GetWorld().Find("Hole")) hole = holeObject->GetTransform().GetPosition();
    SwingTo({hole.x, PREVIEW_HEIGHT, hole.z - PREVIEW_BACK_OFFSET}, {PREVIEW_TILT, 0.0f, 0.0f},
            PREVIEW_ORTHOGRAPHIC_SIZE);
}

void CameraController::OnSkinPreviewEnd() {
    // Back to the position recorded at start, as the level goes on under the start menu.
    engine::Vec3 position = initialPosition;
    if (engine::SceneObject* parent = GetSceneObject().GetParent())
        position = parent->GetTransform().TransformPoint(initialPosition);
    SwingTo(position, initialAngles, initialOrthographicSize);
}

}  // namespace blockfall
