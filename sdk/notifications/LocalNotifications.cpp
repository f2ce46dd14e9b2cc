/*
 * Keeps the pending and displayed notifications in memory and mirrors them, with the permission
 * answer, in a JSON state file. The constructor loads that file; later changes just raise the
 * changed flag, and Flush, called by Update and by the destructor, writes when it is set. A
 * notification enters pending through Schedule or Load and leaves by cancellation or through
 * TakeDue, which serves both Update and CollectDeliveredWhileClosed. Channels are not part of the
 * file, so a run has to register them before Schedule accepts anything.
 */
#include "sdk/notifications/LocalNotifications.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "sdk/notifications/DesktopNotifier.h"

namespace sdk::notifications {
namespace {

using nlohmann::json;
constexpr const char* LOG_CONTEXT = "Notifications";

// The fire time is stored as whole seconds since the Unix epoch, which FromJson turns back into
// the same time.
json ToJson(const Notification& n) {
    return {{"id", n.id},           {"channel", n.channel},     {"title", n.title},
            {"text", n.text},       {"color", n.color},         {"smallIcon", n.smallIcon},
            {"largeIcon", n.largeIcon}, {"fireTime", n.fireTime.time_since_epoch().count()}};
}

// The id and the fire time are required: at throws when one is missing. Other absent fields become
// empty text or keep the default colour. A value of the wrong type throws as well, and Load
// catches both cases.
Notification FromJson(const json& j) {
    Notification n;
    n.id = j.at("id").get<int>();
    n.channel = j.value("channel", "");
    n.title = j.value("title", "");
    n.text = j.value("text", "");
    if (j.contains("color")) n.color = j.at("color").get<std::array<float, 4>>();
    n.smallIcon = j.value("smallIcon", "");
    n.largeIcon = j.value("largeIcon", "");
    n.fireTime = std::chrono::sys_seconds(std::chrono::seconds(j.at("fireTime").get<long long>()));
    return n;
}

}  // namespace

LocalNotifications::LocalNotifications(NotificationsSdkSettings sdkSettings, std::filesystem::path file)
    : settings(std::move(sdkSettings)), stateFile(std::move(file)) {
    // Without the setting the pointer stays null, and Update logs due notifications instead.
    if (settings.desktop) desktop = std::make_unique<DesktopNotifier>(settings.appName);
    Load();
}

LocalNotifications::~LocalNotifications() { Flush(); }

void LocalNotifications::Load() {
    const std::optional<std::string> text = engine::ReadFile(stateFile);
    if (!text) return;  // nothing scheduled yet
    try {
        const json state = json::parse(*text);
        authorizationAsked = state.value("authorizationAsked", false);
        authorized = state.value("authorized", false);
        for (const json& n : state.value("pending", json::array())) pending.push_back(FromJson(n));
        for (const json& n : state.value("displayed", json::array())) displayed.push_back(FromJson(n));
    } catch (const json::exception& e) {
        // A damaged file loses the scheduled list, as a reinstall would; it is rewritten at the next change.
        engine::Log::Error(stateFile.string() + ": cannot be read (" + e.what() + "); starting with no notifications",
                           LOG_CONTEXT);
        // The exception may come after some entries were added, so both lists are emptied rather
        // than kept in part.
        pending.clear();
        displayed.clear();
    }
}

void LocalNotifications::Flush() {
    if (!changed) return;
    // Cleared before the write: if writing fails, the error is logged once and the next attempt
    // comes with the next change, not with the next frame.
    changed = false;
    json state = {{"authorizationAsked", authorizationAsked}, {"authorized", authorized},
                  {"pending", json::array()}, {"displayed", json::array()}};
    for (const Notification& n : pending) state["pending"].push_back(ToJson(n));
    for (const Notification& n : displayed) state["displayed"].push_back(ToJson(n));
    std::error_code ec;
    // The overload with an error code is used so that a folder that can't be created doesn't
    // throw.
    std::filesystem::create_directories(stateFile.parent_path(), ec);
    std::string error;
    if (!engine::WriteFileAtomically(stateFile, state.dump(2) + "\n", error))
        engine::Log::Error("Could not write " + stateFile.string() + ": " + error, LOG_CONTEXT);
}

void LocalNotifications::RegisterChannel(const Channel& channel) {
    // An id registered again replaces its channel in place, so ids stay unique in the list.
    auto same = std::find_if(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == channel.id; });
    if (same != channels.end())
        *same = channel;
    else
        channels.push_back(channel);
}

