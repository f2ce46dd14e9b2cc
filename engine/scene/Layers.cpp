/*
 * Keeps one process-wide table of layer names, filled with the defaults on first use. Lookups read
 * it directly, while renaming and resetting overwrite it in place.
 */
#include "engine/scene/Layers.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

using NameTable = std::array<std::string, SceneObject::LAYER_COUNT>;

NameTable DefaultNames() {
    NameTable names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    return names;
}

NameTable& Names() {
    static NameTable names = DefaultNames();
    return names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // of them, index 3 by default.
    if (name.empty()) return -1;
    const NameTable& names = Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// The result refers into the table, so a later SetName or reset changes the text the caller sees.
const std::string& Layers::LayerToName(int index) {
    static const std::string NONE;
    if (index < 0 || index >= SceneObject::LAYER_COUNT) return NONE;
    return Names()[static_cast<size_t>(index)];
}

void Layers::SetName(int index, std::string name) {
    if (index < 0 || index >= SceneObject::LAYER_COUNT) {
        Log::Error("A layer index must be in 0..31, not " + std::to_string(index), "Layers");
        return;
    }
    Names()[static_cast<size_t>(index)] = std::move(name);
}

void Layers::ResetToDefaults() { Names() = DefaultNames(); }

}  // namespace engine
