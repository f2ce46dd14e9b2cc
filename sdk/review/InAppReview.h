#pragma once
// The desktop stand-in for the store's in-app review: a review is asked for in two steps (request
// the review information, then launch the review with it) and each step answers at once. It can be
// made unavailable or told to fail either step, so the game's failure paths run for real. Settings
// come from assets/config/InAppReviewSettings.json.
#include <filesystem>
#include <optional>
#include <string>

namespace sdk {

struct InAppReviewSettings {
    static constexpr const char* FILE_NAME = "InAppReviewSettings.json";

    bool available = true;     // false: this device can't show an in-app review at all
    std::string requestError;  // non-empty: requesting the review information fails with this error name
    std::string launchError;   // non-empty: launching the review fails with this error name

    // Reads the fields present over the defaults; nullopt with `error` naming the file and the field.
    static std::optional<InAppReviewSettings> Load(const std::filesystem::path& file, std::string& error);
};

class InAppReview {
public:
    static constexpr const char* UNAVAILABLE_ERROR = "PLAY_STORE_NOT_FOUND";

    // What a successful request hands to the launch.
    struct ReviewInfo {
        int id = 0;
    };

    static const InAppReviewSettings& GetSettings();
    static void SetSettings(InAppReviewSettings settings);

    static bool IsAvailable();
    // Fills `info`; answers an error name, empty on success.
    static std::string RequestReviewFlow(ReviewInfo& info);
    // Shows the review; answers an error name, empty on success.
    static std::string LaunchReviewFlow(const ReviewInfo& info);
    // Reviews shown since the program started.
    static int GetShownCount();
};

}  // namespace sdk
