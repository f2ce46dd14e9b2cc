/*
 * Keeps a canvas full of screens: elements are shown and hidden by pointer or by name, and the
 * shown ones sit in order on a stack that decides who gets the back key and who hears that a level
 * ended. Start claims the main slot and subscribes to the level events; OnInit then looks up the
 * canvas, empties the stack and makes the screens invisible, so lookups by name fail until it has
 * run. Element hooks and named methods run inside try blocks, so one that throws is logged and the
 * manager carries on. Stack entries are handles, checked on use, because an element can be
 * destroyed while it is listed.
 */
#include "src/ui/framework/UiManagerBase.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiSystem.h"
#include "src/core/EventManager.h"
#include "src/ui/framework/SafeAreaUiElement.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {
namespace {

constexpr const char* CANVAS_OBJECT_NAME = "Canvas";
constexpr float REFERENCE_WIDTH = 576.0f;  // canvas units every screen is laid out in
constexpr float REFERENCE_HEIGHT = 1280.0f;
constexpr float MATCH_HEIGHT = 1.0f;
constexpr float DRAG_THRESHOLD_REFERENCE_DPI = 160.0f;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Runs an element's hook; an exception is logged and goes no further.
template <class F>
void Guarded(const UiElement& element, const char* hook, F&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        engine::Log::Exception(std::string(hook) + " of UI element " + Quoted(element.GetName()) + " threw: " +
                                   error.what(),
                               "UiManagerBase");
    } catch (...) {
        // Reached by thrown values that do not derive from std::exception and so carry no text to
        // log.
        engine::Log::Exception(std::string(hook) + " of UI element " + Quoted(element.GetName()) + " threw",
                               "UiManagerBase");
    }
}

}  // namespace

UiManagerBase::~UiManagerBase() {
    // A manager that never became main must leave the pointer alone when it goes, or it would take
    // the slot from the one in use.
    if (main == this) main = nullptr;
}

void UiManagerBase::Start() {
    CheckMain();
    if (EventManager::instance) {
        // The lambdas call virtual methods, so overrides of OnInit and OnEnd in a concrete manager
        // run without subscriptions of their own.
        EventManager::instance->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        EventManager::instance->AddListener<Events::Core::End>(this, [this] { OnEnd(); });
    } else {
        engine::Log::Error("UI manager started without an EventManager: screens are not reset at level starts",
                           GetName());
    }
    // Runs even when there is no EventManager, so a concrete manager can still register its
    // methods here.
    Init();
}

void UiManagerBase::CheckMain() {
    // A manager nested under another object is no candidate for main, however early it starts.
    if (GetSceneObject().HasParent()) return;
    // The first root manager to start keeps the slot. A second one is reported but still serves
    // its own canvas.
    if (main != nullptr && main != this) {
        engine::Log::Error("Two UI managers qualify for main", GetName());
        return;
    }
    main = this;
}

// ---- level start and end ------------------------------------------------------------------------

void UiManagerBase::OnInit() {
    StopAllRoutines();
    engine::SceneObject* canvasObject = GetSceneObject().Find(CANVAS_OBJECT_NAME);
    canvas = canvasObject ? canvasObject->GetComponent<engine::Canvas>() : nullptr;
    // Emptied before the canvas check, so a failed lookup leaves no entries from the previous
    // level. No OnHide is called here; telling the elements is OnEnd's part.
    stack.clear();
    if (!canvas) {
        engine::Log::Error("UI manager has no \"Canvas\" child with a canvas", GetName());
        return;
    }
    if (canvas->scaleWithScreenSize) {
        canvas->referenceResolution = engine::Vec2(REFERENCE_WIDTH, REFERENCE_HEIGHT);
        canvas->matchWidthOrHeight = MATCH_HEIGHT;
    }
    // Done once per manager, not at every level start. The flag is set only after a canvas was
    // found, so a failed lookup leaves the work to a later OnInit.
    if (!safeAreaElementsAdjusted) {
        safeAreaElementsAdjusted = true;
        for (SafeAreaUiElement* element : canvas->GetSceneObject().GetComponentsInChildren<SafeAreaUiElement>(true))
            element->Adjust();
    }
    // Visits direct children only; an element nested deeper is not hidden on its own account.
    // MakeInvisible is called directly, so this reset triggers no OnHide hooks.
    for (const auto& child : canvas->GetSceneObject().Children())
        if (!child->IsDestroyed())
            if (UiElement* element = child->GetComponent<UiElement>()) Ui::MakeInvisible(GroupOf(*element));
    AdjustDragThreshold();
}

