#pragma once
// The materials that give blocks their colours: random normal and lethal ones, and the bonus palette.
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace blockfall {

class BlockMaterialManager : public engine::Component {
public:
    static inline BlockMaterialManager* instance = nullptr;

    std::vector<std::shared_ptr<engine::Material>> normalBlockMaterials;
    std::vector<std::shared_ptr<engine::Material>> lethalBlockMaterials;
    std::vector<std::shared_ptr<engine::Material>> bonusBlockMaterials;

    ~BlockMaterialManager() override;

    std::shared_ptr<engine::Material> GetNormalBlockMaterial() const;
    std::shared_ptr<engine::Material> GetLethalBlockMaterial() const;
    // The bonus colour `index` (1-based); nullptr when out of range.
    std::shared_ptr<engine::Material> GetBonusBlockMaterial(int index) const;

    // The shipped palettes (assets/config/BlockPalettes.json); a missing file logs and keeps defaults.
    void LoadPalettes(const std::filesystem::path& file);

protected:
    void Awake() override;
};

}  // namespace blockfall
