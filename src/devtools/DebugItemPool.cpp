#include "src/devtools/DebugItemPool.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace blockfall::KInternal {

double DebugItemUpdater::Now() const {
    return GetWorld().GetTime().realtimeSinceStartup;
}

bool DebugItemUpdater::IsExpired(const ItemTime& entry) const {
    if (entry.duration <= 0.0f) return entry.startFrame < frameCounter;
    return Now() - entry.startTime >= entry.duration;
}

engine::SceneObject* DebugItemUpdater::Get(float duration) {
    // Items destroyed by someone else are forgotten rather than handed out.
    std::erase_if(pool, [](const auto& item) { return !item.IsValid(); });
    if (pool.empty()) {
        // Before making one, reuse a live item that expired but was not collected yet this frame.
        for (int i = lastCheckedAliveIndex + 1; i < static_cast<int>(items.size()); ++i) {
            lastCheckedAliveIndex = i;
            ItemTime& entry = items[static_cast<size_t>(i)];
            if (!entry.item.IsValid() || !IsExpired(entry)) continue;
            entry.startFrame = frameCounter;
            entry.startTime = Now();
            entry.duration = duration;
            return entry.item.Get();
        }
        engine::SceneObject* made = create ? create() : nullptr;
        if (!made) return nullptr;
        made->SetActive(false);
        pool.push_back(made);
    }
    engine::SceneObject* item = pool.front().Get();
    pool.erase(pool.begin());
    item->SetActive(true);
    items.push_back({item, frameCounter, Now(), duration});
    return item;
}

void DebugItemUpdater::OnEnable() {
    // The frame count stops with the updater's routine when its parent is hidden: it starts again
    // here, or items made for one frame would never expire.
    StartRoutine(CountFrames());
}

void DebugItemUpdater::Update() {
    std::vector<ItemTime> alive;
    for (ItemTime& entry : items) {
        if (!entry.item.IsValid()) continue;
        if (IsExpired(entry)) {
            entry.item->SetActive(false);
            pool.push_back(entry.item);
        } else {
            alive.push_back(entry);
        }
    }
    items.swap(alive);
}

engine::Routine DebugItemUpdater::CountFrames() {
    while (true) {
        co_await engine::EndOfFrame{};
        ++frameCounter;
        lastCheckedAliveIndex = -1;
    }
}

}  // namespace blockfall::KInternal
