#pragma once
// The plan of the standard notifications: every rule of the table tried in order against the times
// already taken, then the kept slots given the rotating contents in time order. Pure: the same
// inputs and generator state give the same plan (the game schedules it, the plan tool prints it).
#include <span>
#include <string>
#include <vector>

#include "src/services/notifications/NotificationConfig.h"

namespace blockfall {

struct PlannedNotification {
    std::string contextId;
    NotificationConfig::DateTime dateTime;
    NotificationConfig::Content content;  // content.id: the standard content's index
};

// In table order. `taken` are the times of the notifications already pending; `contentIndex` is the
// rotation position. No configured content plans nothing.
std::vector<PlannedNotification> PlanStandardNotifications(const NotificationConfig& config,
                                                           const NotificationConfig::RuleInputs& inputs,
                                                           NotificationConfig::Limit limit,
                                                           std::vector<NotificationConfig::DateTime> taken,
                                                           int contentIndex, int contentSeed);

}  // namespace blockfall
