#pragma once
// The event bus: typed publish/subscribe between modules. An event is named by its record type;
// every registration belongs to an owner and is dropped once that owner is destroyed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "src/core/Events.h"

namespace blockfall {

// Who a registration belongs to: an engine object (dropped when destroyed) or any other object.
class ListenerOwner {
public:
    ListenerOwner(const engine::Object* object)  // NOLINT: implicit on purpose
        : key(object), id(object ? object->Id() : engine::ObjectId{}), engineObject(true) {}
    ListenerOwner(const void* plain) : key(plain) {}  // NOLINT: implicit on purpose

    const void* Key() const { return key; }
    bool IsDead() const;
    std::string ToString() const;

private:
    const void* key = nullptr;
    engine::ObjectId id;
    bool engineObject = false;
};

class EventManager : public engine::Component {
public:
    static inline EventManager* instance = nullptr;

    // Receives every raised event (its dotted name and its record's fields, or null for none).
    using TraceSink = std::function<void(std::string_view eventName, const nlohmann::ordered_json* fields)>;

    template <class T>
    struct Listener {
        ListenerOwner owner;
        std::function<void()> callbackNoData;
        std::function<void(const T&)> callbackWithData;
    };

    ~EventManager() override;

    template <class T>
    void AddListener(ListenerOwner owner, std::function<void(const T&)> callback);
    template <class T>
    void AddListener(ListenerOwner owner, std::function<void()> callback);
    // Raises T; a null record reaches the listeners without data only.
    template <class T>
    void Call(const T* record = nullptr);
    template <class T>
    void Call(const T& record) { Call<T>(&record); }
    // Drops every registration of `owner` (by identity) from every event.
    void RemoveListeners(const void* owner);
    // Listeners of T, dead ones included until the next raise prunes them.
    template <class T>
    int ListenerCount() const;
    // Event types that have a listener list (created on first subscription or first raise).
    int ListCount() const { return static_cast<int>(listeners.size()); }

    void SetTraceSink(TraceSink sink) { traceSink = std::move(sink); }

protected:
    void Awake() override;
    void Update() override;

private:
    struct ListBase {
        virtual ~ListBase() = default;
        virtual void RemoveOwner(const void* owner) = 0;
        virtual int Size() const = 0;
    };
    template <class T>
    struct List final : ListBase {
        std::vector<std::shared_ptr<Listener<T>>> entries;
        void RemoveOwner(const void* owner) override {
            for (size_t i = entries.size(); i-- > 0;)
                if (entries[i]->owner.Key() == owner) entries.erase(entries.begin() + static_cast<long>(i));
        }
        int Size() const override { return static_cast<int>(entries.size()); }
    };

    template <class T>
    List<T>& GetList();
    void ReportMissingData(std::string_view eventName, const ListenerOwner& owner) const;
    void ReportException(const std::exception* error) const;

    std::unordered_map<std::type_index, std::unique_ptr<ListBase>> listeners;
    TraceSink traceSink;
};

template <class T>
EventManager::List<T>& EventManager::GetList() {
    auto& slot = listeners[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<List<T>>();
    return static_cast<List<T>&>(*slot);
}

template <class T>
void EventManager::AddListener(ListenerOwner owner, std::function<void(const T&)> callback) {
    auto listener = std::make_shared<Listener<T>>(Listener<T>{owner, nullptr, std::move(callback)});
    GetList<T>().entries.push_back(std::move(listener));
}

template <class T>
void EventManager::AddListener(ListenerOwner owner, std::function<void()> callback) {
    auto listener = std::make_shared<Listener<T>>(Listener<T>{owner, std::move(callback), nullptr});
    GetList<T>().entries.push_back(std::move(listener));
}

template <class T>
int EventManager::ListenerCount() const {
    auto it = listeners.find(std::type_index(typeid(T)));
    return it == listeners.end() ? 0 : it->second->Size();
}

template <class T>
void EventManager::Call(const T* record) {
    List<T>& list = GetList<T>();
    if (traceSink) {
        if (record) {
            const nlohmann::ordered_json fields = record->Fields();
            traceSink(T::NAME, &fields);
        } else {
            traceSink(T::NAME, nullptr);
        }
    }
    for (size_t i = list.entries.size(); i-- > 0;)
        if (list.entries[i]->owner.IsDead()) list.entries.erase(list.entries.begin() + static_cast<long>(i));
    // The length is read again at every step: listeners added during dispatch are called too.
    for (size_t i = 0; i < list.entries.size(); ++i) {
        std::shared_ptr<Listener<T>> listener = list.entries[i];  // survives removal during its own call
        if (!record && listener->callbackWithData) {
            ReportMissingData(T::NAME, listener->owner);
            continue;
        }
        try {
            if (listener->callbackWithData)
                listener->callbackWithData(*record);
            else if (listener->callbackNoData)
                listener->callbackNoData();
        } catch (const std::exception& e) {
            ReportException(&e);
        } catch (...) {
            ReportException(nullptr);
        }
    }
}

}  // namespace blockfall
