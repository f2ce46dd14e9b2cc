/*
 * Holds the parts of the bus that don't depend on an event's type: judging whether an owner is
 * gone, raising Tick on each Update and logging dispatch errors. Awake publishes the instance and
 * starts with no listeners.
 */
#include "src/core/EventManager.h"

#include "engine/core/Log.h"
#include "src/core/Singleton.h"

namespace blockfall {

bool ListenerOwner::IsDead() const {
    if (!key) return true;
    // The id is resolved because key may dangle once an engine object is destroyed. A plain owner
    // with a non-null key never counts as dead, so its registrations stay until RemoveListeners.
    return engineObject && engine::Object::Resolve(id) == nullptr;
}

std::string ListenerOwner::ToString() const {
    if (engineObject) {
        if (const engine::Object* object = engine::Object::Resolve(id)) return object->ToString();
        return "null";
    }
    return key ? "object" : "null";
}

EventManager::~EventManager() { Singleton::ClearInstance(this); }

void EventManager::Awake() {
    Singleton::SetInstance(this);
    listeners.clear();
}

void EventManager::Update() { Call<Events::Core::Tick>(nullptr); }

void EventManager::RemoveListeners(const void* owner) {
    for (auto& [type, list] : listeners) list->RemoveOwner(owner);
}

void EventManager::ReportMissingData(std::string_view eventName, const ListenerOwner& owner) const {
    engine::Log::Error("Event " + std::string(eventName) + " has no additional data but " + owner.ToString() +
                       " is listening for it");
}

void EventManager::ReportException(const std::exception* error) const {
    engine::Log::Exception(error ? error->what() : "unknown exception", ToString());
}

}  // namespace blockfall
