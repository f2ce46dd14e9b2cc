#pragma once
// What the store, rating and sharing services need to know about this build beyond AppConfig: the
// application's own package id and product name, and the web addresses of the stores and of the
// social network. Read from assets/config/SocialConfig.json; every module reads `current`.
#include <filesystem>
#include <optional>
#include <string>

namespace blockfall {

struct SocialConfig {
    static constexpr const char* FILE_NAME = "SocialConfig.json";

    std::string applicationId = "com.korvane.blockfall";  // this game's package id in every store
    std::string productName = "Blockfall";
    std::string googlePlayWebHost = "https://play.google.com";
    std::string appStoreWebHost = "https://apps.apple.com";
    std::string cafeBazaarWebHost = "https://cafebazaar.ir";
    std::string myketWebHost = "https://myket.ir";
    std::string socialNetworkWebHost = "https://www.instagram.com/";  // the account id and "/" follow

    static SocialConfig current;

    // Reads the fields present over the defaults; nullopt with `error` naming the file and the field.
    static std::optional<SocialConfig> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace blockfall
