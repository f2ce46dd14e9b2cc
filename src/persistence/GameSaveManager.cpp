/*
 * Holds saves in a queue and feeds them to the background writer one by one. Save only changes the
 * queue; Update collects a finished write and starts the next, once Init has opened the way. Flush
 * drains everything on the calling thread and does not wait for Init. The queue and the in-flight
 * copy are handled here without a lock, so these methods belong on one thread.
 */
#include "src/persistence/GameSaveManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"

namespace blockfall {

GameSaveManager::~GameSaveManager() {
    Flush();
    Singleton::ClearInstance(this);
}

void GameSaveManager::Awake() { Singleton::SetInstance(this); }

void GameSaveManager::Start() {
    if (!ResourceManager::instance) {
        Init();
        return;
    }
    // The step may run after this component is gone, so it holds a handle and looks the manager up
    // again instead of keeping `this`.
    engine::Handle<GameSaveManager> self(this);
    ResourceManager::instance->AddToLoadingQueue([self] {
        if (GameSaveManager* manager = self.Get()) manager->Init();
    }, LOADING_STEP_NAME);
}

void GameSaveManager::Init() { writing = true; }

void GameSaveManager::Save(const std::string& name, SaveBytes data) {
    auto waiting = std::find_if(saveQueue.begin(), saveQueue.end(),
                                [&](const SaveQueueElement& element) { return element.name == name; });
    // Checked before the size limit, so a full queue still accepts newer data for a name it holds.
    // A file already being written is not in the queue; saving it again adds an entry that is
    // written afterwards.
    if (waiting != saveQueue.end()) {
        waiting->data = std::move(data);
        return;
    }
    if (static_cast<int>(saveQueue.size()) >= MAX_SAVE_QUEUE_SIZE) {
        engine::Log::Error("The save queue is full; \"" + name + "\" was not saved");
        return;
    }
    saveQueue.push_back({name, std::move(data)});
}

void GameSaveManager::Update() {
    if (!writing) return;
    if (std::optional<SaveFileWriter::Finished> finished = writer.Poll()) Report(*finished);
    // Poll has to come first: only once the writer is idle can the in-flight copy be dropped and
    // the next write begin, which happens in this same frame.
    if (!writer.IsBusy()) inFlight.reset();
    StartNextWrite();
}

void GameSaveManager::StartNextWrite() {
    if (writer.IsBusy() || saveQueue.empty()) return;
    SaveQueueElement next = std::move(saveQueue.front());
    saveQueue.pop_front();
    // Copied before the moves below empty `next`, so GetPendingData can still answer while the
    // writer owns the bytes.
    inFlight = next;
    writer.Begin({GameSave::GetSavesDirectory(), std::move(next.name), std::move(next.data)});
}

// The queue is searched first because an entry there is newer than one of the same name being
// written.
std::optional<SaveBytes> GameSaveManager::GetPendingData(const std::string& name) const {
    for (auto it = saveQueue.rbegin(); it != saveQueue.rend(); ++it)
        if (it->name == name) return it->data;
    if (inFlight && inFlight->name == name) return inFlight->data;
    return std::nullopt;
}

void GameSaveManager::Flush() {
    // The running write must finish first: it may hold older data for a name that is also queued,
    // and would otherwise land on top of the newer bytes.
    if (std::optional<SaveFileWriter::Finished> finished = writer.Wait()) Report(*finished);
    inFlight.reset();
    while (!saveQueue.empty()) {
        SaveQueueElement next = std::move(saveQueue.front());
        saveQueue.pop_front();
        WriteNow(next.name, next.data);
        ++completedWrites;
    }
}

void GameSaveManager::Report(const SaveFileWriter::Finished& finished) {
    // Counts finished attempts, so a write that failed is included.
    ++completedWrites;
    if (!finished.result.backupError.empty()) engine::Log::Error(finished.result.backupError);
    if (!finished.result.writeError.empty()) engine::Log::Error(finished.result.writeError);
}

void GameSaveManager::WriteNow(const std::string& name, const SaveBytes& data) {
    GameSave::CheckSavesDirectory();
    const GameSave::WriteResult result = GameSave::WriteFile(GameSave::GetSavesDirectory(), name, data);
    if (!result.backupError.empty()) engine::Log::Error(result.backupError);
    if (!result.writeError.empty()) engine::Log::Error(result.writeError);
}

}  // namespace blockfall
