/*
 * Turns each ad event into one custom analytics event built from the game, the action and the ad,
 * passing both ids through Part first because a ':' in them would split the event's id; the action
 * names hold none.
 */
#include "src/services/crosspromo/TesselAnalytics.h"

#include <algorithm>

#include "src/services/analytics/Analytics.h"

namespace blockfall {
namespace {

void Send(const TesselAdData& ad, std::string_view action) {
    Analytics::SendCustomEvent("Tessel", TesselAnalytics::Part(ad.gameId), action, TesselAnalytics::Part(ad.adId), 1.0f);
}

}  // namespace

std::string TesselAnalytics::Part(std::string_view text) {
    std::string part(text);
    std::replace(part.begin(), part.end(), ':', '_');
    return part;
}

void TesselAnalytics::OnReady(const TesselAdData& ad) { Send(ad, "Ready"); }
void TesselAnalytics::OnImpression(const TesselAdData& ad) { Send(ad, "Impression"); }
void TesselAnalytics::OnClick(const TesselAdData& ad) { Send(ad, "Click"); }

}  // namespace blockfall
