#pragma once
// The start menu's button that signs in to the games service and out again. Its text reads
// "Sign out" while signed in, else "Sign in"; while a sign-in or the cloud copy's download is
// under way a spinner takes the text's place and presses are ignored.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace engine {
class CanvasGroup;
class Text;
}  // namespace engine

namespace blockfall {

class SignInButton : public engine::Component {
public:
    static constexpr const char* TEXT_PATH = "Base/Text";  // the label
    static constexpr const char* WAIT_PATH = "Base/Wait";  // the spinner
    static constexpr float SIGN_OUT_WAIT_SECONDS = 0.3f;   // real time

    // Sets the text from the sign-in state (the start menu calls it whenever it is shown).
    void Refresh();
    void OnPressed();
    bool IsWaiting() const { return waiting; }
    std::string GetText() const;

protected:
    void Start() override;
    void Update() override;

private:
    engine::Routine SignInRoutine();
    engine::Routine SignOutRoutine();
    bool ShouldWait() const;
    void ShowWaiting(bool wait, bool fade);
    engine::Text* FindText() const;
    engine::CanvasGroup* Group(const char* path) const;

    bool waiting = false;
    bool pressInProgress = false;
};

}  // namespace blockfall
