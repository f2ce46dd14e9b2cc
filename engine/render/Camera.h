#pragma once
// A camera: how the world is seen (orthographic or perspective), what is cleared behind it, and
// the conversions between world, viewport (0..1 from the bottom left) and screen pixels.
//
// The camera looks along its transform's forward (+Z) with +Y up and +X to the right on screen.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/render/Ray.h"
#include "engine/scene/Component.h"

namespace engine {

class World;

class Camera final : public Component {
public:
    enum class ClearFlags {
        SKY,          // a vertical gradient from skyColor (top) to backgroundColor (bottom)
        SOLID_COLOR,  // backgroundColor
        DEPTH_ONLY,   // keeps the colour of cameras drawn before, clears depth and stencil
        NOTHING,
    };
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";
    static constexpr uint32_t EVERYTHING = 0xFFFFFFFFu;

    bool orthographic = true;
    float orthographicSize = 5.0f;  // half the visible height, in world units
    float fieldOfView = 60.0f;      // vertical, in degrees; perspective only
    float nearClipPlane = 0.3f;     // distances along the view direction
    float farClipPlane = 1000.0f;
    ClearFlags clearFlags = ClearFlags::SKY;
    Color backgroundColor{0.86f, 0.93f, 0.98f, 1.0f};  // the horizon of the sky, or the solid colour
    Color skyColor{0.53f, 0.75f, 0.95f, 1.0f};         // the top of the sky gradient
    float depth = 0.0f;                                // cameras draw in increasing depth
    uint32_t cullingMask = EVERYTHING;                 // bit n set: objects on layer n are drawn
    Vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};                 // viewport on the screen: x, y, width, height in 0..1

    // The first enabled camera tagged "MainCamera" of the world; null when there is none.
    static Camera* Main(const World& world);

    // Width over height: the viewport's unless set.
    float GetAspect() const;
    void SetAspect(float aspect);
    void ResetAspect() { aspectOverride = 0.0f; }
    Vec2 GetPixelSize() const;  // the viewport in screen pixels

    Mat4 GetViewMatrix() const;        // world to eye space (GL convention: looking down -Z)
    Mat4 GetProjectionMatrix() const;  // eye to clip space
    Mat4 GetViewProjectionMatrix() const { return GetProjectionMatrix() * GetViewMatrix(); }

    // Viewport x and y in 0..1 from the bottom left; z is the distance in front of the camera.
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    // Screen pixels from the bottom left of the screen; z as above.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec2 ScreenToViewportPoint(Vec2 screen) const;
    // The ray from the near plane through a screen pixel (parallel rays for an orthographic camera).
    Ray ScreenPointToRay(Vec2 screen) const;
    Ray ViewportPointToRay(Vec2 viewport) const;
    // Whether the camera draws objects of this layer.
    bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float aspectOverride = 0.0f;  // 0: follow the viewport
};

}  // namespace engine
