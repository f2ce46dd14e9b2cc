#pragma once
// The island's areas in the order they open (assets/config/IdleConfig.json):
//
//   {"areaConfigs": [{"id": "harbour"}, {"id": "hill"}]}
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace blockfall {

struct IdleAreaConfig {
    std::string id;
};

struct IdleConfig {
    static constexpr const char* FILE_NAME = "IdleConfig.json";

    std::vector<IdleAreaConfig> areaConfigs;

    // Reads a config file; nullopt with `error` naming the file and the field on a bad file.
    static std::optional<IdleConfig> Load(const std::filesystem::path& file, std::string& error);
    // assets/config/IdleConfig.json of the current assets folder; an empty list and a logged error on failure.
    static IdleConfig LoadShipped();
};

}  // namespace blockfall
