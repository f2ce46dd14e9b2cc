#pragma once
// The ground plane and the openings cut into it. The ground is drawn everywhere but inside the
// openings (stencil), and an opening shows a dark pit below the ground in which whatever has
// fallen through stays visible; anything below the ground is seen only through an opening. The
// pit is shaded like a well seen from above (a light lip just inside the edge, light falling off to
// a dark middle, darker with depth) and the ground around the edge carries a soft shadow.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace engine {

// A horizontal plane at its object's height, centred on its object.
class Ground final : public Component {
public:
    Vec2 size{60.0f, 60.0f};             // along world X and Z, in world units
    float edgeFade = 20.0f;              // world units at the edges over which it fades into the sky
    // A faint texture: a soft checker of tiles in world space, and a darkening towards the edges
    // and corners of the view; 0 leaves either out.
    float tileSize = 0.0f;          // world units along a tile's side
    float tileContrast = 0.0f;      // fraction by which every other tile is darker
    float vignetteStrength = 0.0f;  // fraction of its brightness the ground loses in the view's corners
    std::shared_ptr<Material> material;  // null: the render system's light default

    float GetHeight() const;
    Bounds GetBounds() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A round opening in every ground, centred under its object.
class GroundOpening final : public Component {
public:
    float radius = 0.5f;                           // in the object's local units; scaled by its world X scale
    float depth = 4.0f;                            // world units of visible pit below the ground
    float rimWidth = 0.3f;                         // world units of the band on the ground around the edge
    Color wallColor{0.30f, 0.31f, 0.40f, 1.0f};    // the pit seen just inside the edge
    Color bottomColor{0.02f, 0.02f, 0.05f, 1.0f};  // the pit's middle
    float glowWidth = 0.8f;   // fraction of the radius over which the edge's light falls off towards the middle
    float depthShade = 0.35f; // fraction of its colour the pit loses where its deepest visible part is seen
    Color rimColor{0.05f, 0.05f, 0.10f, 0.45f};    // the shadow on the ground at the edge; fades out to nothing
    Color lipColor{1.0f, 1.0f, 1.0f, 0.0f};        // the light lip just inside the edge; alpha 0 draws none
    float lipWidth = 0.08f;                        // fraction of the radius the lip takes
    // The edge's outline where something stands between the camera and it (a tall level), so
    // the player always sees where the opening is; a width of 0 draws none.
    float hiddenRimWidth = 0.12f;                    // world units, just outside the edge
    Color hiddenRimColor{1.0f, 1.0f, 1.0f, 0.9f};

    float GetWorldRadius() const;
    Vec3 GetCenter() const;  // the object's position (the ground gives the height when drawn)

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
