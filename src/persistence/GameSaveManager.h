#pragma once
// Writes queued save files to disk one at a time on a worker thread, polled once per frame, so
// saving never blocks the frame. Repeated saves of a file waiting its turn cost one write of the
// newest data. Each write first backs the current file up to "<name>1".
#include <deque>
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "src/persistence/SaveBytes.h"
#include "src/persistence/SaveFileWriter.h"

namespace blockfall {

class GameSaveManager : public engine::Component {
public:
    static constexpr int MAX_SAVE_QUEUE_SIZE = 50;  // entries; a new file beyond this is dropped
    static constexpr const char* LOADING_STEP_NAME = "Internal.GameSaveManager";

    struct SaveQueueElement {
        std::string name;
        SaveBytes data;
    };

    static inline GameSaveManager* instance = nullptr;

    // Writes whatever is still queued before the manager goes away, so nothing saved is lost.
    ~GameSaveManager() override;

    // Queues a file; an entry of the same name still waiting gets the new data and keeps its place.
    void Save(const std::string& name, SaveBytes data);
    // The loading step: from now on queued files are written.
    void Init();
    // Blocks until every queued file is on disk (exit, tests, tools).
    void Flush();
    // Backs up and writes one file on the calling thread, logging failures like the writer does.
    static void WriteNow(const std::string& name, const SaveBytes& data);

    // The newest bytes handed over for the file and not yet known to be on disk (queued or being
    // written), or nullopt when the file on disk is the newest.
    std::optional<SaveBytes> GetPendingData(const std::string& name) const;

    const std::deque<SaveQueueElement>& GetSaveQueue() const { return saveQueue; }
    bool IsWriting() const { return writer.IsBusy(); }
    bool IsIdle() const { return saveQueue.empty() && !writer.IsBusy(); }
    int GetCompletedWriteCount() const { return completedWrites; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Report(const SaveFileWriter::Finished& finished);
    void StartNextWrite();

    std::deque<SaveQueueElement> saveQueue;
    SaveFileWriter writer;
    std::optional<SaveQueueElement> inFlight;  // a copy of what the writer is writing
    bool writing = false;  // Init has run
    int completedWrites = 0;
};

}  // namespace blockfall
