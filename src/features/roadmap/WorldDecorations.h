#pragma once
// The worlds' decorations, generated in code: low-poly meshes with vertex colours, each template
// handing its copies a few shape variants in turn (a handful of batches, yet no two neighbours alike).
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Template;
class World;
}  // namespace engine

namespace blockfall {

class WorldDecorations {
public:
    // The names a world may give as its decoration.
    static std::vector<std::string> Names();
    // A new template of a named decoration; nullptr (with an error line) for an unknown name.
    // Copies carry a ReusableObject, a mesh renderer and a box collider.
    static const engine::Template* Create(engine::World& world, std::string_view name);
};

}  // namespace blockfall
