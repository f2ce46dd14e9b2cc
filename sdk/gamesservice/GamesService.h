#pragma once
// The store's games service as the game uses it: the local user's authentication and saved games
// opened by name with automatic conflict resolution, read, committed with metadata and deleted.
//
// This desktop stand-in works like a phone's: the account and what signing in does come from
// GamesServiceSettings, the saved games live in a cloud folder outside the data folder
// (SavedGameStore), and every answer comes by callback on a later frame. The requests run on the
// service's own thread; Advance, called once per frame by the frame loop, hands it the requests
// whose latency has passed on the frame clock, waits for them and then calls their callbacks on
// the calling thread, so answers arrive on a repeatable frame and never touch game state from
// another thread. An operation set to never answer is dropped without a callback.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "sdk/gamesservice/GamesServiceSettings.h"
#include "sdk/gamesservice/SavedGameStore.h"

namespace sdk::gamesservice {

enum class Status { SUCCESS, TIMEOUT, INTERNAL_ERROR, AUTHENTICATION_ERROR, BAD_INPUT_ERROR };
std::string_view StatusName(Status status);  // "SUCCESS", "INTERNAL_ERROR", ...

enum class DataSource { READ_CACHE_OR_NETWORK, READ_NETWORK_ONLY };
enum class ConflictResolution { USE_LONGEST_PLAYTIME };

class GamesService {
public:
    using AuthenticateCallback = std::function<void(bool success)>;
    using OpenCallback = std::function<void(Status, SavedGame)>;
    using ReadCallback = std::function<void(Status, Bytes)>;
    using CommitCallback = std::function<void(Status, SavedGame)>;

    GamesService(GamesServiceSettings settings, std::filesystem::path cloudFolder);
    // Stops the service thread; no callback is called afterwards.
    ~GamesService();
    GamesService(const GamesService&) = delete;
    GamesService& operator=(const GamesService&) = delete;

    // Configures the service (saved games on or off) and activates it.
    void Activate(bool enableSavedGames, bool debugLogging);
    bool IsActivated() const;
    // Silent (no interaction) succeeds when the device's account is signed in; an interactive
    // sign-in does what the settings say and signs the account in on success.
    void Authenticate(bool interactive, AuthenticateCallback callback);
    bool IsAuthenticated() const;
    std::string GetUserName() const;  // empty while nobody is signed in
    void SignOut();
    // Where the service's pop-ups appear; only remembered here.
    void SetPopupsAtTop(bool top);
    // The saved-game client exists once the service is activated with saved games on.
    bool HasSavedGameClient() const;

    void OpenWithAutomaticConflictResolution(const std::string& name, DataSource source, ConflictResolution strategy,
                                             OpenCallback callback);
    void ReadBinaryData(const SavedGame& game, ReadCallback callback);
    void CommitUpdate(const SavedGame& game, const SavedGameMetadataUpdate& update, Bytes data,
                      CommitCallback callback);
    void Delete(const SavedGame& game);

    // Advances the service's clock by a frame's delta and answers every request that fell due.
    void Advance(float deltaSeconds);

    const GamesServiceSettings& GetSettings() const;
    const std::filesystem::path& GetCloudFolder() const;
    int GetPendingRequestCount() const;  // asked and not answered yet (never-answering ones included)

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace sdk::gamesservice
