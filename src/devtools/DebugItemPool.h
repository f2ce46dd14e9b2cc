#pragma once
// Pooled debug items in the scene (lines, labels) that expire by frame or by real time. The pool's
// updater, a component on the items' parent, disables expired items every frame and hands them
// back to the free list; at the end of each frame it counts the frame.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}

namespace blockfall::KInternal {

class DebugItemUpdater : public engine::Component {
public:
    struct ItemTime {
        engine::Handle<engine::SceneObject> item;
        int startFrame = 0;
        double startTime = 0.0;  // real seconds since start-up
        float duration = 0.0f;   // real seconds; 0 lives for the frame it was made in only
    };
    using Factory = std::function<engine::SceneObject*()>;

    void SetFactory(Factory value) { create = std::move(value); }
    // An enabled item recorded as made now; a free one, else an expired live one, else a new one.
    // Null when none can be made.
    engine::SceneObject* Get(float duration);
    bool IsExpired(const ItemTime& entry) const;
    int LiveCount() const { return static_cast<int>(items.size()); }
    int FreeCount() const { return static_cast<int>(pool.size()); }

protected:
    void OnEnable() override;
    void Update() override;

private:
    engine::Routine CountFrames();
    double Now() const;

    Factory create;
    std::vector<engine::Handle<engine::SceneObject>> pool;  // free, disabled items
    std::vector<ItemTime> items;                            // live items
    int frameCounter = 0;
    int lastCheckedAliveIndex = -1;  // where this frame's scan for an expired item stopped
};

}  // namespace blockfall::KInternal
