/*
 * Runs the sign-in button by polling: Update compares ShouldWait with the stored waiting flag and
 * swaps label and spinner when they differ. A press starts one of two routines, which hold
 * pressInProgress until their work is over, so the spinner covers the whole press. Sign-ins and
 * loads begun elsewhere show the spinner too, since ShouldWait asks the managers themselves.
 */
#include "src/ui/menus/SignInButton.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/services/gamesservice/GamesServiceManager.h"
#include "src/services/gamesservice/GamesServiceSaveManager.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {

void SignInButton::Start() {
    Refresh();
    // The first state is set without a fade. Storing it here keeps the first Update from seeing a
    // change that is already on screen.
    waiting = ShouldWait();
    ShowWaiting(waiting, false);
}

engine::Text* SignInButton::FindText() const {
    engine::SceneObject* text = GetSceneObject().Find(TEXT_PATH);
    return text ? text->GetComponent<engine::Text>() : nullptr;
}

engine::CanvasGroup* SignInButton::Group(const char* path) const {
    engine::SceneObject* object = GetSceneObject().Find(path);
    return object ? object->GetComponent<engine::CanvasGroup>() : nullptr;
}

std::string SignInButton::GetText() const {
    const engine::Text* text = FindText();
    return text ? text->text : "";
}

void SignInButton::Refresh() {
    const bool signedIn = GamesServiceManager::instance && GamesServiceManager::instance->IsSignedIn();
    if (engine::Text* text = FindText()) text->text = signedIn ? "Sign out" : "Sign in";
}

bool SignInButton::ShouldWait() const {
    const GamesServiceManager* manager = GamesServiceManager::instance;
    const GamesServiceSaveManager* saves = GamesServiceSaveManager::instance;
    // A missing manager counts as nothing to wait for, so the label shows rather than an endless
    // spinner.
    return pressInProgress || (manager && !manager->IsSignInOver()) || (saves && !saves->IsLoadAllOver());
}

void SignInButton::Update() {
    const bool wait = ShouldWait();
    if (wait == waiting) return;
    waiting = wait;
    ShowWaiting(wait, true);
    // The label is set again as it comes back, because the sign-in state may have changed behind
    // the spinner.
    if (!wait) Refresh();
}

void SignInButton::ShowWaiting(bool wait, bool fade) {
    engine::CanvasGroup* spinner = Group(WAIT_PATH);
    engine::CanvasGroup* label = Group(TEXT_PATH);
    // Both groups are needed: with one missing, nothing changes, so the label is never hidden
    // without a spinner to replace it.
    if (!spinner || !label) return;
    engine::CanvasGroup& in = wait ? *spinner : *label;
    engine::CanvasGroup& out = wait ? *label : *spinner;
    if (fade) {
        Ui::FadeIn(in);
        Ui::FadeOut(out);
    } else {
        Ui::MakeVisible(in);
        Ui::MakeInvisible(out);
    }
}

void SignInButton::OnPressed() {
    GamesServiceManager* manager = GamesServiceManager::instance;
    // The waiting flag follows only at the next Update, so pressInProgress is what stops a second
    // press in the same frame.
    if (!manager || waiting || pressInProgress) return;
    pressInProgress = true;
    StartRoutine(manager->IsSignedIn() ? SignOutRoutine() : SignInRoutine());
}

engine::Routine SignInButton::SignInRoutine() {
    GamesServiceManager* manager = GamesServiceManager::instance;
    manager->SignIn();
    Refresh();
    co_await engine::WaitUntil{
        [] { return !GamesServiceManager::instance || GamesServiceManager::instance->IsSignInOver(); }};
    if (!GamesServiceManager::instance || !GamesServiceManager::instance->WasSignInSuccessful()) {
        // A failed sign-in must release the press here, or the spinner would stay and further
        // presses would be ignored.
        pressInProgress = false;
        Refresh();
        co_return;
    }
    GamesServiceSaveManager* saves = GamesServiceSaveManager::instance;
    if (saves) {
        // The load starts after the sign-in has succeeded, and the reset below comes after the
        // load is over, so the game restarts with the downloaded saves.
        saves->LoadAll(/*networkOnly=*/true);
        co_await engine::WaitUntil{
            [] { return !GamesServiceSaveManager::instance || GamesServiceSaveManager::instance->IsLoadAllOver(); }};
    }
    pressInProgress = false;
    Refresh();
    if (GamesServiceManager::instance) GamesServiceManager::instance->ResetGameWithNewCloudSaves();
}

engine::Routine SignInButton::SignOutRoutine() {
    GamesServiceManager::instance->SignOut();
    co_await engine::WaitRealSeconds{SIGN_OUT_WAIT_SECONDS};
    // Cloud saving is switched off after the pause, not together with the sign-out;
    // pressInProgress keeps a new sign-in from starting in between.
    if (GamesServiceSaveManager::instance) GamesServiceSaveManager::instance->DisableCloudSaveSave();
    pressInProgress = false;
    Refresh();
}

}  // namespace blockfall
