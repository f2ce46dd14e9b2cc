#pragma once
// Renderers: components that draw something; the frame loop's render step batches them.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class Renderer : public Component {
public:
    // World-space box of what is drawn.
    virtual Bounds GetBounds() const = 0;
    virtual bool IsParticleRenderer() const { return false; }

    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }

private:
    Color color{1.0f};
};

class MeshRenderer final : public Renderer {
public:
    explicit MeshRenderer(std::shared_ptr<const Mesh> mesh = nullptr) : mesh(std::move(mesh)) {}

    const std::shared_ptr<const Mesh>& GetMesh() const { return mesh; }
    void SetMesh(std::shared_ptr<const Mesh> value) { mesh = std::move(value); }
    // The mesh's local box carried to world space (a box around the transformed box's corners).
    Bounds GetBounds() const override;
    // The exact world-space box of every transformed vertex.
    Bounds GetExactBounds() const;

private:
    std::shared_ptr<const Mesh> mesh;
};

}  // namespace engine
