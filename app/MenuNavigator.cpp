#include "app/MenuNavigator.h"

#include <cmath>

#include "app/Game.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/core/SceneTransitionManager.h"
#include "src/features/idle/Idle.h"
#include "src/features/roadmap/RoadMap.h"
#include "src/features/chestroom/ChestRoomSource.h"
#include "src/levels/EnvironmentController.h"
#include "src/progression/LevelManager.h"
#include "src/ui/CommonUi.h"
#include "src/ui/UiManager.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/menus/StartMenu.h"
#include "src/ui/settings/RateOffer.h"

namespace blockfall {
namespace {

constexpr float SHOWN_ALPHA = 0.99f;     // this opaque, a screen has finished fading in
constexpr float GROWN_SCALE = 0.98f;     // this large, an appear animation has (nearly) ended
constexpr int START_UP_FRAME_LIMIT = 60 * 30;

struct OpenableScreen {
    const char* name;
    StartMenu::BottomButton button;
    const char* menu;  // the screen's object under the game canvas, or none for a screen of its own
};
constexpr OpenableScreen OPENABLE[] = {{"challenges", StartMenu::BottomButton::CHALLENGE, UiManager::CHALLENGES_MENU},
                                       {"skins", StartMenu::BottomButton::SKINS, UiManager::SKINS_MENU},
                                       {"idle", StartMenu::BottomButton::IDLE, nullptr},
                                       {"roulette", StartMenu::BottomButton::ROULETTE, UiManager::ROULETTE_MENU}};

engine::SceneObject* Canvas() {
    UiManager* ui = UiManager::instance;
    return ui && ui->GetCanvas() ? &ui->GetCanvas()->GetSceneObject() : nullptr;
}

bool LevelUp() {
    const SceneTransitionManager* transitions = SceneTransitionManager::instance;
    return transitions && !transitions->IsTransitioning() &&
           transitions->GetCurrentScene() == SceneTransitionManager::Scene::GAME && EnvironmentController::instance &&
           !EnvironmentController::instance->IsBuilding() && UiManager::instance;
}

}  // namespace

engine::SceneObject* MenuNavigator::FindShown(const std::string& path) const {
    engine::SceneObject* canvas = Canvas();
    engine::SceneObject* object = canvas ? canvas->Find(path) : nullptr;
    return object && !object->IsDestroyed() && object->IsActiveInHierarchy() ? object : nullptr;
}

bool MenuNavigator::IsTappable(const engine::SceneObject& object) {
    if (!object.IsActiveInHierarchy() || engine::CanvasGroup::AlphaAt(object) < SHOWN_ALPHA) return false;
    if (const auto* button = object.GetComponent<engine::Button>(); button && !button->IsInteractable()) return false;
    // The canvas's own scale fits the reference screen to the window; below it everything is 1 when grown.
    for (const engine::SceneObject* node = &object; node && !node->GetComponent<engine::Canvas>(); node = node->GetParent()) {
        const engine::Vec3 scale = node->GetTransform().GetLocalScale();
        if (std::abs(scale.x) < GROWN_SCALE || std::abs(scale.y) < GROWN_SCALE) return false;
    }
    return true;
}

void MenuNavigator::Tap(const engine::SceneObject& object) {
    const auto* rect = object.GetComponent<engine::RectTransform>();
    if (!rect) return;
    TapAt(rect->GetScreenRect().Center());
}

void MenuNavigator::TapAt(engine::Vec2 point) {
    // In a window the mouse is the input: the scripted pointer takes over for the tap alone.
    engine::Input& input = game.GetWorld().GetInput();
    engine::InputSource* before = input.GetSource();
    input.SetSource(&game.GetScriptedInput());
    game.GetScriptedInput().PointerDown(point);
    game.RunFrame();
    game.GetScriptedInput().PointerUp(point);
    game.RunFrame();
    input.SetSource(before);
}

bool MenuNavigator::TapWhenShown(const std::string& path, int maxFrames) {
    engine::SceneObject* object = nullptr;
    auto ready = [&] {
        object = FindShown(path);
        return object && IsTappable(*object);
    };
    if (!game.RunUntil(ready, maxFrames)) return false;
    Tap(*object);
    return true;
}

void MenuNavigator::CloseRoadMap() {
    // The map comes before some levels; a player taps it away first, on the coming level's button.
    RoadMap* map = RoadMap::instance;
    if (!map || !map->IsShown() || !LevelManager::instance) return;
    TapAt(map->ButtonScreenPoint(LevelManager::instance->GetCommonLevelNumber()));
}

bool MenuNavigator::RatingCardUp() const {
    // Until it has faded out it still takes the taps meant for what lies under it.
    const UiManager* ui = UiManager::instance;
    return ui && (ui->IsOnStack(ui->Get<RateOffer>()) || FindShown(RATE_OFFER_OBJECT) != nullptr);
}

void MenuNavigator::CloseRatingCard() {
    if (!RatingCardUp()) return;
    // The close button is drawn at its own scale: faded in and taking clicks is enough.
    engine::SceneObject* close = FindShown(std::string(RATE_OFFER_OBJECT) + "/Box/CloseButton");
    const auto* button = close ? close->GetComponent<engine::Button>() : nullptr;
    if (button && button->IsInteractable() && engine::CanvasGroup::AlphaAt(*close) >= SHOWN_ALPHA) Tap(*close);
}

bool MenuNavigator::OpenChestRoom(std::string& error) {
    if (!game.RunUntil(LevelUp, START_UP_FRAME_LIMIT)) {
        error = "the game did not start up";
        return false;
    }
    if (!ChestRoomSource::ChestAvailable()) {
        error = "the chest room needs 3 keys (the player holds " + std::to_string(ChestRoomSource::KeyCount()) + ")";
        return false;
    }
    // What the win screen's chest offer does when tapped; the rating card is closed first.
    game.RunUntil([this] {
        CloseRatingCard();
        return !RatingCardUp();
    }, SHOW_FRAME_LIMIT);
    UiManager::instance->Invoke("ShowChestRoomMenu");
    if (!game.RunUntil([&] { return FindShown(UiManager::CHEST_ROOM_MENU) != nullptr; }, 60)) {
        error = "the chest room did not come up";
        return false;
    }
    return true;
}

bool MenuNavigator::OpenFromStartMenu(const std::string& screen, std::string& error) {
    if (screen == "chestroom") return OpenChestRoom(error);
    const OpenableScreen* target = nullptr;
    for (const OpenableScreen& candidate : OPENABLE)
        if (screen == candidate.name) target = &candidate;
    if (!target) {
        error = "there is no screen '" + screen + "' to open";
        return false;
    }
    if (!game.RunUntil(LevelUp, START_UP_FRAME_LIMIT)) {
        error = "the game did not start up";
        return false;
    }
    int lockLevel = -1;
    for (const StartMenu::BottomButtonData& data : CommonUi::Config().startMenuBottomButtons)
        if (data.type == target->button) lockLevel = data.lockLevel;
    const std::string buttonName = std::string(CommonUiConfig::ButtonName(target->button)) + "Button";
    if (lockLevel < 0) {
        error = "the start menu has no " + screen + " button";
        return false;
    }
    const int level = LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 1;
    if (level < lockLevel) {
        error = "the start menu's " + screen + " button is locked until level " + std::to_string(lockLevel) +
                " (the player is at level " + std::to_string(level) + ")";
        return false;
    }
    // The bottom bar slides in a moment after the start menu shows; the rating card, up once at a
    // level start, is closed first as a player in a hurry would.
    const StartMenu* start = UiManager::instance->Get<StartMenu>();
    auto barIn = [this, start] {
        CloseRoadMap();
        CloseRatingCard();
        return !RatingCardUp() && start && Ui::IsActive(start->GetSceneObject()) &&
               start->GetBarY() >= start->GetBarShownY() - 0.5f;
    };
    if (!game.RunUntil(barIn, SHOW_FRAME_LIMIT) || !TapWhenShown(std::string("StartMenu/ButtonsBar/") + buttonName)) {
        error = "the start menu's " + screen + " button did not come up";
        return false;
    }
    // The island has a scene part and a canvas of its own.
    auto opened = [&] { return target->menu ? FindShown(target->menu) != nullptr : Idle::instance && Idle::instance->IsVisible(); };
    if (!game.RunUntil(opened, 60)) {
        error = "tapping the start menu's " + screen + " button opened nothing";
        return false;
    }
    return true;
}

}  // namespace blockfall
