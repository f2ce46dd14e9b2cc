#pragma once
// Why an ad request failed, as a provider reports it; each but CRITICAL has a text for the player.

namespace blockfall {

enum class AdError { NO_INTERNET = 0, TRY_LATER = 1, WATCH_COMPLETELY = 2, CRITICAL = 3 };

}  // namespace blockfall
