#include "src/gameplay/BlockMaterialManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/scene/World.h"
#include "src/core/KRandom.h"

namespace blockfall {
namespace {

std::shared_ptr<engine::Material> Pick(const std::vector<std::shared_ptr<engine::Material>>& list) {
    if (list.empty()) return nullptr;
    return list[static_cast<size_t>(KRandom::Index(static_cast<int>(list.size())))];
}

std::vector<std::shared_ptr<engine::Material>> ReadPalette(const nlohmann::json& colours, const std::string& name) {
    std::vector<std::shared_ptr<engine::Material>> out;
    for (const auto& entry : colours) {
        if (!entry.is_array() || entry.size() < 3) throw std::runtime_error(name + ": a colour needs [r, g, b]");
        engine::Color c(entry[0].get<float>(), entry[1].get<float>(), entry[2].get<float>(), 1.0f);
        out.push_back(std::make_shared<engine::Material>(c, name));
    }
    return out;
}

}  // namespace

BlockMaterialManager::~BlockMaterialManager() {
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
    try {
        const nlohmann::json root = nlohmann::json::parse(*text);
        normalBlockMaterials = ReadPalette(root.at("normal"), "normal");
        lethalBlockMaterials = ReadPalette(root.at("lethal"), "lethal");
        bonusBlockMaterials = ReadPalette(root.at("bonus"), "bonus");
    } catch (const std::exception& e) {
        engine::Log::Error("PALETTES: [" + file.string() + "] is malformed: " + e.what());
    }
}

std::shared_ptr<engine::Material> BlockMaterialManager::GetNormalBlockMaterial() const { return Pick(normalBlockMaterials); }

std::shared_ptr<engine::Material> BlockMaterialManager::GetLethalBlockMaterial() const { return Pick(lethalBlockMaterials); }

std::shared_ptr<engine::Material> BlockMaterialManager::GetBonusBlockMaterial(int index) const {
    if (index < 1 || index > static_cast<int>(bonusBlockMaterials.size())) return nullptr;
    return bonusBlockMaterials[static_cast<size_t>(index - 1)];
}

}  // namespace blockfall
