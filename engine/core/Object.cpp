/*
 * Gives each object a slot in a global table and turns ids back into pointers. The constructor
 * takes a freed slot or appends one, and the destructor empties it and raises its generation, so
 * ids kept from the previous occupant stop matching. Both lookups check index and generation; they
 * differ only for objects marked destroyed but not yet released.
 */
#include "engine/core/Object.h"

#include <cassert>
#include <vector>

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

// Objects live on the main thread only, so the table needs no lock.
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: the null id
    std::vector<uint32_t> freeSlots;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

Object::Object() {
    Registry& registry = GetRegistry();
    uint32_t index;
    if (!registry.freeSlots.empty()) {
        index = registry.freeSlots.back();
        // Reused slots keep their raised generation: after the object with id {5, 1} is released,
        // the next one there gets {5, 2}.
        registry.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(registry.slots.size());
        registry.slots.push_back(Slot{});
    }
    registry.slots[index].object = this;
    id = ObjectId{index, registry.slots[index].generation};
}

Object::~Object() {
    Registry& registry = GetRegistry();
    Slot& slot = registry.slots[id.index];
    assert(slot.object == this);
    slot.object = nullptr;
    ++slot.generation;
    registry.freeSlots.push_back(id.index);
}

void Object::MarkDestroyed() { destroyed = true; }

Object* Object::Resolve(ObjectId id) {
    // Index 0 is the null id, so default handles resolve to nullptr.
    if (id.index == 0) return nullptr;
    Registry& registry = GetRegistry();
    if (id.index >= registry.slots.size()) return nullptr;
    const Slot& slot = registry.slots[id.index];
    if (slot.generation != id.generation || slot.object == nullptr || slot.object->IsDestroyed()) return nullptr;
    return slot.object;
}

Object* Object::ResolvePending(ObjectId id) {
    if (id.index == 0) return nullptr;
    Registry& registry = GetRegistry();
    if (id.index >= registry.slots.size()) return nullptr;
    const Slot& slot = registry.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

}  // namespace engine