void UiManagerBase::AdjustDragThreshold() {
    engine::UiSystem& ui = GetWorld().GetExtension<engine::UiSystem>();
    // The negative start value marks the threshold as not read yet. Reading it again at each level
    // start would pick up the value scaled below and compound it: at 320 dpi, 10 would become 20,
    // then 40.
    if (defaultPixelDragThreshold < 0) defaultPixelDragThreshold = ui.GetDragThreshold();
    // A finger on a dense screen covers more pixels: scale the threshold from the baseline density.
    const int scaled = static_cast<int>(ui.GetScreenDpi() * static_cast<float>(defaultPixelDragThreshold) /
                                        DRAG_THRESHOLD_REFERENCE_DPI);
    // With a default of 10, a 320 dpi screen gives 320 * 10 / 160 = 20. An 80 dpi screen gives 5,
    // and a reported dpi of 0 gives 0; both keep the default of 10.
    ui.SetDragThreshold(std::max(defaultPixelDragThreshold, scaled));
}

void UiManagerBase::OnEnd() {
    // A copy: an OnHide may hide other elements through the manager, which then had their OnHide
    // and are skipped here, so no element is missed or told twice.
    for (UiElement* element : GetStack())
        if (!element->IsDestroyed() && IsOnStack(element)) Guarded(*element, "OnHide", [element] { element->OnHide(); });
}

// ---- show and hide ------------------------------------------------------------------------------

engine::CanvasGroup& UiManagerBase::GroupOf(UiElement& element) {
    if (engine::CanvasGroup* group = element.GetComponent<engine::CanvasGroup>()) return *group;
    engine::Log::Warning("UI element " + Quoted(element.GetName()) + " has no CanvasGroup; one was added",
                         "UiManagerBase");
    return *element.GetSceneObject().AddComponent<engine::CanvasGroup>();
}

UiElement* UiManagerBase::Show(UiElement* element, bool fade, bool animated, float fadeSpeed, const std::any& data) {
    if (element == nullptr || element->IsDestroyed()) {
        engine::Log::Error("UI element to show is missing", GetName());
        return nullptr;
    }
    // Comes before the hook, so OnShow runs on an element whose showing has already begun.
    Ui::Show(GroupOf(*element), fade, animated, fadeSpeed);
    if (data.has_value()) {
        Guarded(*element, "OnShow", [&] { element->OnShow(data); });
    } else {
        // A missing payload is only reported; the OnShow without arguments still runs.
        if (element->OnShowRequiresData())
            engine::Log::Error("UI element " + Quoted(element->GetName()) + " requires data passed to its OnShow",
                               GetName());
        Guarded(*element, "OnShow", [&] { element->OnShow(); });
    }
    // Tested after the hook, which may have destroyed the element. One already listed keeps its
    // place: with A below B, showing A again leaves B on top and first in line for the back key.
    // An element shown from inside OnShow is pushed first and so lies below this one.
    if (!element->IsDestroyed() && !IsOnStack(element)) stack.emplace_back(element);
    return element;
}

UiElement* UiManagerBase::Show(const std::string& objectName, bool fade, bool animated, float fadeSpeed,
                               const std::any& data) {
    UiElement* element = FindElement(objectName);
    // FindElement has already logged the failure, so null is passed on without a second message.
    return element ? Show(element, fade, animated, fadeSpeed, data) : nullptr;
}

