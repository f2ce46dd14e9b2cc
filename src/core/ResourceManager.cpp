/*
 * Runs named start-up steps spread over frames in an order that respects their dependencies, and
 * separately drains a queue of runtime actions. A waiting step is split across three parallel
 * vectors, which must be changed together so that one index means the same step in each.
 * StartLoading launches the coroutine that repeatedly picks a ready step, removes it and runs it.
 * Once loadingDone is set, new steps skip the queue. The runtime coroutine begins in Start and
 * doesn't wait for loading.
 */
#include "src/core/ResourceManager.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "src/core/EventManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/CloudSaveManagerBase.h"

namespace blockfall {

ResourceManager::~ResourceManager() { Singleton::ClearInstance(this); }

void ResourceManager::Awake() { Singleton::SetInstance(this); }

void ResourceManager::Start() {
    // Runtime actions still waiting when the End event arrives are dropped without running.
    if (EventManager::instance)
        EventManager::instance->AddListener<Events::Core::End>(this, [this] { runtimeQueue.clear(); });
    StartRoutine(RunRuntimeQueue());
}

void ResourceManager::AddToLoadingQueue(Action action, std::string name, bool highPriority) {
    AddToLoadingQueue(std::move(action), std::move(name), std::nullopt, highPriority);
}

void ResourceManager::AddToLoadingQueue(Action action, std::string name,
                                        std::optional<std::vector<std::string>> dependencies, bool highPriority) {
    if (loadingDone) {
        // Loading is over, so the queue would never run this step: run it now instead.
        RunStep(action, name);
        return;
    }
    if (highPriority) {
        // Two high-priority steps queued as A, then B, end up as B, A, because each goes in front
        // of the last.
        loadingQueue.insert(loadingQueue.begin(), std::move(action));
        loadingNames.insert(loadingNames.begin(), std::move(name));
        loadingDependencies.insert(loadingDependencies.begin(), std::move(dependencies));
    } else {
        loadingQueue.push_back(std::move(action));
        loadingNames.push_back(std::move(name));
        loadingDependencies.push_back(std::move(dependencies));
    }
}

void ResourceManager::AddToRuntimeQueue(Action action) { runtimeQueue.push_back(std::move(action)); }

float ResourceManager::GetLoadingProgress() const {
    if (loadingDone) return 1.0f;
    if (loadingStepCount == 0) return 0.0f;
    // The casts keep the fraction: 2 of 8 steps gives 0.25, where integer division would give 0.
    return static_cast<float>(loadingStepsFinished) / static_cast<float>(loadingStepCount);
}

void ResourceManager::StartLoading() {
    loadingDone = false;
    StartRoutine(ProcessLoadingQueue());
}

// Returns the first step with no dependency still in loadingNames, or -1 if there is none. With A
// (needs B) at 0 and B (needs nothing) at 1, it returns 1. A dependency that was never queued
// doesn't block.
int ResourceManager::FindReadyStep() const {
    for (size_t i = 0; i < loadingQueue.size(); ++i) {
        const auto& dependencies = loadingDependencies[i];
        if (!dependencies) return static_cast<int>(i);
        const bool blocked = std::any_of(dependencies->begin(), dependencies->end(), [this](const std::string& name) {
            return std::find(loadingNames.begin(), loadingNames.end(), name) != loadingNames.end();
        });
        if (!blocked) return static_cast<int>(i);
    }
    return -1;
}

void ResourceManager::RunStep(const Action& action, const std::string& name) {
    // An exception ends only this step: it still counts as finished, and steps that depend on it
    // still run.
    try {
        if (action) action();
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string("Loading step ") + name + " failed: " + e.what(), ToString());
    } catch (...) {
        engine::Log::Exception("Loading step " + name + " failed", ToString());
    }
}

engine::Routine ResourceManager::ProcessLoadingQueue() {
    if (CloudSaveManagerBase::instance) CloudSaveManagerBase::instance->LoadAll(false);
    loadingStepCount = static_cast<int>(loadingQueue.size());
    loadingStepsFinished = 0;
    while (!loadingQueue.empty()) {
        for (int batch = 0; batch < LOADING_QUEUE_BATCH_SIZE && !loadingQueue.empty(); ++batch) {
            const int ready = FindReadyStep();
            if (ready < 0) {
                engine::Log::Error("Loop dependecies detected!");
                break;
            }
            const size_t index = static_cast<size_t>(ready);
            Action action = std::move(loadingQueue[index]);
            const std::string name = loadingNames[index];
            // The step leaves the queue before it runs, so steps it queues see the queue as it is now.
            loadingQueue.erase(loadingQueue.begin() + ready);
            loadingNames.erase(loadingNames.begin() + ready);
            loadingDependencies.erase(loadingDependencies.begin() + ready);
            RunStep(action, name);
            ++loadingStepsFinished;
        }
        // Gives frames back to the game between batches; with one step per batch and two frames of
        // waiting, ten steps take about twenty frames.
        for (int frame = 0; frame < LOADING_QUEUE_UPDATE_INTERVAL_FRAMES; ++frame) co_await engine::EndOfFrame{};
    }
    if (CloudSaveManagerBase::instance) co_await CloudSaveManagerBase::instance->InitialWait();
    loadingDone = true;
}

engine::Routine ResourceManager::RunRuntimeQueue() {
    while (true) {
        for (int frame = 0; frame < RUNTIME_QUEUE_UPDATE_INTERVAL_FRAMES; ++frame) co_await engine::EndOfFrame{};
        if (runtimeQueue.empty()) continue;
        // Moved out and erased before the call, because the action may itself add to runtimeQueue
        // and make the vector reallocate.
        Action action = std::move(runtimeQueue.front());
        runtimeQueue.erase(runtimeQueue.begin());
        try {
            if (action) action();
        } catch (...) {
            // Runtime actions are best-effort work; one that fails is dropped.
        }
    }
}

}  // namespace blockfall
