#pragma once
// The social actions of the start menu and the win screen: opening the maker's profile on the
// social network, and sharing the game with its icon or a fresh screenshot. One action runs at a
// time; a call while one runs is ignored. Loads the settings of the store, review and sharing
// services when created.
#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace blockfall {

class SocialManager : public engine::Component {
public:
    static constexpr const char* SOCIAL_APP_LINK = "instagram://user?username=";
    static constexpr const char* SHARE_ICON_FILE = "Icon.jpg";            // in the streaming-assets folder
    static constexpr const char* SHARE_PICTURES_FOLDER = "SharePictures";  // in the persistent data folder
    static constexpr float SOCIAL_APP_WAIT = 1.0f;        // real seconds for the social app to take over
    static constexpr float AFTER_SOCIAL_APP_WAIT = 0.3f;  // real seconds
    static constexpr float AFTER_WEB_PAGE_WAIT = 0.5f;    // real seconds, then AFTER_SOCIAL_APP_WAIT more
    static constexpr float BEFORE_ICON_SHARE_WAIT = 0.2f;  // real seconds

    static inline SocialManager* instance = nullptr;

    ~SocialManager() override;

    // Opens the maker's profile in the social app, or on the web when the app didn't take over;
    // then calls `callback`.
    void OpenInstagram(std::function<void()> callback = {});
    // Shares the game's icon (the packaged "Icon.jpg") with the share text.
    void ShareSimple();
    // Shares a fresh screenshot with the share text.
    void ShareScreenshot();
    bool IsInProgress() const { return inProgress; }

    static std::string GetShareText();
    static std::string GetShareTitle();
    static std::string GetShareSubject();

    bool inProgress = false;
    bool gameLostFocus = false;  // the application was paused since the last social link was opened

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine OpenInstagramRoutine(std::function<void()> callback);
    engine::Routine ShareIconRoutine(std::string iconPath);
    engine::Routine ShareScreenshotRoutine();
    // Hands one file to the share sheet and reports the share when it went out.
    static void Share(const std::string& file);
    static void LoadSettings();

    int lifecycleListener = 0;
};

}  // namespace blockfall
