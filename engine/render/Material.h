#pragma once
// How a surface looks: a colour with alpha and whether light shades it. Renderers share materials
// by pointer, and everything drawn with one mesh and one material is drawn in one batch.
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class Material {
public:
    Material() = default;
    explicit Material(Color color, std::string name = "Material") : name(std::move(name)), color(color) {}

    std::string name = "Material";
    Color color{1.0f};  // alpha below 1 draws blended after the opaque world; 0 skips drawing
    bool lit = true;    // ambient and directional light; false shows the flat colour

    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }
    float GetAlpha() const { return color.a; }
    void SetAlpha(float alpha) { color.a = alpha; }
    bool IsTransparent() const { return color.a < 1.0f; }
    // A separate copy (a renderer's own instance of a shared material).
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
};

}  // namespace engine
