#pragma once
// The skin catalogue (assets/config/SkinsConfig.json): the packs in tab order, each with its skins
// in catalogue order (an id and the name of its look, SkinLooks), the gem price of a skin bought on
// each menu page, how the menus turn and animate its skins, and the name of its save file in the
// older per-pack layout.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace blockfall {

struct SkinsConfig {
    static constexpr const char* FILE_NAME = "SkinsConfig.json";
    static constexpr const char* HOLE_PACK = "hole";  // the pack that dresses the hole; required

    // How the skins menu animates a pack's skins.
    enum class SkinAnimation { NONE = 0, ROTATE = 1, SWAY = 2 };

    struct Skin {
        std::string id;
        std::string look;  // a SkinLooks name; "none" for no visual
    };

    struct SkinPack {
        std::string id;
        std::vector<Skin> skins;  // menu page p holds skins 9p..9p+8; never empty
        std::vector<int> prices;  // gems per skin on page p: prices[min(p, size - 1)]; never empty
        std::array<float, 3> menuRotation{0.0f, 0.0f, 0.0f};  // Euler degrees wherever a menu shows a skin
        SkinAnimation menuElementAnimation = SkinAnimation::ROTATE;
        std::string legacySaveFile;  // the pack's file in the older layout (may never have existed)
    };

    std::vector<SkinPack> skinPacks;

    // The problems that make a catalogue unusable: no "hole" pack, a pack without skins or prices,
    // a negative price, a repeated id, an unknown look. Empty when it is sound.
    std::vector<std::string> Problems() const;

    // Reads and checks a file; nullopt with `error` naming the file and field on any problem.
    static std::optional<SkinsConfig> Load(const std::filesystem::path& file, std::string& error);
    // The shipped catalogue; when it cannot be used, the error is logged and the built-in minimal
    // catalogue (the hole's default look alone) is used instead.
    static SkinsConfig LoadShipped();
    static SkinsConfig BuiltIn();

    static const char* AnimationName(SkinAnimation animation);
};

}  // namespace blockfall
