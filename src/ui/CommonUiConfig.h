#pragma once
// The configuration of the game's common screens (assets/config/CommonUiConfig.json): from which
// level the start menu shows its bottom bar, which buttons it holds, and what the in-level menu
// and the start overlay offer.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/ui/menus/StartMenu.h"

namespace blockfall {

struct CommonUiConfig {
    static constexpr const char* FILE_NAME = "CommonUiConfig.json";

    // How one bottom-button type is drawn: its label and its icon (a code point of the icon font).
    struct ButtonLook {
        std::string label;
        uint32_t icon = 0;
    };

    int startMenuMinLevel = 3;
    std::vector<StartMenu::BottomButtonData> startMenuBottomButtons;
    bool hasStartOverlay = false;
    bool showRestartButton = true;
    bool showSkipLevelButton = true;
    std::map<StartMenu::BottomButton, ButtonLook> bottomButtonLooks;  // types missing here use built-in looks

    // The look of a type: the configured one, else the built-in one.
    ButtonLook LookOf(StartMenu::BottomButton type) const;
    // Reads a configuration file; on any error returns nullopt with `error` naming the file and field.
    static std::optional<CommonUiConfig> Load(const std::filesystem::path& file, std::string& error);
    // The shipped configuration, or the defaults (logged) when it cannot be read.
    static CommonUiConfig LoadShipped();

    static std::optional<StartMenu::BottomButton> ButtonFromName(const std::string& name);
    static const char* ButtonName(StartMenu::BottomButton type);
};

}  // namespace blockfall
