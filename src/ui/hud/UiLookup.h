#pragma once
// Lookups of named parts of a screen. A path is tried as written first ("Banner/Texts"); failing
// that, each of its names may sit deeper down (a button's "Text" lives under its face), so the
// layout can wrap parts in decoration without the screens noticing. A missing part leaves that
// part of the screen undrawn instead of failing.
#include <string>
#include <string_view>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

namespace blockfall::UiLookup {

// The object at `path` under `root`, inactive ones included; null if there is none.
engine::SceneObject* FindObject(const engine::SceneObject& root, std::string_view path);

// The first T at or below the object at `path` under `root`; null if either is missing.
template <class T>
T* Find(const engine::SceneObject& root, std::string_view path) {
    engine::SceneObject* object = FindObject(root, path);
    return object ? object->GetComponentInChildren<T>(true) : nullptr;
}

// Writes the text at `path`; does nothing when there is none.
inline void SetText(const engine::SceneObject& root, std::string_view path, std::string value) {
    if (engine::Text* text = Find<engine::Text>(root, path)) text->text = std::move(value);
}

// Activates or deactivates the object at `path`; does nothing when there is none.
inline void SetActive(const engine::SceneObject& root, std::string_view path, bool active) {
    if (engine::SceneObject* object = FindObject(root, path)) object->SetActive(active);
}

}  // namespace blockfall::UiLookup
