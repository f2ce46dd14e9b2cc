/*
 * Keeps the cloud's single file, the monolith, in step with the device's save files. LoadAll
 * downloads it into `saves`; then InitialWait, or ResetRoutine later, compares levels and either
 * adopts the cloud copy or replaces it with the device's files. Until that decision Save and
 * Delete do nothing; after it they collect changes, and Update uploads the whole set, one upload
 * at a time. The service's callbacks write only to small shared records, which the routines and
 * AdvanceUpload check frame by frame.
 */
#include "src/services/gamesservice/GamesServiceSaveManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/GameTime.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/Singleton.h"
#include "src/core/SystemClock.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/GameSaveManager.h"
#include "src/progression/LevelManager.h"
#include "src/services/gamesservice/GamesServiceManager.h"

namespace blockfall {
namespace {

using sdk::gamesservice::ConflictResolution;
using sdk::gamesservice::DataSource;
using sdk::gamesservice::SavedGame;
using sdk::gamesservice::Status;
using sdk::gamesservice::StatusName;

constexpr const char* PROGRESS_FILE = LevelManager::SAVE_FILE_NAME;
constexpr const char* SAVE_FILE_SUFFIX = ".bin";  // backups end in "1", unfinished writes in ".tmp"

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string LocalDateTime() {
    using namespace std::chrono;
    const SystemClock::LocalTime now = SystemClock::Current().LocalNow();
    // Splits the local time at midnight: the floor gives the calendar day, and what is left over
    // gives the clock.
    const local_days day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss<seconds> clock(floor<seconds>(now - day));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

}  // namespace

// The state of one open or read, shared between the callback that fills it and the routine that
// waits. The shared pointer keeps it alive for an answer that arrives after the routine has given
// up.
struct GamesServiceSaveManager::Operation {
    bool done = false;
    Status status = Status::INTERNAL_ERROR;
    SavedGame game;
    SaveBytes bytes;
    bool Succeeded() const { return done && status == Status::SUCCESS; }
};

GamesServiceSaveManager::~GamesServiceSaveManager() {
    Singleton::ClearInstance(this);
}

void GamesServiceSaveManager::Awake() {
    CloudSaveManagerBase::Awake();
    Singleton::SetInstance(this);
}

void GamesServiceSaveManager::Start() {
    cloudSaveSaveReady = false;
    // ContinueInBackground waits for this flag before it may restart the game scene.
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Core::Init>(this, [this] { gameSceneStarted = true; });
}

sdk::gamesservice::GamesService* GamesServiceSaveManager::Service() {
    return GamesServiceManager::instance ? &GamesServiceManager::instance->GetService() : nullptr;
}

// Needs a monolith that was read, a decision between cloud and device, and a user who is still
// signed in. A failed download therefore keeps Save, Delete and uploads off for the cloud.
bool GamesServiceSaveManager::IsCloudSaveAvailable() const {
    return cloudSaveAvailable && decided && GamesServiceManager::instance &&
           GamesServiceManager::instance->IsSignedIn();
}

// Returns everything to the undecided state before the new download starts. Raising downloadCount
// makes a download that is still running stale, so it cannot write into the fresh state.
void GamesServiceSaveManager::LoadAll(bool networkOnly) {
    saves.reset();
    loadAllOver = false;
    decided = false;
    cloudSaveSaveReady = false;
    saveQueue.clear();
    StartRoutine(Download(networkOnly, ++downloadCount));
}

engine::Routine GamesServiceSaveManager::Download(bool networkOnly, int download) {
    // Checked after each wait, since another LoadAll may have run in the meantime. With downloads
    // 1 and 2 both alive the count is 2, so number 1 stops and leaves loadAllOver to number 2.
    auto stale = [this, download] { return download != downloadCount; };
    co_await engine::WaitUntil{
        [] { return !GamesServiceManager::instance || GamesServiceManager::instance->IsSignInOver(); }};
    if (stale()) co_return;
    GamesServiceManager* manager = GamesServiceManager::instance;
    cloudSaveAvailable = false;
    // Without a signed-in user the load is over but the cloud unavailable, so those waiting on
    // loadAllOver go on with the device's saves.
    if (!manager || !manager->WasSignInSuccessful() || !manager->IsSignedIn()) {
        loadAllOver = true;
        co_return;
    }
    sdk::gamesservice::GamesService& service = manager->GetService();
    if (!service.HasSavedGameClient()) {
        engine::Log::Error("The games service has no saved-game client");
        loadAllOver = true;
        co_return;
    }
    saves = Monolith::Entries{};
    auto open = std::make_shared<Operation>();
    service.OpenWithAutomaticConflictResolution(
        Monolith::FILE_NAME, networkOnly ? DataSource::READ_NETWORK_ONLY : DataSource::READ_CACHE_OR_NETWORK,
        ConflictResolution::USE_LONGEST_PLAYTIME, [open](Status status, SavedGame game) {
            if (status != Status::SUCCESS)
                engine::Log::Error("Failed to open " + Quoted(Monolith::FILE_NAME) + ":" +
                                   std::string(StatusName(status)));
            *open = {true, status, std::move(game), {}};
        });
    co_await WaitFor(open);
    if (stale()) co_return;
    if (!open->Succeeded()) {
        // Nothing is known about the cloud: this run neither adopts nor overwrites it.
        engine::Log::Error("Could not find or open \"monolith.bin\"");
        loadAllOver = true;
        co_return;
    }
    auto read = std::make_shared<Operation>();
    service.ReadBinaryData(open->game, [read](Status status, sdk::gamesservice::Bytes bytes) {
        if (status != Status::SUCCESS)
            engine::Log::Error("Failed to load file with message: " + std::string(StatusName(status)));
        *read = {true, status, {}, std::move(bytes)};
    });
    co_await WaitFor(read);
    if (stale()) co_return;
    if (read->Succeeded()) {
        // The result is not needed here: a monolith that cannot be unpacked leaves `saves` empty,
        // which IsCloudSaveWorthLoading answers with false, so the device's files are taken.
        UnpackMonolith(read->bytes);
        cloudSaveAvailable = true;
    } else {
        engine::Log::Error("Could not load \"monolith.bin\"");
    }
    loadAllOver = true;
}

// Polls once per frame and counts unscaled time, so a paused or slowed game still reaches the
// limit. On a timeout it finishes the record itself with TIMEOUT, which makes Succeeded false and
// sends the caller down its failure path.
engine::Routine GamesServiceSaveManager::WaitFor(std::shared_ptr<Operation> operation) {
    float waited = 0.0f;
    while (!operation->done && waited < OPERATION_TIMEOUT_SECONDS) {
        co_await engine::NextFrame{};
        waited += GetWorld().GetTime().unscaledDeltaTime;
    }
    if (!operation->done) {
        engine::Log::Error("The games service did not answer within " +
                           std::to_string(static_cast<int>(OPERATION_TIMEOUT_SECONDS)) + " s");
        operation->done = true;
        operation->status = Status::TIMEOUT;
    }
}

// An entry without bytes counts as missing here, although GetSaveData would return it as an empty
// buffer.
bool GamesServiceSaveManager::Exists(const std::string& name) const {
    if (!saves) return false;
    return std::any_of(saves->begin(), saves->end(),
                       [&](const Monolith::Entry& entry) { return entry.name == name && !entry.data.empty(); });
}

std::optional<SaveBytes> GamesServiceSaveManager::GetSaveData(const std::string& name) const {
    if (!saves) return std::nullopt;
    for (const Monolith::Entry& entry : *saves)
        if (entry.name == name) return entry.data;
    return std::nullopt;
}

// Overwrites an entry of the same name in place, which keeps names unique in `saves`; the lookups
// rely on that, as they stop at the first match.
void GamesServiceSaveManager::Put(const std::string& name, SaveBytes data) {
    if (!saves) saves = Monolith::Entries{};
    for (Monolith::Entry& entry : *saves)
        if (entry.name == name) {
            entry.data = std::move(data);
            return;
        }
    saves->push_back({name, std::move(data)});
}

void GamesServiceSaveManager::Save(const std::string& name, const SaveBytes& data) {
    // Signed out, or the decision still pending: the device alone keeps the file.
    if (!IsCloudSaveAvailable()) return;
    // Only the newest bytes per file matter, so a second save of a file before the next upload
    // replaces the first. The queue reaches `saves` in StartUpload.
    for (SaveQueueElement& element : saveQueue)
        if (element.fileName == name) {
            element.data = data;
            return;
        }
    saveQueue.push_back({name, data});
}

void GamesServiceSaveManager::Delete(const std::string& name) {
    if (!IsCloudSaveAvailable()) return;
    // A queued save of the same file has to go too, or StartUpload would put the deleted entry
    // back.
    std::erase_if(saveQueue, [&](const SaveQueueElement& element) { return element.fileName == name; });
    if (saves) std::erase_if(*saves, [&](const Monolith::Entry& entry) { return entry.name == name; });
    // A deletion leaves nothing in the queue, so this flag is what makes the upload due.
    uploadPending = true;
}

// The cloud has to be strictly ahead. With the device at level 12, a cloud at 13 is adopted, while
// a cloud at 12 loses to the device.
bool GamesServiceSaveManager::IsCloudSaveWorthLoading() const {
    const std::optional<SaveBytes> progress = GetSaveData(PROGRESS_FILE);
    // A progress.bin without its version and level cannot be compared: the device is kept.
    if (!progress || progress->size() < 8) return false;
    GameSave save(*progress, std::string("the cloud's ") + PROGRESS_FILE);
    const int cloudLevel = save.ReadInt(0);
    return DeviceCommonLevel() < cloudLevel;
}

// Takes the freshest source there is: the running LevelManager, then bytes still waiting to be
// written, then the file on disk. With none of them the level is 1, so a new device adopts a cloud
// copy from level 2 upwards.
int GamesServiceSaveManager::DeviceCommonLevel() const {
    if (LevelManager::instance) return LevelManager::instance->GetCommonLevelNumber();
    std::optional<SaveBytes> bytes =
        GameSaveManager::instance ? GameSaveManager::instance->GetPendingData(PROGRESS_FILE) : std::nullopt;
    if (!bytes) {
        const std::optional<std::string> file = engine::ReadFile(GameSave::GetSaveFilePath(PROGRESS_FILE));
        if (!file) return 1;
        bytes = SaveBytes(file->begin(), file->end());
    }
    GameSave save(*bytes, PROGRESS_FILE);
    return LevelManager::SaveData::Read(save).commonLevelNumber;
}

// Empties only the copy in memory; the cloud's file changes with the next upload.
void GamesServiceSaveManager::WipeCloudSave() {
    saves = Monolith::Entries{};
}

void GamesServiceSaveManager::EnableCloudSaveSave() {
    cloudSaveSaveReady = true;
    // The adopted cloud copy wins over saves queued while the decision was pending.
    for (SaveQueueElement& element : saveQueue)
        if (std::optional<SaveBytes> adopted = GetSaveData(element.fileName)) element.data = std::move(*adopted);
}

// Drops what is waiting, but an upload already under way is left to finish.
void GamesServiceSaveManager::DisableCloudSaveSave() {
    cloudSaveSaveReady = false;
    saveQueue.clear();
    uploadPending = false;
}

SaveBytes GamesServiceSaveManager::PackMonolith() const {
    return Monolith::Pack(saves.value_or(Monolith::Entries{}));
}

// Entries are merged into `saves` through Put, so a name that occurs twice ends with the later
// bytes. On a failure `saves` is emptied instead, and nothing half-read remains.
bool GamesServiceSaveManager::UnpackMonolith(const SaveBytes& bytes) {
    std::string error;
    std::optional<Monolith::Entries> entries = Monolith::Unpack(bytes, error);
    if (!entries) {
        engine::Log::Error(error + "; the cloud copy is not used");
        saves = Monolith::Entries{};
        return false;
    }
    if (!saves) saves = Monolith::Entries{};
    for (Monolith::Entry& entry : *entries) Put(entry.name, std::move(entry.data));
    return true;
}

// Gives the download up to INITIAL_WAIT_SECONDS to finish so the choice can be made at once. When
// nobody is signed in it does not wait at all. If the download is still running afterwards, the
// choice moves to ContinueInBackground.
engine::Routine GamesServiceSaveManager::InitialWait() {
    if (GamesServiceManager::instance && GamesServiceManager::instance->IsSignedIn()) {
        float waited = 0.0f;
        while (!loadAllOver && waited < INITIAL_WAIT_SECONDS) {
            co_await engine::NextFrame{};
            waited += GameTime::DeltaTime();
        }
    }
    if (loadAllOver)
        AdoptOrOverwrite();
    else
        StartRoutine(ContinueInBackground());
}

void GamesServiceSaveManager::AdoptOrOverwrite() {
    if (cloudSaveAvailable) {
        if (IsCloudSaveWorthLoading()) {
            Adopt();
        } else {
            // The old entries must go before the device's files are taken, or cloud files that the
            // device does not have would stay in the next upload.
            WipeCloudSave();
            TakeDeviceFiles();
        }
    }
    // Also reached when the cloud is unavailable; uploads stay off then, because IsUploadDue asks
    // IsCloudSaveAvailable as well.
    EnableCloudSaveSave();
}

void GamesServiceSaveManager::Adopt() {
    // Set before the event goes out, so listeners already see the cloud save as available and can
    // fetch their files from it.
    decided = true;
    engine::Log::Info("The cloud copy is ahead of the device and is adopted");
    if (EventManager::instance) EventManager::instance->Call<Events::DataStorage::CloudSaveLoaded>();
}

// Copies the device's saves into `saves` and asks for an upload. Names come from both the save
// folder and the save queue, since a file may so far exist only in the queue; the set removes
// doubles.
void GamesServiceSaveManager::TakeDeviceFiles() {
    decided = true;
    std::set<std::string> names;
    std::error_code ec;
    // With the error code given, a missing folder yields an empty walk instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(GameSave::GetSavesDirectory(), ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && name.ends_with(SAVE_FILE_SUFFIX)) names.insert(name);
    }
    if (GameSaveManager::instance)
        for (const GameSaveManager::SaveQueueElement& queued : GameSaveManager::instance->GetSaveQueue())
            names.insert(queued.name);
    for (const std::string& name : names) {
        // Bytes still waiting to be written are newer than the file on disk, so they are
        // preferred.
        std::optional<SaveBytes> data =
            GameSaveManager::instance ? GameSaveManager::instance->GetPendingData(name) : std::nullopt;
        if (!data) {
            const std::optional<std::string> file = engine::ReadFile(GameSave::GetSaveFilePath(name));
            // A file that can no longer be read is skipped, and so is an empty one below; neither
            // stops the others.
            if (!file) continue;
            data = SaveBytes(file->begin(), file->end());
        }
        if (!data->empty()) Put(name, std::move(*data));
    }
    uploadPending = true;
}

engine::Routine GamesServiceSaveManager::ContinueInBackground() {
    // The routine may end in RestartGameScene, so the game scene has to be running first.
    co_await engine::WaitUntil{[this] { return gameSceneStarted; }};
    while (!loadAllOver) co_await engine::WaitRealSeconds{BACKGROUND_POLL_INTERVAL};
    if (cloudSaveAvailable) co_await ResetRoutine();
}

void GamesServiceSaveManager::StartReset() {
    StartRoutine(ResetRoutine());
}

// Makes the same choice as AdoptOrOverwrite, but with the game already running: after an adoption
// the game scene is restarted. When the device wins, play goes on and only the cloud's copy is
// replaced.
engine::Routine GamesServiceSaveManager::ResetRoutine() {
    if (cloudSaveAvailable && IsCloudSaveWorthLoading()) {
        engine::Time& time = GetWorld().GetTime();
        time.timeScale = RESET_TIME_SCALE;
        Adopt();
        // One frame passes at RESET_TIME_SCALE between the adoption and the restart; the normal
        // scale is back before the scene restarts.
        co_await engine::NextFrame{};
        time.timeScale = 1.0f;
        if (SceneTransitionManager::instance) SceneTransitionManager::instance->RestartGameScene();
    } else if (cloudSaveAvailable) {
        WipeCloudSave();
        TakeDeviceFiles();
    }
    // Comes last on purpose: the running game can queue saves of its old state during the frame
    // above, and this call replaces them with the adopted bytes before any upload may start.
    EnableCloudSaveSave();
}

// The progress of one upload, held by the manager and by the callbacks together, so that a late
// answer still has a record to write to after the manager has let go of it.
struct GamesServiceSaveManager::Upload {
    bool opened = false;     // the open answered and the commit is asked
    bool done = false;       // the commit answered, or the open failed
    bool succeeded = false;  // the commit went through
    bool abandoned = false;  // given up on: a late open must not commit this older copy
    float waited = 0.0f;     // seconds of real time since the last answer
};

bool GamesServiceSaveManager::IsUploadDue() const {
    return cloudSaveSaveReady && IsCloudSaveAvailable() && (!saveQueue.empty() || uploadPending);
}

// Folds the queue into `saves` and then sends the complete set, not just the changes. Because
// `saves` keeps everything, changes lost with a failed upload go out again with the next one.
void GamesServiceSaveManager::StartUpload() {
    for (SaveQueueElement& element : saveQueue) Put(element.fileName, std::move(element.data));
    saveQueue.clear();
    uploadPending = false;
    sdk::gamesservice::GamesService* service = Service();
    if (!service) return;
    auto current = std::make_shared<Upload>();
    upload = current;
    // The service outlives its callbacks (it drops them when it goes), so they may hold it.
    service->OpenWithAutomaticConflictResolution(
        Monolith::FILE_NAME, DataSource::READ_CACHE_OR_NETWORK, ConflictResolution::USE_LONGEST_PLAYTIME,
        [current, service, monolith = PackMonolith()](Status status, SavedGame game) mutable {
            if (current->abandoned) return;
            if (status != Status::SUCCESS) {
                engine::Log::Error("Failed to open " + Quoted(Monolith::FILE_NAME) + ":" +
                                   std::string(StatusName(status)));
                engine::Log::Error("Could not open \"monolith.bin\" for saving");
                current->done = true;
                return;
            }
            current->opened = true;
            current->waited = 0.0f;
            // Conflicts go to the copy with the longest played time, so each upload raises that
            // time above the copy it was opened from.
            const sdk::gamesservice::SavedGameMetadataUpdate update{
                game.metadata.totalPlayedTimeMs + PLAYED_TIME_PER_UPLOAD_MS, "Saved at " + LocalDateTime()};
            service->CommitUpdate(game, update, std::move(monolith), [current](Status status, SavedGame) {
                if (status != Status::SUCCESS) {
                    engine::Log::Error(Quoted(Monolith::FILE_NAME) +
                                       " save failed: " + std::string(StatusName(status)));
                    engine::Log::Error("Could not save \"monolith.bin\"");
                }
                current->succeeded = status == Status::SUCCESS;
                current->done = true;
            });
        });
}

// Settles the current upload first and only then looks for a new one, so a single call can finish
// one and start the next, but two never run together.
void GamesServiceSaveManager::AdvanceUpload(float realDeltaSeconds) {
    if (upload) {
        if (upload->done) {
            if (upload->succeeded) ++completedUploads;
            // The time is reset when the open is answered, so the open and the commit each get the
            // full OPERATION_TIMEOUT_SECONDS.
            upload.reset();
        } else if ((upload->waited += realDeltaSeconds) >= OPERATION_TIMEOUT_SECONDS) {
            // Given up on: a late answer only reaches the abandoned record.
            upload->abandoned = true;
            engine::Log::Error("The games service did not answer within " +
                               std::to_string(static_cast<int>(OPERATION_TIMEOUT_SECONDS)) + " s");
            engine::Log::Error(upload->opened ? "Could not save \"monolith.bin\""
                                              : "Could not open \"monolith.bin\" for saving");
            upload.reset();
        }
    }
    if (!upload && IsUploadDue()) StartUpload();
}

void GamesServiceSaveManager::Update() {
    AdvanceUpload(GetWorld().GetTime().unscaledDeltaTime);
}

// Pushes the remaining uploads out by driving both the upload and the service in a loop. True
// means that nothing is in flight and nothing is due, which can also hold when an upload failed.
bool GamesServiceSaveManager::FlushUploads(float maxSeconds) {
    sdk::gamesservice::GamesService* service = Service();
    // Without a service nothing can be sent, so the answer only tells whether anything was left.
    if (!service) return !upload && !IsUploadDue();
    // No frames run any more: the service's clock is moved on here, a frame's worth at a time.
    constexpr float STEP = 1.0f / 60.0f;  // seconds
    // Counts simulated seconds, not wall time: a limit of 1 gives about 60 steps, however fast
    // they run.
    for (float waited = 0.0f; waited < maxSeconds; waited += STEP) {
        AdvanceUpload(STEP);
        if (!upload) break;  // nothing was due, or the service was gone
        service->Advance(STEP);
    }
    // If this call finds more changes due it starts another upload, which no longer gets an answer
    // here, and the result is then false.
    AdvanceUpload(0.0f);  // counts an upload answered in the last step
    const bool flushed = !upload && !IsUploadDue();
    if (!flushed) engine::Log::Warning("The last saves could not be uploaded before the game ended");
    return flushed;
}

}  // namespace blockfall
