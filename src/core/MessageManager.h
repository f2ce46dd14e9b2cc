#pragma once
// The query bus: named questions without arguments, each answered by exactly one provider.
#include <functional>
#include <string>
#include <string_view>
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
    void AskVoid(std::string_view query);
    bool AskBool(std::string_view query);
    int AskInt(std::string_view query);
    engine::SceneObject* AskSceneObject(std::string_view query);
    // Asks only when a provider exists; for optional features that may not be in the build yet.
    bool AskBoolIfAnswered(std::string_view query, bool fallback) const;
    int AskIntIfAnswered(std::string_view query, int fallback) const;

protected:
    void Awake() override;

private:
    // Looked up by string_view, so asking with a literal makes no temporary string.
    struct QueryHash {
        using is_transparent = void;
        size_t operator()(std::string_view query) const { return std::hash<std::string_view>{}(query); }
    };
    template <class R>
    using Table = std::unordered_map<std::string, std::function<R()>, QueryHash, std::equal_to<>>;

    template <class R>
    void Store(Table<R>& table, const std::string& query, std::function<R()> provider);

    Table<void> voidListeners;
    Table<bool> boolListeners;
    Table<int> intListeners;
    Table<engine::SceneObject*> sceneObjectListeners;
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
