#pragma once
// The cloud copy of the save files on the games service: every save file packed into the one saved
// game "monolith.bin" (Monolith). At start-up, once signed in, the monolith is downloaded; when it
// holds more common-level progress than the device, the game adopts it (every module reloads on
// CloudSaveLoaded) and the device follows; otherwise the device's files become the cloud copy and
// are uploaded over it. From then on every save is also queued for upload, one upload in flight at
// a time.
//
// Until that decision, after a sign-out and when the download failed, the cloud copy is not
// available: reads and writes stay on the device and nothing is queued for upload.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/gamesservice/GamesService.h"
#include "src/persistence/CloudSaveManagerBase.h"
#include "src/persistence/Monolith.h"

namespace blockfall {

class GamesServiceSaveManager : public CloudSaveManagerBase {
public:
    static constexpr float INITIAL_WAIT_SECONDS = 5.0f;      // game time the start-up waits for the download
    static constexpr float BACKGROUND_POLL_INTERVAL = 0.1f;  // seconds of real time
    // A service operation unanswered this long has failed, so no routine waits on it for good.
    static constexpr float OPERATION_TIMEOUT_SECONDS = 15.0f;     // real time
    static constexpr int64_t PLAYED_TIME_PER_UPLOAD_MS = 60'000;  // one minute more with every upload
    static constexpr float RESET_TIME_SCALE = 0.0001f;            // while the adopted files are reloaded
    static constexpr float EXIT_FLUSH_SECONDS = 5.0f;             // the longest the exit waits for uploads

    struct SaveQueueElement {
        std::string fileName;
        SaveBytes data;
    };

    static inline GamesServiceSaveManager* instance = nullptr;

    ~GamesServiceSaveManager() override;

    bool IsCloudSaveAvailable() const override;
    void LoadAll(bool networkOnly) override;
    bool Exists(const std::string& name) const override;
    // Removes the file from the cloud copy; the next upload carries the copy without it.
    void Delete(const std::string& name) override;
    std::optional<SaveBytes> GetSaveData(const std::string& name) const override;
    // Queues a file for upload (an entry of the same name waiting gets the new data).
    void Save(const std::string& name, const SaveBytes& data) override;
    engine::Routine InitialWait() override;

    // The downloaded copy is ahead of the device: its progress.bin holds a higher common level.
    bool IsCloudSaveWorthLoading() const;
    void WipeCloudSave();
    void EnableCloudSaveSave();
    void DisableCloudSaveSave();
    SaveBytes PackMonolith() const;
    // Replaces the cloud copy with the monolith's files; a bad monolith is rejected whole (logged,
    // false) and leaves an empty copy.
    bool UnpackMonolith(const SaveBytes& bytes);
    bool IsLoadAllOver() const { return loadAllOver; }
    // Starts the reset routine: adopt the cloud copy and restart the game scene when it is ahead,
    // else make the device's files the cloud copy.
    void StartReset();
    // At exit, with no frames to come: commits what waits for upload (and an upload in flight),
    // advancing the service itself, for at most `maxSeconds` of the service's time. True when
    // nothing is left to upload.
    bool FlushUploads(float maxSeconds = EXIT_FLUSH_SECONDS);

    // What tests and tools look at.
    const std::optional<Monolith::Entries>& GetSaves() const { return saves; }
    const std::vector<SaveQueueElement>& GetSaveQueue() const { return saveQueue; }
    bool IsUploadReady() const { return cloudSaveSaveReady; }
    bool IsUploading() const { return upload != nullptr; }
    int GetCompletedUploadCount() const { return completedUploads; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    struct Operation;  // one service call's answer, shared with its callback
    struct Upload;     // the upload in flight: open, then commit, shared with their callbacks

    engine::Routine Download(bool networkOnly, int download);
    bool IsUploadDue() const;
    // Moves the queued files into the copy and starts opening and committing the monolith.
    void StartUpload();
    // Counts a finished upload, gives up on one unanswered for too long, and starts the next.
    void AdvanceUpload(float realDeltaSeconds);
    engine::Routine ContinueInBackground();
    engine::Routine ResetRoutine();
    engine::Routine WaitFor(std::shared_ptr<Operation> operation);
    // The decision once the download is over: adopt (raise CloudSaveLoaded) or overwrite.
    void AdoptOrOverwrite();
    void Adopt();
    // Makes the device's save files the cloud copy and asks for an upload.
    void TakeDeviceFiles();
    int DeviceCommonLevel() const;
    void Put(const std::string& name, SaveBytes data);
    static sdk::gamesservice::GamesService* Service();

    std::optional<Monolith::Entries> saves;  // the cloud copy; nullopt before the first download
    std::vector<SaveQueueElement> saveQueue;
    bool cloudSaveAvailable = false;  // sign-in succeeded at the last download and it was read
    bool cloudSaveSaveReady = false;  // uploads allowed
    bool decided = false;             // adopted or overwritten since the last download
    bool loadAllOver = false;
    bool gameSceneStarted = false;
    bool uploadPending = false;      // the copy changed without a queued file (a delete, the device's files)
    std::shared_ptr<Upload> upload;  // in flight; one at a time
    int downloadCount = 0;           // a newer LoadAll makes an older download's answers stale
    int completedUploads = 0;
};

}  // namespace blockfall