void UiManagerBase::Hide(UiElement* element, bool fade, bool animated, float fadeSpeed, const std::any& data) {
    // Hiding an element that is not active does nothing: OnHide is not called again and the stack
    // stays as it is.
    if (element == nullptr || element->IsDestroyed() || !Ui::IsActive(element->GetSceneObject())) return;
    if (data.has_value()) {
        Guarded(*element, "OnHide", [&] { element->OnHide(data); });
    } else {
        if (element->OnHideRequiresData())
            engine::Log::Error("UI element " + Quoted(element->GetName()) + " requires data passed to its OnHide",
                               GetName());
        Guarded(*element, "OnHide", [&] { element->OnHide(); });
    }
    // Follows the hook, so OnHide still sees the element active. The check is repeated because the
    // hook may have destroyed it.
    if (!element->IsDestroyed()) Ui::Hide(GroupOf(*element), fade, animated, fadeSpeed);
    // Also sweeps out handles whose element is gone, including this one if its OnHide destroyed
    // it.
    std::erase_if(stack, [element](const engine::Handle<UiElement>& entry) {
        return !entry || entry.Get() == element;
    });
}

void UiManagerBase::Hide(const std::string& objectName, bool fade, bool animated, float fadeSpeed,
                         const std::any& data) {
    if (UiElement* element = FindElement(objectName)) Hide(element, fade, animated, fadeSpeed, data);
}

UiElement* UiManagerBase::FindElement(const std::string& objectName) const {
    // Without a canvas the lookup ends in the same "not found" error as an unknown name.
    engine::SceneObject* object = canvas ? canvas->GetSceneObject().Find(objectName) : nullptr;
    if (object == nullptr || object->IsDestroyed()) {
        engine::Log::Error("UI object " + Quoted(objectName) + " not found", GetName());
        return nullptr;
    }
    // The component must sit on the named object itself; its children are not searched.
    UiElement* element = object->GetComponent<UiElement>();
    if (element == nullptr) engine::Log::Error("UI object " + Quoted(objectName) + " is not a UiElement", GetName());
    return element;
}

// Callers that run hooks during the walk recheck each pointer with IsDestroyed and IsOnStack,
// since a hook can change either.
std::vector<UiElement*> UiManagerBase::GetStack() const {
    std::vector<UiElement*> live;
    live.reserve(stack.size());
    for (const auto& entry : stack)
        if (UiElement* element = entry.Get()) live.push_back(element);
    return live;
}

bool UiManagerBase::IsOnStack(const UiElement* element) const {
    // Null is ruled out first, because the handle of a destroyed element also yields null and
    // would compare equal.
    return element != nullptr && std::any_of(stack.begin(), stack.end(), [element](const auto& entry) {
               return entry.Get() == element;
           });
}

bool UiManagerBase::HandleBackButtonPress() {
    const std::vector<UiElement*> shown = GetStack();
    // Goes backwards, so the element listed last is asked first.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        UiElement* element = *it;
        // One hidden by an element above it during this walk no longer takes the key.
        if (element->IsDestroyed() || !IsOnStack(element)) continue;
        // Stays false if the hook throws, so a failing element passes the key to the one below it.
        bool handled = false;
        Guarded(*element, "HandleBackButton", [&] { handled = element->HandleBackButton(); });
        if (handled) return true;
    }
    return false;
}

bool UiManagerBase::IsObjectActive(const engine::SceneObject& object) {
    return Ui::IsActive(object);
}

engine::Camera* UiManagerBase::GetUiCamera() const {
    return canvas ? canvas->GetSceneObject().GetComponentInChildren<engine::Camera>(true) : nullptr;
}

void UiManagerBase::SetUiVisible(bool visible) {
    // Stored even if no canvas is found, so ToggleEveryUi still sees the requested state.
    uiVisible = visible;
    // Before the first level start the canvas is not looked up yet.
    engine::SceneObject* canvasObject = canvas ? &canvas->GetSceneObject() : GetSceneObject().Find(CANVAS_OBJECT_NAME);
    if (!canvasObject) return;
    // A disabled root canvas is neither drawn nor hit-tested; its objects and their state stay.
    if (auto* found = canvasObject->GetComponent<engine::Canvas>()) found->SetEnabled(visible);
    if (auto* camera = canvasObject->GetComponentInChildren<engine::Camera>(true)) camera->SetEnabled(visible);
}

