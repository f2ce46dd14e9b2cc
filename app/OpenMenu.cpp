/*
 * Presses one button of the start menu's bottom bar, picked by name, once the game scene has
 * settled and that menu is active. Step is polled frame by frame and returns false until then; it
 * makes a single attempt, and later calls just return true. A refusal is kept as a message for the
 * caller to read.
 */
#include "app/OpenMenu.h"

#include <algorithm>
#include <cctype>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "src/core/SceneTransitionManager.h"
#include "src/progression/LevelManager.h"
#include "src/ui/CommonUiConfig.h"
#include "src/ui/UiManager.h"
#include "src/ui/menus/StartMenu.h"

namespace blockfall {

bool OpenMenu::Step() {
    if (done) return true;
    const SceneTransitionManager* transitions = SceneTransitionManager::instance;
    if (!transitions || transitions->IsTransitioning() ||
        transitions->GetCurrentScene() != SceneTransitionManager::Scene::GAME || !UiManager::instance)
        return false;
    StartMenu* menu = UiManager::instance->Get<StartMenu>();
    if (!menu || !UiManager::instance->IsActive<StartMenu>() || menu->GetBottomButtons().empty()) return false;
    // Set before the attempt, so neither a press nor a refusal is ever repeated.
    done = true;
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper == "CHALLENGES") upper = "CHALLENGE";
    const std::optional<StartMenu::BottomButton> type = CommonUiConfig::ButtonFromName(upper);
    const auto& data = menu->GetBottomButtonData();
    const auto& buttons = menu->GetBottomButtons();
    for (size_t i = 0; i < data.size() && i < buttons.size(); ++i) {
        // An unknown name leaves type empty, so no entry matches and the error after the loop is
        // reached.
        if (!type || data[i].type != *type) continue;
        const int level = LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 1;
        if (level < data[i].lockLevel) {
            error = "--open " + name + ": the button is locked until level " + std::to_string(data[i].lockLevel) +
                    " (the player is at level " + std::to_string(level) + ")";
            return true;
        }
        engine::SceneObject* object = buttons[i].Get();
        engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
        // Runs the click handlers directly, without moving a pointer or waiting for the bar to
        // slide in.
        if (button) button->onClick.Invoke();
        return true;
    }
    error = "--open " + name + ": the start menu has no such button";
    return true;
}

}  // namespace blockfall
