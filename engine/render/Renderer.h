#pragma once
// Renderers: components that draw something; the render system batches them by mesh and material.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class Renderer : public Component {
public:
    // World-space box of what is drawn.
    virtual Bounds GetBounds() const = 0;
    virtual bool IsParticleRenderer() const { return false; }

    // A tint of this renderer alone, multiplied with its material's colour (white: none).
    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }

private:
    Color color{1.0f};
};

class MeshRenderer final : public Renderer {
public:
    explicit MeshRenderer(std::shared_ptr<const Mesh> mesh = nullptr, std::shared_ptr<Material> material = nullptr)
        : mesh(std::move(mesh)), sharedMaterial(std::move(material)) {}

    const std::shared_ptr<const Mesh>& GetMesh() const { return mesh; }
    void SetMesh(std::shared_ptr<const Mesh> value) { mesh = std::move(value); }
    // The material this renderer shares with others (null draws the default white).
    const std::shared_ptr<Material>& GetSharedMaterial() const { return sharedMaterial; }
    void SetSharedMaterial(std::shared_ptr<Material> value);
    // This renderer's own material: on first use a copy of the shared one (or of the default)
    // replaces it, so later changes touch this renderer only.
    Material& GetMaterial();
    // The mesh's local box carried to world space (a box around the transformed box's corners).
    Bounds GetBounds() const override;
    // The exact world-space box of every transformed vertex.
    Bounds GetExactBounds() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderWorld;

    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<Material> sharedMaterial;
    bool ownsMaterial = false;  // sharedMaterial is this renderer's own copy
    int renderSlot = -1;        // index in the render world's list while enabled
};

}  // namespace engine