bool UiManagerBase::ToggleEveryUi(engine::World& world) {
    const std::vector<UiManagerBase*> managers = world.FindObjectsOfType<UiManagerBase>(true);
    if (managers.empty()) return false;
    // Mixed states settle on hidden: with one of three managers visible, this call hides all three
    // and the next one shows them all.
    const bool anyShown =
        std::any_of(managers.begin(), managers.end(), [](const UiManagerBase* m) { return m->IsUiVisible(); });
    for (UiManagerBase* manager : managers) manager->SetUiVisible(!anyShown);
    engine::Log::Info(anyShown ? "UI hidden" : "UI shown", "UiManagerBase");
    return true;
}

// ---- by name --------------------------------------------------------------------------------------

void UiManagerBase::RegisterMethod(const std::string& name, std::function<void()> method) {
    // The wrapper drops the argument, so one passed to such a method is ignored without an error.
    // Registering a name again replaces the earlier method.
    RegisterMethod(name, Method([method = std::move(method)](const std::any&) { method(); }));
}

void UiManagerBase::Invoke(const std::string& methodName, const std::any& parameter) {
    const auto found = methods.find(methodName);
    if (found == methods.end()) {
        engine::Log::Error("UI method " + Quoted(methodName) + " not found", GetName());
        return;
    }
    try {
        found->second(parameter);
    } catch (const std::exception& error) {
        engine::Log::Exception("UI method " + Quoted(methodName) + " threw: " + error.what(), GetName());
    } catch (...) {
        engine::Log::Exception("UI method " + Quoted(methodName) + " threw", GetName());
    }
}

bool UiManagerBase::ReadParameter(const std::string& name, const std::any& parameter, int& out) {
    // The pointer form of any_cast gives null on a mismatch instead of throwing. It needs the
    // exact type, so a long or a float is refused here.
    if (const int* value = std::any_cast<int>(&parameter)) {
        out = *value;
        return true;
    }
    engine::Log::Error("UI method " + Quoted(name) + " takes an int", "UiManagerBase");
    return false;
}

bool UiManagerBase::ReadParameter(const std::string& name, const std::any& parameter, float& out) {
    // A double is not accepted: 2.0f matches here and 2 matches the int case below, but 2.0 ends
    // in the error.
    if (const float* value = std::any_cast<float>(&parameter)) {
        out = *value;
        return true;
    }
    if (const int* value = std::any_cast<int>(&parameter)) {  // a whole number of seconds is fine
        out = static_cast<float>(*value);
        return true;
    }
    engine::Log::Error("UI method " + Quoted(name) + " takes a float", "UiManagerBase");
    return false;
}

bool UiManagerBase::ReadParameter(const std::string& name, const std::any& parameter, std::string& out) {
    if (const std::string* value = std::any_cast<std::string>(&parameter)) {
        out = *value;
        return true;
    }
    // A string literal stored in std::any decays to const char*, so it arrives here and not in the
    // case above. A null pointer falls through to the error.
    if (const char* const* value = std::any_cast<const char*>(&parameter); value && *value) {
        out = *value;
        return true;
    }
    engine::Log::Error("UI method " + Quoted(name) + " takes a string", "UiManagerBase");
    return false;
}

// ---- start check ------------------------------------------------------------------------------------

bool UiManagerBase::CanStartGame() {
    // The engine's pointer is the first touch and it has no selected object, so "the first touch
    // is over UI while something is selected" is already covered by the pointer test.
    if (main != nullptr && !main->IsDestroyed() && Ui::IsPointerOverUIObject(main->GetWorld())) return false;
    // Without a main manager the pointer test above is skipped, and this callback alone can refuse
    // the start.
    if (!connectivityCanStartGame) return true;
    try {
        return connectivityCanStartGame();
    } catch (...) {
        engine::Log::Exception("The connectivity start check threw; the level may start", "UiManagerBase");
        // A throwing check counts as consent, so its failure cannot keep the player out of the
        // level.
        return true;
    }
}

}  // namespace blockfall
