#pragma once
// Shows a notification on the desktop through the freedesktop notification service (libnotify)
// when the session has a message bus; without one (CI, a plain console) the notification becomes
// a log line, so nothing needs a desktop to run.
#include <string>

namespace sdk::notifications {

class DesktopNotifier {
public:
    explicit DesktopNotifier(std::string appName);
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // True when the notification service took it; false when it was only logged.
    bool Show(const std::string& title, const std::string& text);
    // Whether a session bus is there to try.
    static bool HasSessionBus();

private:
    std::string appName;
    bool initialised = false;
};

}  // namespace sdk::notifications
