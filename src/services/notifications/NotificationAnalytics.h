#pragma once
// The notification events: authorisation results and each notification's delivery and tap, keyed
// by its type and context id ("STANDARD_Reminder_0d6h") and by its type and content id ("CUSTOM_idle").
#include <string_view>

#include "src/services/notifications/NotificationManager.h"

namespace blockfall {

class NotificationAnalytics {
public:
    // "Notification:Authorization:<result>": Authorized, Declined, AuthorizedLater, DeclinedLater.
    static void OnAuthorization(std::string_view result);
    // "Notification:Context:Received:<context key>" and "Notification:Content:Received:<content key>".
    static void OnReceived(const NotificationManager::Notification& notification);
    // The same with "Responded".
    static void OnResponded(const NotificationManager::Notification& notification);
};

}  // namespace blockfall
