#pragma once
// The desktop stand-in for the phone's local-notifications package. Like the phone it keeps the
// scheduled notifications when the game is closed (a JSON file in the data folder), asks for
// permission once and remembers the answer, and knows which notification the app was opened
// from. While the game runs, Update hands every notification that came due to the desktop and
// reports it to the game; those due while the game was closed are found in the tray at start.
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/notifications/NotificationsSdkSettings.h"

namespace sdk::notifications {

class DesktopNotifier;

struct Channel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;
};

struct Notification {
    int id = 0;
    std::string channel;
    std::string title;
    std::string text;
    std::array<float, 4> color{1, 1, 1, 1};  // accent colour, RGBA
    std::string smallIcon;
    std::string largeIcon;
    std::chrono::sys_seconds fireTime{};  // UTC
};

class LocalNotifications {
public:
    static constexpr const char* STATE_FILE = "Notifications/state.json";  // under the data folder

    LocalNotifications(NotificationsSdkSettings settings, std::filesystem::path stateFile);
    ~LocalNotifications();

    void RegisterChannel(const Channel& channel);
    // Asks the player once; later calls give the answer given then.
    bool RequestAuthorization();
    bool IsAuthorized() const;
    // The notification the app was opened from (a tap on it), or -1.
    int GetRespondedId() const { return respondedId; }
    void SetRespondedId(int id) { respondedId = id; }
    // Hands a notification to the system; false when refused, its channel is unknown or its id is
    // already pending.
    bool Schedule(const Notification& notification);
    bool IsPending(int id) const;
    void CancelScheduled(int id);
    void CancelAllScheduled();
    void CancelAllDisplayed();
    // Called on the game's thread for each notification delivered while the game runs.
    void SetOnReceived(std::function<void(int id)> onReceived) { received = std::move(onReceived); }
    // Moves the notifications due by `now` to the tray without telling the game (they came while it
    // was closed).
    void CollectDeliveredWhileClosed(std::chrono::sys_seconds now);
    // Delivers the notifications due by `now`: shown on the desktop (or logged), put in the tray,
    // reported to the game.
    // Then writes the state file if anything changed since the last write: the changes of a frame
    // (seven schedules at a level start) cost one write.
    void Update(std::chrono::sys_seconds now);
    // Writes the state file now if anything changed since the last write; also done when destroyed.
    void Flush();

    const std::vector<Notification>& GetPending() const { return pending; }
    const std::vector<Notification>& GetDisplayed() const { return displayed; }
    const std::vector<Channel>& GetChannels() const { return channels; }
    const NotificationsSdkSettings& GetSettings() const { return settings; }

private:
    void Load();
    void MarkChanged() { changed = true; }
    std::vector<Notification> TakeDue(std::chrono::sys_seconds now);

    NotificationsSdkSettings settings;
    std::filesystem::path stateFile;
    std::unique_ptr<DesktopNotifier> desktop;
    std::vector<Channel> channels;
    std::vector<Notification> pending;
    std::vector<Notification> displayed;
    bool authorizationAsked = false;
    bool authorized = false;
    int respondedId = -1;
    bool changed = false;  // the state file is behind the lists
    std::function<void(int)> received;
};

}  // namespace sdk::notifications
