#pragma once
// The query bus: named questions without arguments, each answered by exactly one provider.
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace blockfall {

class MessageManager : public engine::Component {
public:
    static inline MessageManager* instance = nullptr;

    ~MessageManager() override;

    // Registers a provider in the table of its answer's kind: void, bool, int or scene object.
    template <class F>
    void Listen(const std::string& query, F provider);
    void AskVoid(const std::string& query);
    bool AskBool(const std::string& query);
    int AskInt(const std::string& query);
    engine::SceneObject* AskSceneObject(const std::string& query);
    // Asks only when a provider exists; for optional features that may not be in the build yet.
    bool AskBoolIfAnswered(const std::string& query, bool fallback) const;
    int AskIntIfAnswered(const std::string& query, int fallback) const;

protected:
    void Awake() override;

private:
    template <class R>
    void Store(std::unordered_map<std::string, std::function<R()>>& table, const std::string& query,
               std::function<R()> provider);

    std::unordered_map<std::string, std::function<void()>> voidListeners;
    std::unordered_map<std::string, std::function<bool()>> boolListeners;
    std::unordered_map<std::string, std::function<int()>> intListeners;
    std::unordered_map<std::string, std::function<engine::SceneObject*()>> sceneObjectListeners;
};

template <class F>
void MessageManager::Listen(const std::string& query, F provider) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>)
        Store<void>(voidListeners, query, std::move(provider));
    else if constexpr (std::is_same_v<R, bool>)
        Store<bool>(boolListeners, query, std::move(provider));
    else if constexpr (std::is_same_v<R, int>)
        Store<int>(intListeners, query, std::move(provider));
    else {
        static_assert(std::is_convertible_v<R, engine::SceneObject*>, "a query answers void, bool, int or a scene object");
        Store<engine::SceneObject*>(sceneObjectListeners, query, std::move(provider));
    }
}

}  // namespace blockfall
