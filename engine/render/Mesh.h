#pragma once
// Triangle mesh data shared by renderers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;

    // Box of the vertices in the mesh's own space; an empty box at the origin for no vertices.
    Bounds LocalBounds() const;
    static std::shared_ptr<Mesh> Cube(float size = 1.0f);  // unit cube centred on the origin
};

}  // namespace engine
