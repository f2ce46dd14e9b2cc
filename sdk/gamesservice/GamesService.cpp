/*
 * Simulates a saved-game service whose answers come after a set latency on the frame clock. Each
 * call queues a request holding a work function; Advance hands the due ones to the service thread,
 * where the work touches the store and returns a second function, the answer. Advance waits for
 * the thread, then calls the answers itself, so callbacks run on its caller's thread. Because
 * Advance blocks while work runs, the work can read the shared State without a lock.
 */
#include "sdk/gamesservice/GamesService.h"

#include "sdk/common/SdkThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"

namespace sdk::gamesservice {
namespace {

// Wall-clock time for stamping commits, unlike the frame clock that decides when requests fall
// due.
int64_t NowUnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string_view StatusName(Status status) {
    switch (status) {
        case Status::SUCCESS:
            return "SUCCESS";
        case Status::TIMEOUT:
            return "TIMEOUT";
        case Status::INTERNAL_ERROR:
            return "INTERNAL_ERROR";
        case Status::AUTHENTICATION_ERROR:
            return "AUTHENTICATION_ERROR";
        case Status::BAD_INPUT_ERROR:
            return "BAD_INPUT_ERROR";
    }
    return "?";
}

struct GamesService::State {
    // A request: `work` runs on the service thread and returns the answer to call on the frame loop.
    struct Request {
        double dueTime = 0.0;
        int64_t askedInAdvance = 0;  // answered no earlier than the Advance after the one it was asked in
        std::function<std::function<void()>()> work;
    };

    GamesServiceSettings settings;
    SavedGameStore store;
    std::filesystem::path cloudFolder;
    bool activated = false;
    bool savedGames = false;
    bool deviceAccountSignedIn = false;
    bool authenticated = false;
    double clock = 0.0;  // seconds of frame time
    int64_t advanceCount = 0;
    int neverAnswered = 0;
    std::deque<Request> requests;  // main thread only
    std::mutex answersMutex;
    std::vector<std::function<void()>> answers;  // filled on the service thread
    SdkThread thread{"Games service"};  // last: stopped first

    // The folder is copied into the store before it is moved into cloudFolder; the members are
    // initialised in that order.
    State(GamesServiceSettings given, std::filesystem::path folder)
        : settings(std::move(given)),
          store(folder),
          cloudFolder(std::move(folder)),
          deviceAccountSignedIn(settings.signedIn) {}

