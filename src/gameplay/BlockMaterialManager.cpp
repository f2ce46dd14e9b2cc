/*
 * Hands out the materials that colour the blocks and replaces the default palettes from a JSON
 * file. LoadPalettes reads the three lists through ReadPalette, which throws a FieldError at the
 * first bad entry; the error is caught and logged here. Normal and lethal colours are drawn at
 * random, while bonus colours are looked up by number.
 */
#include "src/gameplay/BlockMaterialManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"
#include "engine/scene/World.h"
#include "src/core/KRandom.h"

namespace blockfall {
namespace {

std::shared_ptr<engine::Material> Pick(const std::vector<std::shared_ptr<engine::Material>>& list) {
    // An empty palette gives null, before an index is drawn from a range of zero.
    if (list.empty()) return nullptr;
    return list[static_cast<size_t>(KRandom::Index(static_cast<int>(list.size())))];
}

std::vector<std::shared_ptr<engine::Material>> ReadPalette(const nlohmann::json& root, const std::string& name) {
    using engine::ConfigFile::FieldError;
    // An empty list passes this check and gives an empty palette.
    if (!root.contains(name) || !root.at(name).is_array()) throw FieldError{name, "must be a list of colours"};
    std::vector<std::shared_ptr<engine::Material>> out;
    const nlohmann::json& colours = root.at(name);
    for (size_t i = 0; i < colours.size(); ++i) {
        const nlohmann::json& entry = colours[i];
        const std::string field = name + "[" + std::to_string(i) + "]";
        // Values after the third are ignored and alpha stays 1: [0.2, 0.4, 0.6, 0.5] gives an
        // opaque colour.
        if (!entry.is_array() || entry.size() < 3) throw FieldError{field, "a colour needs [r, g, b]"};
        engine::Color c{1.0f};
        for (size_t k = 0; k < 3; ++k)
            c[static_cast<int>(k)] =
                engine::ConfigFile::NumberInRange(entry[k], field + "[" + std::to_string(k) + "]", 0.0f, 1.0f);
        out.push_back(std::make_shared<engine::Material>(c, name));
    }
    return out;
}

}  // namespace

BlockMaterialManager::~BlockMaterialManager() {
    // A later copy that removed itself must not clear the pointer to the manager that stayed.
    if (instance == this) instance = nullptr;
}

void BlockMaterialManager::Awake() {
    // The first manager stays; a later copy removes itself with its object.
    if (instance && instance != this) {
        GetWorld().Destroy(&GetSceneObject());
        return;
    }
    instance = this;
}

void BlockMaterialManager::LoadPalettes(const std::filesystem::path& file) {
    std::optional<std::string> text = engine::ReadFile(file);
    if (!text) {
        engine::Log::Error("PALETTES: [" + file.string() + "] cannot be read; blocks keep the default colours");
        return;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // catches.
    const nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        engine::Log::Error("PALETTES: [" + file.string() + "] is not a JSON object; blocks keep the default colours");
        return;
    }
    // All three or none, so a bad entry never leaves the palettes half replaced.
    try {
        auto normal = ReadPalette(root, "normal");
        auto lethal = ReadPalette(root, "lethal");
        auto bonus = ReadPalette(root, "bonus");
        normalBlockMaterials = std::move(normal);
        lethalBlockMaterials = std::move(lethal);
        bonusBlockMaterials = std::move(bonus);
    } catch (const engine::ConfigFile::FieldError& e) {
        engine::Log::Error("PALETTES: " + engine::ConfigFile::Describe(file, e) + "; blocks keep the default colours");
    }
}

std::shared_ptr<engine::Material> BlockMaterialManager::GetNormalBlockMaterial() const { return Pick(normalBlockMaterials); }

std::shared_ptr<engine::Material> BlockMaterialManager::GetLethalBlockMaterial() const { return Pick(lethalBlockMaterials); }

std::shared_ptr<engine::Material> BlockMaterialManager::GetBonusBlockMaterial(int index) const {
    // With five colours, 1 to 5 map to entries 0 to 4, while 0 and 6 give null. CubeController
    // then falls back to a normal or lethal material.
    if (index < 1 || index > static_cast<int>(bonusBlockMaterials.size())) return nullptr;
    return bonusBlockMaterials[static_cast<size_t>(index - 1)];
}

}  // namespace blockfall
