#pragma once
// The cross-promotion's analytics: "Tessel:<gameId>:<action>:<adId>", value 1.
#include <string>
#include <string_view>

#include "src/services/crosspromo/TesselAdData.h"

namespace blockfall {

class TesselAnalytics {
public:
    static void OnReady(const TesselAdData& ad);       // prepared for showing
    static void OnImpression(const TesselAdData& ad);  // on screen for a second, or tapped first
    static void OnClick(const TesselAdData& ad);
    // One part of the id: a ':' would split it, so each becomes '_'.
    static std::string Part(std::string_view text);
};

}  // namespace blockfall
