/*
 * Plans in two passes: the rules first claim their times one after another, then the contents are
 * dealt out by date. The slots and the plan share their indices, and byTime is only an order laid
 * over them. Since each kept time joins the local copy of the taken ones, reordering the rules can
 * change which slots are found.
 */
#include "src/services/notifications/NotificationPlan.h"

#include <algorithm>
#include <numeric>

namespace blockfall {

std::vector<PlannedNotification> PlanStandardNotifications(const NotificationConfig& config,
                                                           const NotificationConfig::RuleInputs& inputs,
                                                           NotificationConfig::Limit limit,
                                                           std::vector<NotificationConfig::DateTime> taken,
                                                           int contentIndex, int contentSeed) {
    const std::vector<NotificationConfig::StandardContent> contents = config.GetStandardContents(contentSeed);
    // Has to come before the rotation below, which divides by the number of contents.
    if (contents.empty()) return {};
    std::vector<NotificationConfig::Context> slots;
    for (const auto& rule : NotificationConfig::GetStandardContexts()) {
        std::optional<NotificationConfig::Context> slot = rule->GetData(inputs, limit, taken);
        if (!slot) continue;
        taken.push_back(slot->dateTime);  // later rules keep their distance from it
        slots.push_back(std::move(*slot));
    }
    // Contents rotate over the slots in time order; the slots stay in table order.
    std::vector<size_t> byTime(slots.size());
    std::iota(byTime.begin(), byTime.end(), size_t{0});
    // Stable, so slots with equal times keep their table order and the rotation stays repeatable.
    std::stable_sort(byTime.begin(), byTime.end(),
                     [&](size_t a, size_t b) { return slots[a].dateTime < slots[b].dateTime; });
    std::vector<PlannedNotification> plan(slots.size());
    const auto count = static_cast<long long>(contents.size());
    for (size_t k = 0; k < byTime.size(); ++k) {
        const size_t slot = byTime[k];
        // The second remainder brings a negative index into range: with 3 contents and
        // contentIndex -1, the earliest slot gets (-1 + 3) % 3 = 2 and the next gets 0. The sum is
        // made in long long so that a large index cannot overflow.
        const long long position = ((static_cast<long long>(contentIndex) + static_cast<long long>(k)) % count + count) % count;
        const NotificationConfig::StandardContent& content = contents[static_cast<size_t>(position)];
        plan[slot].contextId = slots[slot].id;
        plan[slot].dateTime = slots[slot].dateTime;
        // The generator is passed on in time order, so changing this loop's order can change the
        // contents built from the same state.
        plan[slot].content = NotificationConfig::BuildContent(content.GetContentId(), content.title, content.text,
                                                              content.feel, *inputs.random);
    }
    return plan;
}

}  // namespace blockfall
