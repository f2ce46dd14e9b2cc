// The built-in player's visit to the island between levels, through the same taps a player makes.
#include <climits>

#include "app/BotPlayer.h"
#include "app/Game.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleButtonController.h"
#include "src/features/idle/IdleManager.h"
#include "src/features/idle/IdleOverlays.h"
#include "src/features/idle/IdleUiManager.h"
#include "src/features/idle/PlusIndicatorController.h"
#include "src/features/idle/PrizeIndicator.h"
#include "src/ui/UiManager.h"
#include "src/ui/menus/StartMenu.h"

namespace blockfall {
namespace {

constexpr int ISLAND_FRAME_LIMIT = 60 * 5;  // frames the island has to open or close
constexpr int BUILD_FRAME_LIMIT = 60 * 30;  // frames a build may take

// One record shape serves both kinds of action: for "build" the gems are the price of the unit,
// for "collect" the prize taken. The ordered type keeps the keys in the order written here.
nlohmann::ordered_json Action(const char* action, const std::string& unit, int gems) {
    return {{"type", "META"}, {"feature", "idle"}, {"action", action}, {"unit", unit}, {"gems", gems}};
}

engine::Vec2 CentreOf(const engine::SceneObject& object) {
    const auto* rect = object.GetComponent<engine::RectTransform>();
    return rect ? rect->GetScreenRect().Center() : engine::Vec2(0.0f);
}

// Asks the unit timers of the open areas, so it can answer before the island is on screen. Without
// the two instances the answer is no.
bool PrizeReady() {
    if (!Idle::instance || !IdleManager::instance) return false;
    for (AreaController* area : Idle::instance->GetOpenAreas())
        for (const std::string& unit : area->GetUnitsWithPrizeIds())
            if (IdleManager::IsPrizeReady(IdleManager::instance->GetUnitTimer(area->GetId(), unit))) return true;
    return false;
}

// The cheapest building on offer that the balance pays for.
const AreaController::UnitController* CheapestAffordable(AreaController*& owner) {
    // The result points into the owning area's own list of units, so it must not be kept across
    // frames that could change that list. The owner is written only together with a find; with
    // none it keeps the caller's value.
    const AreaController::UnitController* best = nullptr;
    for (AreaController* area : Idle::instance->GetOpenAreas())
        for (const AreaController::UnitController& unit : area->units)
            if (area->MustShowPlusIndicator(unit) && unit.IsBuyable() && (!best || unit.price < best->price)) {
                // The strict comparison keeps the first of equal prices: for 30, 20, 20 the second
                // unit wins.
                best = &unit;
                owner = area;
            }
    return best;
}

}  // namespace

// Press and release fall in separate frames, so the game sees a down and then an up. Two frames
// have run on return, and state read before the call may have changed.
void BotPlayer::TapAt(engine::Vec2 screen) {
    game.GetScriptedInput().PointerDown(screen);
    game.RunFrame();
    game.GetScriptedInput().PointerUp(screen);
    game.RunFrame();
}

std::vector<nlohmann::ordered_json> BotPlayer::VisitIsland() {
    std::vector<nlohmann::ordered_json> actions;
    // The wait comes first because it runs frames; the checks after it then describe the current
    // state. They also cover the unchecked use of the Idle instance in CheapestAffordable and
    // below.
    if (!WaitForPlayableLevel(60 * 30) || !Idle::instance || !Idle::IsUnlockedForPlayer()) return actions;
    AreaController* owner = nullptr;
    if (!CheapestAffordable(owner) && !PrizeReady()) return actions;
    // The start menu's bar slides in; its island button is then where a finger finds it.
    game.RunFrames(60);
    engine::SceneObject* button = nullptr;
    if (UiManager::instance)
        if (StartMenu* menu = UiManager::instance->Get<StartMenu>())
            for (const auto& each : menu->GetBottomButtons())
                if (each && each->GetComponent<IdleButtonController>()) button = each.Get();
    if (!button) return actions;
    TapAt(CentreOf(*button));
    if (!game.RunUntil([] { return Idle::instance->IsVisible(); }, ISLAND_FRAME_LIMIT)) return actions;
    game.RunFrames(30);

    // Searched again, since many frames have passed since the check that led here.
    owner = nullptr;
    if (const AreaController::UnitController* unit = CheapestAffordable(owner)) {
        // Copied before any tap: the marker search and the record need the values as they were
        // when the unit was chosen.
        const std::string id = unit->unitId;
        const int price = unit->price;
        for (PlusIndicatorController* marker : game.GetWorld().FindObjectsOfType<PlusIndicatorController>())
            if (marker->unitId == id)
                if (const engine::SceneObject* face =
                        marker->GetSceneObject().Find(PlusIndicatorController::FACE_OBJECT)) {
                    // The marker stands in the world, not on a canvas, so its place is projected
                    // through the island's camera instead of read from a screen rectangle.
                    const engine::Vec3 at =
                        Idle::instance->GetIdleCamera()->WorldToScreenPoint(face->GetTransform().GetPosition());
                    TapAt({at.x, at.y});
                    break;
                }
        game.RunFrames(30);
        if (IdleUiManager::instance && IdleUiManager::instance->IsAnyMenuPresent())
            if (engine::SceneObject* canvas = &IdleUiManager::instance->GetCanvas()->GetSceneObject())
                if (engine::SceneObject* buy = canvas->Find("BuyMessageBox/Box/BuyButton")) {
                    TapAt(CentreOf(*buy));
                    // Only a unit that is owned after the tap is recorded, so a tap that bought
                    // nothing leaves no line.
                    if (IdleManager::instance->HasUnit(owner->GetId(), id))
                        actions.push_back(Action("build", id, price));
                    // Prizes are collected once the building is done or the limit has passed; the
                    // visit goes on either way.
                    game.RunUntil([owner] { return !owner->IsBuilding(); }, BUILD_FRAME_LIMIT);
                    game.RunFrames(10);
                }
    }
    if (IdleUiManager::instance)
        if (auto* overlay = IdleUiManager::instance->Get<PrizeIndicatorsOverlay>())
            for (const auto& child : overlay->GetSceneObject().Children())
                if (auto* prize = child->GetComponent<PrizeIndicator>(); prize && prize->isPrizeReady) {
                    // Read before the tap, which may change what the indicator holds.
                    const int gems = prize->GetPrize();
                    TapAt(CentreOf(*child));
                    // The cleared flag, checked after the tap's two frames, is the proof of
                    // collection.
                    if (!prize->isPrizeReady) actions.push_back(Action("collect", prize->unitId, gems));
                }
    game.GetScriptedInput().KeyDown(engine::BACK_KEY);
    game.RunFrame();
    game.GetScriptedInput().KeyUp(engine::BACK_KEY);
    game.RunUntil([] { return !Idle::instance->IsVisible(); }, ISLAND_FRAME_LIMIT);
    return actions;
}

}  // namespace blockfall
