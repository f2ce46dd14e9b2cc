#pragma once
// Local placement of a scene object and its world-space views through the parent chain.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;
class Transform;

// Told when the world placement of a watched transform may have changed (it or an ancestor was
// set or re-parented) and when the watched object's layer changed. Subsystems that mirror
// placements (physics) watch only what they mirror, so untouched objects cost them nothing.
class TransformWatcher {
public:
    virtual void OnTransformChanged(Transform& transform) = 0;

protected:
    ~TransformWatcher() = default;
};

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner(owner) {}

    Vec3 GetLocalPosition() const { return localPosition; }
    void SetLocalPosition(Vec3 position) {
        localPosition = position;
        Changed();
    }
    Quat GetLocalRotation() const { return localRotation; }
    void SetLocalRotation(Quat rotation) {
        localRotation = glm::normalize(rotation);
        Changed();
    }
    Vec3 GetLocalEulerAngles() const { return EulerFromQuat(localRotation); }
    void SetLocalEulerAngles(Vec3 degrees) {
        localRotation = QuatFromEuler(degrees);
        Changed();
    }
    Vec3 GetLocalScale() const { return localScale; }
    void SetLocalScale(Vec3 scale) {
        localScale = scale;
        Changed();
    }

    Vec3 GetPosition() const;                // world position
    void SetPosition(Vec3 position);         // moves the object so its world position is `position`
    Quat GetRotation() const;                // world rotation
    void SetRotation(Quat rotation);         // sets the world rotation
    Vec3 GetEulerAngles() const { return EulerFromQuat(GetRotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
    Vec3 GetLossyScale() const;              // world scale, ignoring any skew from rotated parents

    Mat4 LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }
    Vec3 TransformPoint(Vec3 local) const;          // local point to world space
    Vec3 InverseTransformPoint(Vec3 world) const;   // world point to local space
    Vec3 TransformDirection(Vec3 local) const { return GetRotation() * local; }
    Vec3 Forward() const { return GetRotation() * Vec3(0, 0, 1); }
    Vec3 Right() const { return GetRotation() * Vec3(1, 0, 0); }
    Vec3 Up() const { return GetRotation() * Vec3(0, 1, 0); }
    void Translate(Vec3 worldOffset) { SetPosition(GetPosition() + worldOffset); }

    // Sets local values so the world placement becomes the given one under the current parent.
    void SetWorldPlacement(Vec3 position, Quat rotation, Vec3 scale);

    SceneObject& Owner() const { return owner; }

    // Watchers hear of changes to this transform and its ancestors until removed; a watcher must
    // be removed before it goes or the object leaves its parent for good.
    void AddWatcher(TransformWatcher& watcher);
    void RemoveWatcher(TransformWatcher& watcher);
    // Tells the watchers of this transform and of its descendants (after a set or a re-parent).
    void Changed() {
        if (watchedBelow) NotifyWatchers();
    }
    // Tells this transform's own watchers only (its object's layer changed).
    void NotifyOwnWatchers();

private:
    friend class SceneObject;
    void NotifyWatchers();
    void AddWatchedBelow(int delta);  // this transform and its ancestors

    SceneObject& owner;
    std::vector<TransformWatcher*> watchers;
    int watchedBelow = 0;  // watchers of this transform and of all its descendants
    Vec3 localPosition{0.0f};
    Quat localRotation = QUAT_IDENTITY;
    Vec3 localScale{1.0f};
};

}  // namespace engine
