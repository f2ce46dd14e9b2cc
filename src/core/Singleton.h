#pragma once
// Publishes a manager as its class's single instance. A later instance silently replaces an
// earlier one; an instance that goes away clears the slot only if it still holds it.

namespace blockfall {

struct Singleton {
    template <class T>
    static void SetInstance(T* component) {
        T::instance = component;
    }
    template <class T>
    static void ClearInstance(T* component) {
        if (T::instance == component) T::instance = nullptr;
    }
};

}  // namespace blockfall
