#pragma once
// Base of everything that lives in a scene, and value handles that can tell when their target is gone.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Slot index plus generation; index 0 is never used, so a default id is the null id.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(ObjectId, ObjectId) = default;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId Id() const { return id; }
    // True from the moment Destroy was asked for, though the memory is released only at the end of the frame.
    bool IsDestroyed() const { return destroyed; }
    // The text form used in log lines (scene object and component names).
    virtual std::string ToString() const = 0;

    // Resolves an id to a live object, or nullptr when it was destroyed or never existed.
    static Object* Resolve(ObjectId id);
    // Also finds objects already marked destroyed but not yet released (the frame loop's own use).
    static Object* ResolvePending(ObjectId id);

protected:
    Object();
    void MarkDestroyed();

private:
    ObjectId id;
    bool destroyed = false;
};

// A handle to an object that may be destroyed while the handle is held.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(const T* target) : id(target ? target->Id() : ObjectId{}) {}  // NOLINT: implicit on purpose

    T* Get() const { return static_cast<T*>(Object::Resolve(id)); }
    bool IsValid() const { return Get() != nullptr; }
    explicit operator bool() const { return IsValid(); }
    T* operator->() const { return Get(); }
    ObjectId Id() const { return id; }
    void Reset() { id = {}; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.id == b.id; }

private:
    ObjectId id;
};

}  // namespace engine
