/*
 * Publishes the shared holder of the progression configuration and fills it from the asset file
 * unless the constructor was given one.
 */
#include "src/progression/Progression.h"

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "src/core/Singleton.h"

namespace blockfall {

Progression::~Progression() { Singleton::ClearInstance(this); }

void Progression::Awake() {
    Singleton::SetInstance(this);
    if (configGiven) return;
    std::string error;
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / ProgressionConfig::FILE_NAME;
    // Assigned only on success, so a failed load leaves the defaults whole.
    if (std::optional<ProgressionConfig> loaded = ProgressionConfig::Load(file, error))
        config = std::move(*loaded);
    else
        engine::Log::Error("PROGRESSION: " + error + "; using the built-in defaults");
}

}  // namespace blockfall