bool LocalNotifications::RequestAuthorization() {
    // The setting answers just the first request. The answer is saved, so a later run that loads
    // it ignores a changed grantAuthorization.
    if (!authorizationAsked) {
        authorizationAsked = true;
        authorized = settings.grantAuthorization;
        engine::Log::Info(std::string("Notification permission ") + (authorized ? "granted" : "denied"), LOG_CONTEXT);
        MarkChanged();
    }
    return authorized;
}

bool LocalNotifications::IsAuthorized() const { return authorizationAsked && authorized; }

bool LocalNotifications::IsPending(int id) const {
    return std::any_of(pending.begin(), pending.end(), [id](const Notification& n) { return n.id == id; });
}

bool LocalNotifications::Schedule(const Notification& notification) {
    if (settings.refuseSchedule) return false;
    if (std::none_of(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == notification.channel; })) {
        engine::Log::Error("No notification channel \"" + notification.channel + "\"", LOG_CONTEXT);
        return false;
    }
    // Ids are unique among pending notifications; to reschedule one, cancel it first. A fire time
    // already past is accepted and comes due at the next Update.
    if (IsPending(notification.id)) return false;
    pending.push_back(notification);
    MarkChanged();
    return true;
}

void LocalNotifications::CancelScheduled(int id) {
    const auto removed = std::erase_if(pending, [id](const Notification& n) { return n.id == id; });
    // Cancelling an id that isn't pending leaves the flag alone and so causes no write.
    if (removed > 0) MarkChanged();
}

void LocalNotifications::CancelAllScheduled() {
    if (pending.empty()) return;
    pending.clear();
    MarkChanged();
}

void LocalNotifications::CancelAllDisplayed() {
    if (displayed.empty()) return;
    displayed.clear();
    MarkChanged();
}

// Moves what is due out of pending and returns it by fire time. With now at 100 and fire times 90,
// 120, 100 and 80, it returns 80, 90, 100 and leaves 120 pending. The stable sort keeps the list's
// order for equal times. Setting the changed flag is left to the callers.
std::vector<Notification> LocalNotifications::TakeDue(std::chrono::sys_seconds now) {
    std::vector<Notification> due;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->fireTime <= now) {
            due.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Notification& a, const Notification& b) { return a.fireTime < b.fireTime; });
    return due;
}

// Has to run before the first Update, which would otherwise show these notifications and report
// them as new.
void LocalNotifications::CollectDeliveredWhileClosed(std::chrono::sys_seconds now) {
    std::vector<Notification> due = TakeDue(now);
    if (due.empty()) return;
    for (Notification& n : due) displayed.push_back(std::move(n));
    MarkChanged();
}

void LocalNotifications::Update(std::chrono::sys_seconds now) {
    if (std::none_of(pending.begin(), pending.end(), [now](const Notification& n) { return n.fireTime <= now; })) {
        Flush();
        return;
    }
    std::vector<Notification> due = TakeDue(now);
    for (const Notification& n : due) {
        if (desktop)
            desktop->Show(n.title, n.text);
        else
            engine::Log::Info("Notification \"" + n.title + "\": " + n.text, LOG_CONTEXT);
        displayed.push_back(n);
    }
    // The tray is complete before the first callback runs, so the game sees the finished lists.
    // Callbacks may schedule or cancel, because the loop walks the local due list and not pending,
    // and the flush after them puts their changes into the same write.
    MarkChanged();
    for (const Notification& n : due)
        if (received) received(n.id);
    Flush();
}

}  // namespace sdk::notifications
