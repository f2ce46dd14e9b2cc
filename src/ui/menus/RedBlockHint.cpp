/*
 * Shows the red block card once a level waits for its first touch, and puts it away when play
 * starts. Each level init hides the card and, while the hint is unseen, starts WaitAndShow, which
 * waits for a clear start menu and a red block in the level. The shown flag links the parts:
 * WaitAndShow sets it, Update turns the block while it holds, and OnLevelStart records the hint as
 * seen if it is set.
 */
#include "src/ui/menus/RedBlockHint.h"

#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/gameplay/CubeController.h"
#include "src/gameplay/GameManager.h"
#include "src/levels/EnvironmentController.h"
#include "src/persistence/Preferences.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/ui/CommonUi.h"
#include "src/ui/UiManager.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/hud/UiTweens.h"
#include "src/ui/menus/StartMenu.h"

namespace blockfall {
namespace {

constexpr const char* CARD = "Card";  // shown and hidden; the component stays on its active parent
constexpr const char* BLOCK_TURN = "Card/Block/Tilt/Turn";
constexpr const char* BLOCK_MODEL = "Card/Block/Tilt/Turn/Model";

bool StartMenuUp() {
    const UiManager* ui = UiManager::instance;
    const StartMenu* menu = ui ? ui->Get<StartMenu>() : nullptr;
    return menu && Ui::IsActive(menu->GetSceneObject());
}

bool FullScreenAdUp() {
    return MessageManager::instance &&
           MessageManager::instance->AskBoolIfAnswered(AdProviderInterface::FULL_SCREEN_AD_QUERY, false);
}

bool ReadyToPlay() { return GameManager::instance && GameManager::instance->GetState() == GameManager::State::READY_TO_PLAY; }

}  // namespace

bool RedBlockHint::WasSeen() { return Preferences::LoadBool(SEEN_KEY); }

void RedBlockHint::Awake() {
    HideNow();
    // The flag keeps a repeated Awake from registering twice, which would run both handlers twice
    // per event.
    if (!listenersInitialized && EventManager::instance) {
        listenersInitialized = true;
        EventManager::instance->AddListener<Events::Core::Init>(this, std::function<void()>([this] { OnLevelInit(); }));
        EventManager::instance->AddListener<Events::Progression::Start>(this,
                                                                       std::function<void()>([this] { OnLevelStart(); }));
    }
}

void RedBlockHint::OnLevelInit() {
    // A wait left over from the previous level would otherwise run beside the new one and could
    // show the card at the wrong time.
    StopAllRoutines();
    HideNow();
    if (!WasSeen()) StartRoutine(WaitAndShow());
}

engine::Routine RedBlockHint::WaitAndShow() {
    // Once the level waits for its first touch with the start menu up (the road map and any
    // interstitial gone), and again after the configured pause.
    const float delay = CommonUi::Config().redBlockHint.delaySeconds;
    while (true) {
        // Leaving READY_TO_PLAY also ends this wait, so a level touched early does not keep the
        // routine alive. The level must already be in that state at the first check, or the
        // routine ends without a hint.
        co_await engine::WaitUntil{[] { return !ReadyToPlay() || (StartMenuUp() && !FullScreenAdUp()); }};
        if (!ReadyToPlay()) co_return;  // touched first: the next red level shows it
        co_await engine::WaitRealSeconds{delay};
        if (!ReadyToPlay()) co_return;
        // The menu may have closed or an ad come up during the pause, so both are checked again.
        // If either fails, the loop waits for a clear menu and then for the whole pause once more.
        if (StartMenuUp() && !FullScreenAdUp()) break;
    }
    engine::SceneObject* redBlock = nullptr;
    if (!LevelHasRedBlock(redBlock)) co_return;
    if (engine::SceneObject* model = GetSceneObject().Find(BLOCK_MODEL))
        if (auto* renderer = model->GetComponent<engine::MeshRenderer>()) {
            // The card's block takes the material of the level's own red block so that the two
            // match; if either renderer or the material is missing, the model keeps its own.
            const auto* source = redBlock->GetComponentInChildren<engine::MeshRenderer>();
            if (source && source->GetSharedMaterial()) renderer->SetSharedMaterial(source->GetSharedMaterial());
        }
    engine::SceneObject* card = GetSceneObject().Find(CARD);
    if (!card) co_return;
    // From here the hint counts as shown, so a touch during the fade-in already marks it as seen.
    shown = true;
    turn = 0.0f;
    if (engine::SceneObject* label = card->Find("Text"))
        if (auto* text = label->GetComponent<engine::Text>()) text->text = CommonUi::Config().redBlockHint.text;
    card->SetActive(true);
    if (auto* group = card->GetComponent<engine::CanvasGroup>()) {
        // The group is the key of its fades. A fade still running on it would write alpha at the
        // same time as the new one.
        GetWorld().Tweens().Kill(group);
        group->alpha = 0.0f;
        UiTweens::FadeTo(*group, 1.0f, FADE_SECONDS).SetTarget(group);
    }
    Ui::PlayAppearAnimation(*card);
}

// Gives the first lethal cube among the live ones. When it returns false, block is left untouched,
// so the caller may use it only after true.
bool RedBlockHint::LevelHasRedBlock(engine::SceneObject*& block) const {
    if (!EnvironmentController::instance) return false;
    std::vector<CubeController*> cubes;
    EnvironmentController::instance->CollectLiveCubes(cubes);
    for (CubeController* cube : cubes)
        if (cube->GetCubeType() == CubeType::LETHAL) {
            block = &cube->GetSceneObject();
            return true;
        }
    return false;
}

void RedBlockHint::OnLevelStart() {
    StopAllRoutines();
    // A level started before the card came up leaves the hint unseen, and the next level init
    // tries again.
    if (!shown) return;
    shown = false;
    Preferences::SaveBool(SEEN_KEY, true);
    // Written out at once, so the hint stays dismissed even if the game is closed during this
    // level.
    Preferences::Flush();
    engine::SceneObject* card = GetSceneObject().Find(CARD);
    auto* group = card ? card->GetComponent<engine::CanvasGroup>() : nullptr;
    // Without a group there is nothing to fade, so the card goes at once.
    if (!group) {
        HideNow();
        return;
    }
    GetWorld().Tweens().Kill(group);
    // The card can be destroyed before the fade ends, so the callback holds a handle and checks it
    // instead of keeping a pointer.
    engine::Handle<engine::SceneObject> hidden(card);
    UiTweens::FadeTo(*group, 0.0f, FADE_SECONDS).SetTarget(group).OnComplete([hidden] {
        if (engine::SceneObject* object = hidden.Get()) object->SetActive(false);
    });
}

void RedBlockHint::HideNow() {
    shown = false;
    engine::SceneObject* card = GetSceneObject().Find(CARD);
    if (!card) return;
    if (auto* group = card->GetComponent<engine::CanvasGroup>()) {
        // A running fade is stopped first, or it would raise alpha again after the reset.
        GetWorld().Tweens().Kill(group);
        group->alpha = 0.0f;
    }
    card->SetActive(false);
}

void RedBlockHint::Update() {
    if (!shown) return;
    engine::SceneObject* model = GetSceneObject().Find(BLOCK_TURN);
    if (!model) return;
    // Unscaled time keeps the block turning whatever the time scale. The remainder keeps the angle
    // below a full turn: 355 degrees plus a step of 10 gives 5.
    turn = std::fmod(turn + CommonUi::Config().redBlockHint.blockTurnDegreesPerSecond * GetWorld().GetTime().unscaledDeltaTime,
                     360.0f);
    model->GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f, turn, 0.0f));
}

}  // namespace blockfall
