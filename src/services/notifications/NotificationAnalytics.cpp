/*
 * Turns notification moments into custom analytics events: delivery and tap share one helper that
 * sends a context event and a content event, while an authorization result goes out directly as
 * one event.
 */
#include "src/services/notifications/NotificationAnalytics.h"

#include <string>

#include "src/services/analytics/Analytics.h"

namespace blockfall {
namespace {

// The type name prefixes both ids, so equal ids of different types stay apart.
void SendPair(std::string_view moment, const NotificationManager::Notification& notification) {
    const std::string type(NotificationManager::TypeName(notification.type));
    Analytics::SendCustomEvent("Notification", "Context", moment, type + "_" + notification.contextId);
    Analytics::SendCustomEvent("Notification", "Content", moment, type + "_" + notification.contentId);
}

}  // namespace

void NotificationAnalytics::OnAuthorization(std::string_view result) {
    Analytics::SendCustomEvent("Notification", "Authorization", result);
}

void NotificationAnalytics::OnReceived(const NotificationManager::Notification& notification) {
    SendPair("Received", notification);
}

void NotificationAnalytics::OnResponded(const NotificationManager::Notification& notification) {
    SendPair("Responded", notification);
}

}  // namespace blockfall
