#pragma once
// The loading queue that start-up runs in dependency order, and the runtime queue that runs one
// action every other frame during play.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class ResourceManager : public engine::Component {
public:
    using Action = std::function<void()>;
    static constexpr int LOADING_QUEUE_BATCH_SIZE = 1;              // steps run per turn
    static constexpr int LOADING_QUEUE_UPDATE_INTERVAL_FRAMES = 2;  // frames between turns
    static constexpr int RUNTIME_QUEUE_UPDATE_INTERVAL_FRAMES = 2;

    static inline ResourceManager* instance = nullptr;

    ~ResourceManager() override;

    // Queues a loading step; highPriority puts it at the front of the queue.
    void AddToLoadingQueue(Action action, std::string name, bool highPriority = false);
    // Queues a step that waits until no step named in `dependencies` is still queued. Once loading
    // is done a new step runs at once (a component created later still gets initialised).
    void AddToLoadingQueue(Action action, std::string name, std::optional<std::vector<std::string>> dependencies,
                           bool highPriority = false);
    void AddToRuntimeQueue(Action action);
    bool IsLoadingDone() const { return loadingDone; }
    float GetLoadingProgress() const;
    // Begins processing the loading queue (the start-up transition does this).
    void StartLoading();

    const std::vector<std::string>& QueuedStepNames() const { return loadingNames; }
    int RuntimeQueueLength() const { return static_cast<int>(runtimeQueue.size()); }

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine ProcessLoadingQueue();
    engine::Routine RunRuntimeQueue();
    int FindReadyStep() const;
    void RunStep(const Action& action, const std::string& name);

    std::vector<Action> loadingQueue;
    std::vector<std::string> loadingNames;
    std::vector<std::optional<std::vector<std::string>>> loadingDependencies;
    std::vector<Action> runtimeQueue;
    bool loadingDone = false;
    int loadingStepCount = 0;
    int loadingStepsFinished = 0;
};

}  // namespace blockfall
