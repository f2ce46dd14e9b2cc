#pragma once
// The base of UI managers: finds its "Canvas" child at every level start, hides every screen under
// it, and keeps the stack of elements shown through it. Other modules reach the game's manager
// through `main` and call its operations by name with Invoke.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class Camera;
class CanvasGroup;
}

namespace blockfall {

struct UiShowOptions {
    bool fade = false;
    bool animated = true;
    float fadeSpeed = 1.0f;
};

class UiManagerBase : public engine::Component {
public:
    // The manager whose object is at the root of its scene.
    static inline UiManagerBase* main = nullptr;
    // The connectivity overlay's verdict on starting a level; unset, nothing blocks.
    static inline std::function<bool()> connectivityCanStartGame;
    // An operation callable by name; its one argument is empty, an int, a float or a string.
    using Method = std::function<void(const std::any& parameter)>;

    ~UiManagerBase() override;

    UiElement* Show(UiElement* element, bool fade = false, bool animated = true, float fadeSpeed = 1.0f,
                    const std::any& data = {});
    UiElement* Show(const std::string& objectName, bool fade = false, bool animated = true,
                    float fadeSpeed = 1.0f, const std::any& data = {});
    template <class T>
    T* Show(bool fade = false, bool animated = true, float fadeSpeed = 1.0f, const std::any& data = {}) {
        T* element = Get<T>();
        if (element != nullptr) Show(static_cast<UiElement*>(element), fade, animated, fadeSpeed, data);
        return element;
    }
    void Hide(UiElement* element, bool fade = false, bool animated = true, float fadeSpeed = 1.0f,
              const std::any& data = {});
    void Hide(const std::string& objectName, bool fade = false, bool animated = true, float fadeSpeed = 1.0f,
              const std::any& data = {});
    template <class T>
    void Hide(bool fade = false, bool animated = true, float fadeSpeed = 1.0f, const std::any& data = {}) {
        if (T* element = Get<T>()) Hide(static_cast<UiElement*>(element), fade, animated, fadeSpeed, data);
    }
    // The first T under the canvas, inactive ones included; null without a canvas or such a component.
    template <class T>
    T* Get() const {
        return canvas != nullptr ? canvas->template GetComponentInChildren<T>(true) : nullptr;
    }
    // False without a canvas or without such an element; else whether it is shown (Ui::IsActive).
    template <class T>
    bool IsActive() const {
        T* element = Get<T>();
        return element != nullptr && IsObjectActive(element->GetSceneObject());
    }
    template <class T>
    static bool IsElementOfType(const UiElement* element) {
        return dynamic_cast<const T*>(element) != nullptr;
    }
    // A camera on the canvas's object or under it; null when the canvas draws without one.
    engine::Camera* GetUiCamera() const;
    // Hides or shows this manager's whole UI (for footage without it): its canvas, and its UI camera
    // when it has one, stop drawing and taking touches; what the screens show is left as it is and
    // stays so across level starts.
    void SetUiVisible(bool visible);
    bool IsUiVisible() const { return uiVisible; }
    // Hides the UI of every manager in `world` when any of them shows it, else shows them all;
    // false when the world has no UI manager.
    static bool ToggleEveryUi(engine::World& world);
    // Calls the named operation of the concrete manager; an unknown name logs
    // UI method "<name>" not found and does nothing.
    void Invoke(const std::string& methodName, const std::any& parameter = {});
    bool HasMethod(const std::string& methodName) const { return methods.contains(methodName); }
    // Whether a touch may start the level: not over UI, and the connectivity overlay agrees (the
    // concrete manager adds its own rule).
    static bool CanStartGame();
    // The back key: walks the stack from the top; the first element that takes it ends the walk.
    virtual bool HandleBackButtonPress();

    // The elements on the stack, bottom to top (destroyed ones left out): a copy, safe to walk
    // while elements are shown or hidden.
    std::vector<UiElement*> GetStack() const;
    bool IsOnStack(const UiElement* element) const;
    engine::Canvas* GetCanvas() const { return canvas; }
    int GetDefaultPixelDragThreshold() const { return defaultPixelDragThreshold; }

    // The canvas group an element is shown and hidden through; one is added (with a warning) when
    // its object has none.
    static engine::CanvasGroup& GroupOf(UiElement& element);

protected:
    void Start() override;
    // Called when the manager starts, after it has subscribed.
    virtual void Init() {}
    // The reset at every level start; concrete managers call the base first.
    virtual void OnInit();
    virtual void OnEnd();
    // Concrete managers register their operations by name (in Awake or Init).
    void RegisterMethod(const std::string& name, Method method) { methods[name] = std::move(method); }
    void RegisterMethod(const std::string& name, std::function<void()> method);
    // An operation taking an int, a float or a std::string (a const char* is taken as a string);
    // a parameter of another type logs an error and the operation is skipped.
    template <class T>
    void RegisterMethod(const std::string& name, std::function<void(T)> method);

    engine::Canvas* canvas = nullptr;
    std::vector<engine::Handle<UiElement>> stack;
    int defaultPixelDragThreshold = -1;
    bool safeAreaElementsAdjusted = false;

private:
    static bool IsObjectActive(const engine::SceneObject& object);
    static bool ReadParameter(const std::string& name, const std::any& parameter, int& out);
    static bool ReadParameter(const std::string& name, const std::any& parameter, float& out);
    static bool ReadParameter(const std::string& name, const std::any& parameter, std::string& out);
    void CheckMain();
    UiElement* FindElement(const std::string& objectName) const;
    void AdjustDragThreshold();

    std::map<std::string, Method> methods;
    bool uiVisible = true;
};

template <class T>
void UiManagerBase::RegisterMethod(const std::string& name, std::function<void(T)> method) {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, std::string>,
                  "UI methods take an int, a float or a std::string");
    RegisterMethod(name, Method([name, method = std::move(method)](const std::any& parameter) {
                       T value{};
                       if (ReadParameter(name, parameter, value)) method(value);
                   }));
}

}  // namespace blockfall
