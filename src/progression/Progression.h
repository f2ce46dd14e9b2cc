#pragma once
// Holds the progression configuration asset for the level progression and the offers.
#include "engine/scene/Component.h"
#include "src/progression/ProgressionConfig.h"

namespace blockfall {

class Progression : public engine::Component {
public:
    static inline Progression* instance = nullptr;

    // Reads assets/config/ProgressionConfig.json when created; a bad file is logged and the
    // defaults are used.
    Progression() = default;
    explicit Progression(ProgressionConfig config) : config(std::move(config)), configGiven(true) {}
    ~Progression() override;

    const ProgressionConfig& GetConfig() const { return config; }

    ProgressionConfig config;

protected:
    void Awake() override;

private:
    bool configGiven = false;
};

}  // namespace blockfall
