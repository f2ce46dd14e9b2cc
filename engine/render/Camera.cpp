/*
 * Builds a camera's view and projection matrices and converts points between world, viewport and
 * screen. Screen conversions pass through viewport coordinates, so the camera's rectangle is
 * applied in one step and the projection in another. Enabling and disabling enter the camera in
 * the world's render list and take it out, and the search for the main camera reads that list.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Camera* Camera::Main(const World& world) {
    const RenderWorld* render = world.FindExtension<RenderWorld>();
    if (!render) return nullptr;
    // With several tagged cameras the first in the list wins; disabled ones have been removed from
    // it.
    for (Camera* camera : render->Cameras())
        if (camera->GetSceneObject().CompareTag(MAIN_CAMERA_TAG)) return camera;
    return nullptr;
}

void Camera::OnEnable() { GetWorld().GetExtension<RenderWorld>().Add(*this); }

void Camera::OnDisable() { GetWorld().GetExtension<RenderWorld>().Remove(*this); }

float Camera::GetAspect() const {
    if (aspectOverride > 0.0f) return aspectOverride;
    const Vec2 pixels = GetPixelSize();
    // A full 540x960 viewport gives 0.5625; a height of zero gives 1 instead of dividing by zero.
    return pixels.y > 0.0f ? pixels.x / pixels.y : 1.0f;
}

void Camera::SetAspect(float aspect) {
    // Written as a negation so that NaN is refused too. Zero can't be set here because it stands
    // for following the viewport.
    if (!(aspect > 0.0f)) {
        Log::Error("Camera aspect must be positive; keeping the current one", GetName());
        return;
    }
    aspectOverride = aspect;
}

Vec2 Camera::GetPixelSize() const {
    const Vec2 screen = GetWorld().GetExtension<Screen>().GetSize();
    return Vec2(screen.x * rect.z, screen.y * rect.w);
}

Mat4 Camera::GetViewMatrix() const {
    const Transform& transform = GetTransform();
    const Quat rotation = transform.GetRotation();
    const Vec3 position = transform.GetPosition();
    const Vec3 right = rotation * Vec3(1, 0, 0);
    const Vec3 up = rotation * Vec3(0, 1, 0);
    const Vec3 forward = rotation * Vec3(0, 0, 1);
    // Rows right, up and -forward: the eye looks down -Z as GL expects, and world +X stays on the
    // right of the screen.
    Mat4 view(1.0f);
    for (int column = 0; column < 3; ++column) {
        view[column][0] = right[column];
        view[column][1] = up[column];
        view[column][2] = -forward[column];
    }
    // Moves the eye to the origin. For an unrotated camera at (0, 0, -10), the third value is -10,
    // so the world origin lands at eye z = -10, ten units in front.
    view[3][0] = -glm::dot(right, position);
    view[3][1] = -glm::dot(up, position);
    view[3][2] = glm::dot(forward, position);
    return view;
}

Mat4 Camera::GetProjectionMatrix() const {
    const float aspect = GetAspect();
    if (orthographic) {
        const float h = orthographicSize;
        // A size of 5 with aspect 0.5625 shows 5 units up and down from the centre and 2.8125 to
        // each side.
        return glm::ortho(-h * aspect, h * aspect, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Vec4 eye = GetViewMatrix() * Vec4(world, 1.0f);
    const Vec4 clip = GetProjectionMatrix() * eye;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // Maps -1..1 to 0..1. The z is the distance along the view direction, negative for a point
    // behind the camera, so callers should check it before using x and y.
    return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z);
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    const float distance = viewport.z;
    const float aspect = GetAspect();
    // Half the visible height at that distance: 60 degrees at distance 10 gives 10 * tan(30°),
    // about 5.77. An orthographic view has the same height at every distance.
    const float halfHeight = orthographic ? orthographicSize : distance * std::tan(glm::radians(fieldOfView) * 0.5f);
    const Vec4 eye((viewport.x * 2.0f - 1.0f) * halfHeight * aspect, (viewport.y * 2.0f - 1.0f) * halfHeight, -distance,
                   1.0f);
    return Vec3(glm::inverse(GetViewMatrix()) * eye);
}

Vec2 Camera::ScreenToViewportPoint(Vec2 screen) const {
    const Vec2 screenSize = GetWorld().GetExtension<Screen>().GetSize();
    const Vec2 origin(rect.x * screenSize.x, rect.y * screenSize.y);
    const Vec2 pixels = GetPixelSize();
    // A viewport without width or height answers 0 on that axis.
    return Vec2(pixels.x > 0 ? (screen.x - origin.x) / pixels.x : 0.0f,
                pixels.y > 0 ? (screen.y - origin.y) / pixels.y : 0.0f);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 viewport = WorldToViewportPoint(world);
    const Vec2 screenSize = GetWorld().GetExtension<Screen>().GetSize();
    const Vec2 pixels = GetPixelSize();
    return Vec3(rect.x * screenSize.x + viewport.x * pixels.x, rect.y * screenSize.y + viewport.y * pixels.y,
                viewport.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ViewportToWorldPoint(Vec3(ScreenToViewportPoint(Vec2(screen)), screen.z));
}

Ray Camera::ViewportPointToRay(Vec2 viewport) const {
    const Vec3 nearPoint = ViewportToWorldPoint(Vec3(viewport, nearClipPlane));
    if (orthographic) return Ray{nearPoint, glm::normalize(GetTransform().GetRotation() * Vec3(0, 0, 1))};
    // The direction runs from the eye through the near point, so the near plane must lie at a
    // distance above zero; at zero both points coincide and there is no direction to normalise.
    return Ray{nearPoint, glm::normalize(nearPoint - GetTransform().GetPosition())};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace engine
