/*
 * Works out world placement on demand by walking up the parent chain, and turns world-space sets
 * back into local values. Only local values are stored, so moving a parent leaves no stale data in
 * its descendants. Each setter ends in Changed(), which uses the watchedBelow counts to reach
 * watchers in the subtree and skip branches that have none.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/SceneObject.h"

namespace engine {

Vec3 Transform::GetPosition() const {
    const SceneObject* parent = owner.GetParent();
    if (!parent) return localPosition;
    return parent->GetTransform().TransformPoint(localPosition);
}

void Transform::SetPosition(Vec3 position) {
    const SceneObject* parent = owner.GetParent();
    localPosition = parent ? parent->GetTransform().InverseTransformPoint(position) : position;
    Changed();
}

Quat Transform::GetRotation() const {
    const SceneObject* parent = owner.GetParent();
    if (!parent) return localRotation;
    return parent->GetTransform().GetRotation() * localRotation;
}

void Transform::SetRotation(Quat rotation) {
    const SceneObject* parent = owner.GetParent();
    // World rotation is parent * local, so the local part is inverse(parent) * world; normalizing
    // keeps rounding from building up over repeated sets.
    localRotation = glm::normalize(parent ? glm::inverse(parent->GetTransform().GetRotation()) * rotation : rotation);
    Changed();
}

Vec3 Transform::GetLossyScale() const {
    const SceneObject* parent = owner.GetParent();
    if (!parent) return localScale;
    return parent->GetTransform().GetLossyScale() * localScale;
}

Mat4 Transform::LocalToWorldMatrix() const {
    // Applied right to left: scale, rotate, translate, so the object's own scale and rotation
    // don't affect its offset.
    Mat4 local = glm::translate(Mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                 glm::scale(Mat4(1.0f), localScale);
    const SceneObject* parent = owner.GetParent();
    return parent ? parent->GetTransform().LocalToWorldMatrix() * local : local;
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(LocalToWorldMatrix() * Vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(LocalToWorldMatrix()) * Vec4(world, 1.0f));
}

void Transform::SetWorldPlacement(Vec3 position, Quat rotation, Vec3 scale) {
    SetPosition(position);
    SetRotation(rotation);
    const SceneObject* parent = owner.GetParent();
    const Vec3 parentScale = parent ? parent->GetTransform().GetLossyScale() : Vec3(1.0f);
    // World scale 6 under parent scale 2 stores 3; where the parent's axis is 0 the requested
    // value is stored undivided.
    auto divide = [](float a, float b) { return b == 0.0f ? a : a / b; };
    localScale = Vec3(divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z));
    Changed();
}

void Transform::AddWatcher(TransformWatcher& watcher) {
    watchers.push_back(&watcher);
    AddWatchedBelow(1);
}

void Transform::RemoveWatcher(TransformWatcher& watcher) {
    const auto it = std::find(watchers.begin(), watchers.end(), &watcher);
    // An unknown watcher must leave before the counts change, or they'd no longer match the lists.
    if (it == watchers.end()) return;
    watchers.erase(it);
    AddWatchedBelow(-1);
}

void Transform::AddWatchedBelow(int delta) {
    for (SceneObject* node = &owner; node; node = node->GetParent()) node->GetTransform().watchedBelow += delta;
}

void Transform::NotifyOwnWatchers() {
    // By index: a watcher may not add or remove watchers here, but keep the walk safe if one does.
    for (size_t i = 0; i < watchers.size(); ++i) watchers[i]->OnTransformChanged(*this);
}

void Transform::NotifyWatchers() {
    NotifyOwnWatchers();
    // Equal counts mean that no descendant is watched: with 1 own watcher and a count of 3, two
    // sit below and the walk goes on.
    if (watchedBelow == static_cast<int>(watchers.size())) return;
    for (const auto& child : owner.Children()) {
        Transform& transform = child->GetTransform();
        if (transform.watchedBelow) transform.NotifyWatchers();
    }
}

}  // namespace engine
