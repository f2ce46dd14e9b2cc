/*
 * Turns a title and a text into a libnotify notification, or into a log line when that can't be
 * done. Show checks for a session bus, connects to libnotify when a notification first needs it,
 * then builds, shows and frees the notification. The initialised flag carries the result of that
 * connection from call to call and tells the destructor whether there is something to shut down.
 */
#include "sdk/notifications/DesktopNotifier.h"

#include <cstdlib>

#include <libnotify/notify.h>

#include "engine/core/Log.h"

namespace sdk::notifications {
namespace {

constexpr const char* LOG_CONTEXT = "Notifications";
constexpr int SHOW_TIMEOUT_MS = 8000;

}  // namespace

DesktopNotifier::DesktopNotifier(std::string name) : appName(std::move(name)) {}

DesktopNotifier::~DesktopNotifier() {
    if (initialised) notify_uninit();
}

bool DesktopNotifier::HasSessionBus() {
    // Without an address libnotify would try to start a bus of its own; there is none to reach.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as no bus, like one that is not set.
    return address && *address;
}

bool DesktopNotifier::Show(const std::string& title, const std::string& text) {
    const std::string line = "\"" + title + "\": " + text;
    if (!HasSessionBus()) {
        engine::Log::Info("Notification (no session bus, not shown on the desktop) " + line, LOG_CONTEXT);
        return false;
    }
    // A failed attempt leaves the flag false, so the next notification tries to connect again.
    if (!initialised) initialised = notify_init(appName.c_str());
    if (!initialised) {
        engine::Log::Warning("The desktop notification service could not be reached; " + line, LOG_CONTEXT);
        return false;
    }
    // Servers may read the body as markup: the text is escaped so it shows as written.
    gchar* body = g_markup_escape_text(text.c_str(), -1);
    NotifyNotification* notification = notify_notification_new(title.c_str(), body, nullptr);
    // libnotify made its own copy of the body, so the escaped buffer can go now.
    g_free(body);
    notify_notification_set_timeout(notification, SHOW_TIMEOUT_MS);
    notify_notification_set_urgency(notification, NOTIFY_URGENCY_NORMAL);
    GError* error = nullptr;
    // On failure libnotify allocates the error; its message has to be logged before it is freed
    // below.
    const bool shown = notify_notification_show(notification, &error);
    g_object_unref(G_OBJECT(notification));
    if (!shown) {
        engine::Log::Warning(std::string("The desktop notification service refused a notification (") +
                                 (error ? error->message : "no reason") + "); " + line,
                             LOG_CONTEXT);
        if (error) g_error_free(error);
        return false;
    }
    engine::Log::Info("Notification shown on the desktop: " + line, LOG_CONTEXT);
    return true;
}

}  // namespace sdk::notifications
