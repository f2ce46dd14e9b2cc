/*
 * Gives the UI tests a small world that runs frame by frame without a window. Constructing it
 * creates the event manager, the UI manager and its canvas; a test then adds its elements, calls
 * Start, and drives the rest with pointer calls and frames. Elements are added before Start,
 * because the level start it raises is what hides them. The recording element and the test manager
 * keep counts and lists of the calls they get, which tests read afterwards.
 */
#pragma once
// A headless UI world for the framework's tests: an event bus, a UI manager with its "Canvas"
// (built with UiKit), scripted pointer input through the real UiSystem, and frames of 1/60 s.
#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "src/core/EventManager.h"
#include "src/ui/framework/UiElement.h"
#include "src/ui/framework/UiKit.h"
#include "src/ui/framework/UiManagerBase.h"

namespace uitest {

// At this fixed step a fade of 0.2 s takes 12 frames, so tests can count frames exactly.
constexpr float FRAME = 1.0f / 60.0f;

// Counts its hooks; optional actions run inside them.
class RecordingElement : public blockfall::UiElement {
public:
    void OnShow() override { ++shows; }
    void OnShow(const std::any& data) override {
        ++showsWithData;
        lastData = data;
    }
    void OnHide() override {
        ++hides;
        // Runs after the count, so an action that hides other elements finds this call already
        // recorded.
        if (onHide) onHide();
    }
    void OnHide(const std::any&) override { ++hidesWithData; }
    bool HandleBackButton() override { return takesBackKey; }
    bool OnShowRequiresData() const override { return requiresData; }
    bool OnHideRequiresData() const override { return requiresData; }

    int shows = 0, showsWithData = 0, hides = 0, hidesWithData = 0;
    std::any lastData;
    bool takesBackKey = false;
    bool requiresData = false;
    std::function<void()> onHide;
};

class OtherElement : public RecordingElement {};

// A concrete manager with a few operations callable by name.
class TestUiManager : public blockfall::UiManagerBase {
public:
    using UiManagerBase::RegisterMethod;
    int inits = 0;
    std::vector<std::string> calls;

protected:
    void Init() override {
        ++inits;
        RegisterMethod("Ping", [this] { calls.push_back("Ping"); });
        // The template argument is the type Invoke has to find in its std::any.
        RegisterMethod<int>("ShowChallengeAfterSceneLoad", [this](int n) { calls.push_back("challenge " + std::to_string(n)); });
        RegisterMethod<std::string>("ShowMessage", [this](std::string text) { calls.push_back("message " + text); });
        RegisterMethod("Throw", [] { throw std::runtime_error("boom"); });
    }
};

class UiTestWorld {
public:
    UiTestWorld() {
        world.GetInput().SetSource(&input);
        world.CreateObject("EventManager").AddComponent<blockfall::EventManager>();
        managerObject = &world.CreateObject("UiManager");
        manager = managerObject->AddComponent<TestUiManager>();
        canvas = &blockfall::UiKit::RootCanvas(world, "Canvas", 0, managerObject);
    }
    // The input is declared after the world and so is destroyed first. Detaching it keeps the
    // world from holding a dangling pointer while it shuts down.
    ~UiTestWorld() { world.GetInput().SetSource(nullptr); }
    UiTestWorld(const UiTestWorld&) = delete;
    UiTestWorld& operator=(const UiTestWorld&) = delete;

    // Runs the first frame (the manager starts) and raises the level start.
    void Start() {
        Frame();
        RaiseInit();
    }
    void RaiseInit() { blockfall::EventManager::instance->Call<blockfall::Events::Core::Init>(); }
    void RaiseEnd() { blockfall::EventManager::instance->Call<blockfall::Events::Core::End>(); }

    template <class T = RecordingElement>
    T& AddElement(const std::string& name) {
        return blockfall::UiKit::Element<T>(*canvas, name);
    }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) world.RunFrame(FRAME);
    }
    // Rounded, because a float quotient a hair under 60 would otherwise be cut to 59 frames.
    void Seconds(float seconds) { Frame(static_cast<int>(std::lround(seconds / FRAME))); }
    engine::Vec2 CentreOf(engine::SceneObject& object) {
        return object.GetComponent<engine::RectTransform>()->GetScreenRect().Center();
    }
    void Press(engine::Vec2 at) {
        input.PointerDown(at);
        // A frame after each pointer change lets the UI system see the press and the release
        // separately.
        Frame();
    }
    void Release(engine::Vec2 at) {
        input.PointerUp(at);
        Frame();
    }
    void Tap(engine::Vec2 at) {
        Press(at);
        Release(at);
    }
    engine::UiSystem& UiSystem() { return world.GetExtension<engine::UiSystem>(); }

    engine::World world;
    engine::ScriptedInput input;
    engine::SceneObject* managerObject = nullptr;
    TestUiManager* manager = nullptr;
    engine::SceneObject* canvas = nullptr;
};

}  // namespace uitest
