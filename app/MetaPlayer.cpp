/*
 * Plays the menus between levels by scripted taps and reports what came of them as JSON lines.
 * Each step waits, within a frame limit, for a state of the game or a control on the canvas, then
 * presses and releases the pointer at the control's centre while running frames. The purchase and
 * the roulette spin check that they can go ahead before the first tap, so a refusal at that point
 * leaves the screen alone. A later failure returns nothing but leaves the game wherever the taps
 * had brought it.
 */
#include "app/MetaPlayer.h"

#include <cmath>

#include "app/BotPlayer.h"
#include "app/Game.h"
#include "app/MenuNavigator.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/core/MessageManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/features/roulette/RouletteMenu.h"
#include "src/features/roulette/RouletteSource.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/features/chestroom/ChestRoomMenu.h"
#include "src/features/skins/SkinFactory.h"
#include "src/features/skins/SkinsManager.h"
#include "src/features/skins/SkinsMenu.h"
#include "src/features/skins/SkinsMenuPagesManager.h"
#include "src/gameplay/GameManager.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/ui/CommonUi.h"
#include "src/ui/UiManager.h"
#include "src/ui/menus/StartMenu.h"

namespace blockfall {
namespace {

// Null counts as not shown, so lookups can be passed in directly. An object without a Button needs
// only to be active and opaque enough.
bool Shown(const engine::SceneObject* object) {
    if (!object || !object->IsActiveInHierarchy() || engine::CanvasGroup::AlphaAt(*object) < BotPlayer::SHOWN_ALPHA)
        return false;
    const auto* button = object->GetComponent<engine::Button>();
    return !button || button->IsInteractable();
}

// The first page of the hole's skins still for sale (a locked skin, not a chest room page), or −1.
int FirstPageForSale(const SkinsManager& skins) {
    for (int page = 0; page < skins.GetPageCount(SkinFactory::SKIN_TYPE); ++page)
        if (!skins.IsChestRoomPage(page) && !skins.GetLockedSkins(SkinFactory::SKIN_TYPE, page).empty()) return page;
    return -1;
}

}  // namespace

// Looks the object up anew on each call and gives null while there is no UI manager or canvas,
// which lets the wait conditions poll it during scene changes.
engine::SceneObject* MetaPlayer::CanvasObject(const char* path) const {
    const UiManager* ui = UiManager::instance;
    return ui && ui->GetCanvas() ? ui->GetCanvas()->GetSceneObject().Find(path) : nullptr;
}

// Press and release each get a frame of their own, so the game sees them as two separate events.
// True means only that the tap was sent, not that anything reacted, so callers check the effect
// themselves. The object is not read again once frames run.
bool MetaPlayer::Tap(const engine::SceneObject* object) {
    const auto* rect = object ? object->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return false;
    const engine::Vec2 centre = rect->GetScreenRect().Center();
    game.GetScriptedInput().PointerDown(centre);
    game.RunFrame();
    game.GetScriptedInput().PointerUp(centre);
    game.RunFrame();
    return true;
}

bool MetaPlayer::TapWhenShown(const char* path) {
    // Shown, and still where it was a frame ago: a panel's pop-in animation has ended.
    engine::Rect last{engine::Vec2(-1.0f), engine::Vec2(-1.0f)};
    // The first sighting normally only records the rectangle, and a later check must find it
    // unmoved. The distances moved by the two corners are added: a shift of 0.5 gives 1.0, far
    // above 0.01, so the wait goes on.
    auto ready = [&] {
        const engine::SceneObject* object = CanvasObject(path);
        if (!Shown(object)) return false;
        const engine::Rect now = object->GetComponent<engine::RectTransform>()->GetScreenRect();
        const bool still = glm::length(now.min - last.min) + glm::length(now.max - last.max) < 0.01f;
        last = now;
        return still;
    };
    if (!game.RunUntil(ready, STEP_FRAME_LIMIT)) return false;
    // Finds the object again rather than keeping a pointer from the wait.
    return Tap(CanvasObject(path));
}

std::optional<nlohmann::ordered_json> MetaPlayer::AfterWin() {
    SkinsManager* skins = SkinsManager::instance;
    if (!skins || !GemManager::instance) return std::nullopt;
    const int page = FirstPageForSale(*skins);
    // A price equal to the gem count is affordable: 100 gems buy at 100 but not at 101. This has
    // to come before the first tap, since the win screen must stay as it was when nothing can be
    // bought.
    if (page < 0 || skins->GetSkinPrice(SkinFactory::SKIN_TYPE, page) > GemManager::instance->GetGemCount())
        return std::nullopt;

    // On to the next level, whose start menu has the skins button.
    if (!TapWhenShown("WinMenu/NextButton")) return std::nullopt;
    // Used twice: to know that the next level's menu is up, and at the end that the skins menu has
    // given way to it again.
    auto startMenuUp = [] {
        const SceneTransitionManager* transitions = SceneTransitionManager::instance;
        return transitions && !transitions->IsTransitioning() && UiManager::instance &&
               UiManager::instance->IsActive<StartMenu>() && GameManager::instance &&
               GameManager::instance->GetState() == GameManager::State::READY_TO_PLAY;
    };
    if (!game.RunUntil(startMenuUp, STEP_FRAME_LIMIT)) return std::nullopt;
    StartMenu* start = UiManager::instance->Get<StartMenu>();
    // Stays null when the bar has no skins button. Shown then keeps failing, barIn never reads the
    // button's transform, and the wait runs out.
    const engine::SceneObject* skinsButton = nullptr;
    for (size_t i = 0; i < start->GetBottomButtonData().size(); ++i)
        if (start->GetBottomButtonData()[i].type == StartMenu::BottomButton::SKINS) skinsButton = start->GetBottomButtons()[i].Get();
    // The bar slides in after the menu shows.
    auto barIn = [&] {
        // An interstitial between levels covers the game and takes the touches until it closes.
        const bool adShowing = MessageManager::instance &&
                               MessageManager::instance->AskBoolIfAnswered(AdProviderInterface::FULL_SCREEN_AD_QUERY, false);
        return !adShowing && Shown(skinsButton) && std::abs(start->GetBarY() - start->GetBarShownY()) < 0.5f &&
               std::abs(skinsButton->GetTransform().GetLocalScale().x - 1.0f) < 0.01f;
    };
    if (!game.RunUntil(barIn, STEP_FRAME_LIMIT) || !Tap(skinsButton)) return std::nullopt;
    if (!game.RunUntil([] { return SkinsMenuPagesManager::instance && SkinsMenu::instance &&
                                   SkinsMenu::instance->GetSceneObject().IsActiveInHierarchy(); },
                       STEP_FRAME_LIMIT))
        return std::nullopt;

    // Counts on the menu opening at page 0: page 2 takes two taps. The wait below confirms the
    // page reached, so a different starting page ends in nothing instead of a purchase on the
    // wrong page.
    for (int turn = 0; turn < page; ++turn)
        if (!TapWhenShown("SkinsMenu/Panel/PageNavigationButtons/NextButton")) return std::nullopt;
    SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance;
    if (!pages || !game.RunUntil([&] { return pages->GetPageIndex() == page; }, STEP_FRAME_LIMIT)) return std::nullopt;
    const int price = skins->GetSkinPrice(SkinFactory::SKIN_TYPE, page);
    // A copy taken before the buy. The menu does not say which skin was drawn, so it is found
    // afterwards as the one in this list that is no longer locked.
    const std::vector<std::string> lockedBefore = skins->GetLockedSkins(SkinFactory::SKIN_TYPE, page);
    if (!TapWhenShown("SkinsMenu/Panel/Buttons/BuyButton")) return std::nullopt;
    // The tap has already run two frames, so a purchase it set off has had time to begin before
    // this waits for its end.
    if (!game.RunUntil([&] { return !pages->IsBuyInProgress(); }, STEP_FRAME_LIMIT)) return std::nullopt;
    std::string bought;
    for (const std::string& id : lockedBefore)
        if (const UnlockableSkin* skin = skins->FindSkin(SkinFactory::SKIN_TYPE, id); skin && !skin->locked) bought = id;
    if (bought.empty()) return std::nullopt;
    // Wear it: a tap on its place on the page.
    Tap(pages->FindElement(SkinFactory::SKIN_TYPE, bought));
    TapWhenShown("SkinsMenu/TopBar/BackButton");
    game.RunUntil(startMenuUp, STEP_FRAME_LIMIT);
    nlohmann::ordered_json line;
    // An ordered_json keeps keys in the order they are added, so the lines come out with type,
    // feature and action first.
    line["type"] = "META";
    line["feature"] = "skins";
    line["action"] = "buy";
    line["skin"] = bought;
    line["gems"] = price;
    return line;
}

std::vector<nlohmann::ordered_json> MetaPlayer::ChestRoom() {
    std::vector<nlohmann::ordered_json> lines;
    if (!game.RunUntil([] { return ChestRoomMenu::instance && ChestRoomMenu::instance->IsShowing(); }, STEP_FRAME_LIMIT))
        return lines;
    ChestRoomMenu& room = *ChestRoomMenu::instance;
    // Ends when the set's keys are used up or the chests run out, whichever is first. A chest that
    // cannot be tapped in time ends the loop too, and the lines gathered so far are kept.
    for (int chest = 0; chest < ChestRoomMenu::CHEST_COUNT && room.GetKeyUsed() < ChestRoomMenu::KEYS_PER_SET; ++chest) {
        const std::string path = "ChestRoomMenu/Chests/Chest" + std::to_string(chest) + "/Button";
        if (!TapWhenShown(path.c_str())) break;
        if (!room.GetPrize(chest)) continue;  // nothing was drawn: the chest stayed shut
        // A reveal that takes too long does not drop the line, because the prize is already known.
        game.RunUntil([&] { return room.IsRevealed(chest); }, STEP_FRAME_LIMIT);
        nlohmann::ordered_json line;
        line["type"] = "META";
        line["feature"] = "chestroom";
        line["action"] = "open";
        line["chest"] = chest;
        line["prize"] = room.GetPrize(chest)->ToJson();
        lines.push_back(std::move(line));
    }
    // The keys are spent: no ad for more, out through whichever way out comes up first.
    auto wayOut = [this] {
        return Shown(CanvasObject("ChestRoomMenu/NoThanksButton")) || Shown(CanvasObject("ChestRoomMenu/NextButton"));
    };
    if (game.RunUntil(wayOut, STEP_FRAME_LIMIT))
        TapWhenShown(Shown(CanvasObject("ChestRoomMenu/NextButton")) ? "ChestRoomMenu/NextButton" : "ChestRoomMenu/NoThanksButton");
    // Leaves the game ready to play for the caller. A timeout here still returns the lines.
    game.RunUntil([] {
        const SceneTransitionManager* transitions = SceneTransitionManager::instance;
        return transitions && !transitions->IsTransitioning() && GameManager::instance &&
               GameManager::instance->GetState() == GameManager::State::READY_TO_PLAY;
    }, STEP_FRAME_LIMIT);
    return lines;
}

std::optional<nlohmann::ordered_json> MetaPlayer::SpinRoulette() {
    if (!RouletteSource::FreeSpinReady()) return std::nullopt;
    // Stays -1 when the configuration has no roulette button, which the check below treats like a
    // locked one. With a lock level of 5, a player at level 4 gets nothing and one at 5 goes on.
    int lockLevel = -1;
    for (const StartMenu::BottomButtonData& data : CommonUi::Config().startMenuBottomButtons)
        if (data.type == StartMenu::BottomButton::ROULETTE) lockLevel = data.lockLevel;
    // The start menu shows the next level: the button must be open there.
    const int next = LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 1;
    if (lockLevel < 0 || next < lockLevel) return std::nullopt;
    // After a purchase the start menu is already up and there is no win screen to leave, so the
    // tap is skipped.
    if (Shown(CanvasObject("WinMenu/NextButton")) && !TapWhenShown("WinMenu/NextButton")) return std::nullopt;
    std::string error;
    if (!MenuNavigator(game).OpenFromStartMenu("roulette", error)) return std::nullopt;
    RouletteMenu* menu = RouletteMenu::instance;
    // IsSpinning is asked straight after the tap: if no spin had begun, the wait below would end
    // at once and an earlier prize could be reported as this one.
    if (!menu || !TapWhenShown("RouletteMenu/Buttons/SpinButton") || !menu->IsSpinning()) return std::nullopt;
    if (!game.RunUntil([menu] { return !menu->IsSpinning(); }, STEP_FRAME_LIMIT)) return std::nullopt;
    TapWhenShown("RouletteMenu/TopBar/BackButton");
    if (!menu->GetLastPrize()) return std::nullopt;
    const RouletteMenu::Prize& won = *menu->GetLastPrize();
    nlohmann::ordered_json prize;
    // Pairs that start with a string make nlohmann build an object here, not an array of arrays.
    if (won.skin) prize = {{"kind", "SKIN"}, {"id", won.skinId}};
    else prize = {{"kind", "GEM"}, {"count", won.gems}};
    nlohmann::ordered_json line;
    line["type"] = "META";
    line["feature"] = "roulette";
    line["action"] = "spin";
    line["prize"] = std::move(prize);
    return line;
}

}  // namespace blockfall
