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

    // A tap on a locked bottom button: it shakes and a message says from which level it opens.
    struct LockedButtonFeedback {
        std::string message = "Unlocks at level {level}";  // {level}: the button's lock level
        float messageSeconds = 1.6f;                         // real seconds the message stays up
        float shakeSeconds = 0.45f;                          // real seconds of the shake
        float shakeDegrees = 9.0f;                           // tilt of the first swing, dying away
        int shakeSwings = 3;                                 // back-and-forth swings in the shake
    };
    // The one-time hint before the first level with red blocks.
    struct RedBlockHint {
        std::string text = "Avoid the red blocks!";
        float delaySeconds = 0.6f;             // real seconds after the level is ready to play
        float blockTurnDegreesPerSecond = 50.0f;  // the red block shown beside the text turns
    };

    int startMenuMinLevel = 3;
    std::vector<StartMenu::BottomButtonData> startMenuBottomButtons;
    bool hasStartOverlay = false;
    bool showRestartButton = true;
    bool showSkipLevelButton = true;
    std::map<StartMenu::BottomButton, ButtonLook> bottomButtonLooks;  // types missing here use built-in looks
    LockedButtonFeedback lockedButton;
    RedBlockHint redBlockHint;

    // The look of a type: the configured one, else the built-in one.
    ButtonLook LookOf(StartMenu::BottomButton type) const;
    // Reads a configuration file; on any error returns nullopt with `error` naming the file and field.
    static std::optional<CommonUiConfig> Load(const std::filesystem::path& file, std::string& error);
    // The shipped configuration, or the defaults (logged) when it cannot be read.
    static CommonUiConfig LoadShipped();

    // The locked button's message for a lock level.
    std::string LockedMessage(int lockLevel) const;

    static std::optional<StartMenu::BottomButton> ButtonFromName(const std::string& name);
    static const char* ButtonName(StartMenu::BottomButton type);
};

}  // namespace blockfall
