#pragma once
// Who is told when the player switches notifications on or off in the settings: the notification
// scheduling, which then plans or cancels its notifications. It registers itself; while nothing is
// registered the change is only stored.

namespace blockfall {

class NotificationPreferenceListener {
public:
    static inline NotificationPreferenceListener* instance = nullptr;

    virtual ~NotificationPreferenceListener() {
        if (instance == this) instance = nullptr;
    }

    // The notifications preference has changed (read it from the preferences).
    virtual void OnPreferenceChanged() = 0;

    static void Notify() {
        if (instance) instance->OnPreferenceChanged();
    }
};

}  // namespace blockfall