    // Only queues; nothing runs before a later Advance. At clock 10.0 a latency of 0.5 makes the
    // request due at 10.5.
    void Ask(float latency, std::function<std::function<void()>()> work) {
        requests.push_back({clock + latency, advanceCount, std::move(work)});
    }
    // A saved-game request as configured: dropped, failing, or run against the store.
    template <typename Fail, typename Work>
    void AskSavedGame(Operation operation, Fail failAnswer, Work work) {
        // The checks go from strongest to weakest: an operation set both to never answer and to
        // fail gets no answer, and a configured failure wins over a missing sign-in.
        if (settings.neverAnswer.contains(operation)) {
            ++neverAnswered;
            return;
        }
        if (settings.fail.contains(operation)) {
            Ask(settings.answerLatencySeconds, [failAnswer] { return failAnswer(Status::INTERNAL_ERROR); });
            return;
        }
        // Decided when the request is made, not when it falls due: signing in during the latency
        // does not rescue it, and signing out does not stop it.
        if (!authenticated || !savedGames) {
            Ask(settings.answerLatencySeconds, [failAnswer] { return failAnswer(Status::AUTHENTICATION_ERROR); });
            return;
        }
        Ask(settings.answerLatencySeconds, std::move(work));
    }
};

GamesService::GamesService(GamesServiceSettings settings, std::filesystem::path cloudFolder)
    : state(std::make_unique<State>(std::move(settings), std::move(cloudFolder))) {}

// Defined here because the unique_ptr needs the complete State to delete it.
GamesService::~GamesService() = default;

void GamesService::Activate(bool enableSavedGames, bool /*debugLogging*/) {
    state->activated = true;
    state->savedGames = enableSavedGames;
}

bool GamesService::IsActivated() const {
    return state->activated;
}

void GamesService::Authenticate(bool interactive, AuthenticateCallback callback) {
    if (state->settings.signInNeverAnswers) {
        ++state->neverAnswered;
        return;
    }
    // The closures keep a plain pointer to State. That holds because its thread member is
    // destroyed first, which joins the worker while the rest of State still exists.
    State* s = state.get();
    s->Ask(s->settings.signInLatencySeconds, [s, interactive, callback] {
        // Evaluated when the request falls due, so a SignOut during the latency makes a silent
        // sign-in fail. An interactive one ignores the device account and follows the configured
        // outcome, but still needs activation.
        bool success = s->activated && s->deviceAccountSignedIn;
        if (interactive && s->activated) success = s->settings.signIn == SignInOutcome::SUCCEEDS;
        return std::function<void()>([s, success, callback] {
            // The flags change in the answer, just before the callback, so the callback already
            // sees the user as authenticated. A failed attempt leaves an earlier sign-in as it
            // was.
            if (success) s->deviceAccountSignedIn = s->authenticated = true;
            if (callback) callback(success);
        });
    });
}

bool GamesService::IsAuthenticated() const {
    return state->authenticated;
}

std::string GamesService::GetUserName() const {
    return state->authenticated ? state->settings.displayName : "";
}

void GamesService::SignOut() {
    // Clearing the device account as well makes later silent sign-ins fail until an interactive
    // one succeeds.
    state->authenticated = state->deviceAccountSignedIn = false;
}

void GamesService::SetPopupsAtTop(bool /*top*/) {}

bool GamesService::HasSavedGameClient() const {
    return state->activated && state->savedGames;
}

void GamesService::OpenWithAutomaticConflictResolution(const std::string& name, DataSource /*source*/,
                                                       ConflictResolution /*strategy*/, OpenCallback callback) {
    State* s = state.get();
    // Turns a status into an answer that reports it with an empty saved game. AskSavedGame uses it
    // for the configured and sign-in failures, the work below for its own.
    auto fail = [callback](Status status) {
        return std::function<void()>([callback, status] { callback(status, {}); });
    };
    s->AskSavedGame(Operation::OPEN, fail, [s, name, callback, fail]() -> std::function<void()> {
        if (!SavedGameStore::IsValidName(name)) return fail(Status::BAD_INPUT_ERROR);
        std::string error;
        std::optional<SavedGame> game = s->store.Open(name, error);
        if (!game) {
            engine::Log::Error("Games service: " + error);
            return fail(Status::INTERNAL_ERROR);
        }
        return [callback, opened = *game] { callback(Status::SUCCESS, opened); };
    });
}

void GamesService::ReadBinaryData(const SavedGame& game, ReadCallback callback) {
    State* s = state.get();
    auto fail = [callback](Status status) {
        return std::function<void()>([callback, status] { callback(status, {}); });
    };
    s->AskSavedGame(Operation::READ, fail, [s, game, callback, fail]() -> std::function<void()> {
        if (!game.IsValid()) return fail(Status::BAD_INPUT_ERROR);
        std::string error;
        std::optional<Bytes> bytes = s->store.Read(game, error);
        if (!bytes) {
            engine::Log::Error("Games service: " + error);
            return fail(Status::INTERNAL_ERROR);
        }
        // Mutable so that the bytes can be moved into the callback instead of copied; the answer
        // is called only once.
        return [callback, data = std::move(*bytes)]() mutable { callback(Status::SUCCESS, std::move(data)); };
    });
}

void GamesService::CommitUpdate(const SavedGame& game, const SavedGameMetadataUpdate& update, Bytes data,
                                CommitCallback callback) {
    State* s = state.get();
    auto fail = [callback](Status status) {
        return std::function<void()>([callback, status] { callback(status, {}); });
    };
    // The request owns the data from here on, so the caller's buffer need not outlive the call.
    // The commit time is taken when the work runs, after the latency.
    s->AskSavedGame(Operation::COMMIT, fail,
                    [s, game, update, data = std::move(data), callback, fail]() -> std::function<void()> {
                        if (!game.IsValid()) return fail(Status::BAD_INPUT_ERROR);
                        std::string error;
                        std::optional<SavedGame> committed = s->store.Commit(game, update, data, NowUnixMs(), error);
                        if (!committed) {
                            engine::Log::Error("Games service: " + error);
                            return fail(Status::INTERNAL_ERROR);
                        }
                        return [callback, result = *committed] { callback(Status::SUCCESS, result); };
                    });
}

void GamesService::Delete(const SavedGame& game) {
    State* s = state.get();
    // Delete has no callback, so its failure answer is an empty function, which Advance discards.
    // Store errors show up only in the log.
    auto ignore = [](Status) { return std::function<void()>(); };
    s->AskSavedGame(Operation::DELETE, ignore, [s, game]() -> std::function<void()> {
        std::string error;
        if (game.IsValid() && !s->store.Delete(game, error)) engine::Log::Error("Games service: " + error);
        return {};
    });
}

void GamesService::Advance(float deltaSeconds) {
    State& s = *state;
    s.clock += deltaSeconds;
    ++s.advanceCount;
    bool posted = false;
    for (auto it = s.requests.begin(); it != s.requests.end();) {
        // The second test holds back even a request without latency: one asked when advanceCount
        // is 4 is skipped by Advance 5, as 4 + 1 >= 5, and can run in Advance 6.
        if (it->dueTime > s.clock || it->askedInAdvance + 1 >= s.advanceCount) {  // never the frame it was asked in
            ++it;
            continue;
        }
        s.thread.Post([&s, work = std::move(it->work)] {
            std::function<void()> answer = work();
            if (!answer) return;
            std::lock_guard lock(s.answersMutex);
            s.answers.push_back(std::move(answer));
        });
        posted = true;
        it = s.requests.erase(it);
    }
    if (!posted) return;
    // Waits for the whole batch, so the frame an answer arrives on depends on the clock and not on
    // how fast the disk is.
    s.thread.WaitUntilIdle();
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(s.answersMutex);
        due.swap(s.answers);
    }
    // Called after the loop over requests and outside the mutex: a callback may ask for something
    // new, and that push would invalidate the loop's iterators.
    for (std::function<void()>& answer : due) answer();
}

const GamesServiceSettings& GamesService::GetSettings() const {
    return state->settings;
}

const std::filesystem::path& GamesService::GetCloudFolder() const {
    return state->cloudFolder;
}

int GamesService::GetPendingRequestCount() const {
    // Requests that never get an answer are not in the queue, only counted, and the count does not
    // go down again.
    return static_cast<int>(state->requests.size()) + state->neverAnswered;
}

}  // namespace sdk::gamesservice
