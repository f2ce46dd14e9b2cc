#pragma once
// Base of every event record, and the macros that declare records with their dotted names.
#include <string_view>

#include <nlohmann/json.hpp>

namespace blockfall {

class IGameEvent {
public:
    virtual ~IGameEvent() = default;
};

}  // namespace blockfall

// A record without fields: raised without a record (null).
#define BLOCKFALL_EVENT(Name, FullName)                                          \
    struct Name final : ::blockfall::IGameEvent {                                \
        static constexpr std::string_view NAME = FullName;                       \
        nlohmann::ordered_json Fields() const { return nlohmann::ordered_json::object(); }        \
    }

// A record with fields; the struct body lists the fields and the constructor.
#define BLOCKFALL_EVENT_FIELDS(...)                                              \
    nlohmann::ordered_json Fields() const {                                              \
        nlohmann::ordered_json nlohmann_json_j = nlohmann::ordered_json::object();               \
        const auto& nlohmann_json_t = *this;                                     \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__)) \
        return nlohmann_json_j;                                                  \
    }
