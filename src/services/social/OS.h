#pragma once
// Leaving the game for the target store (App::GetTargetStore): another game's store page, this
// game's rating page or in-app review, and whether another game is installed.
#include <string>

#include "src/core/AppConfig.h"

namespace blockfall {

class OS {
public:
    static constexpr const char* MYKET_PACKAGE = "ir.mservices.market";
    static constexpr const char* CAFE_BAZAAR_PACKAGE = "com.farsitel.bazaar";
    static constexpr const char* MYKET_MISSING_MESSAGE = "Myket is not installed on your device";
    static constexpr const char* CAFE_BAZAAR_MISSING_MESSAGE = "Bazaar is not installed on your device";
    static constexpr const char* REVIEW_OBJECT_NAME = "Temp";

    // True when the package manager can launch that package; false on any error.
    static bool IsGameInstalled(const std::string& packageName);
    // Opens another game's store page; on Myket and CafeBazaar without the store app, its web page.
    static void OpenStorePage(const std::string& gameStoreSuffix);
    // Opens this game's rating page; `seamless` asks for the in-app review instead where the store
    // can show one (Google Play with the review available), else the rating page opens.
    static void OpenRatePage(bool seamless);

    // The web page of this game in the target store (the share link).
    static std::string GetStoreWebLink(Store store);
    // The web page of another game in a store, for when the store app is missing.
    static std::string GetStoreWebPage(Store store, const std::string& gameStoreSuffix);
    // Whether OpenRatePage(true) would show the in-app review rather than the rating page.
    static bool CanShowInAppReview();
};

}  // namespace blockfall
