#pragma once
// The cloud copy of the save files. The loading queue asks it to load first and waits for it at the
// end; while it is available, save files are read from it and every save is also handed to it.
// The defaults describe a cloud save that is never available.
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "src/persistence/SaveBytes.h"

namespace blockfall {

class CloudSaveManagerBase : public engine::Component {
public:
    static inline CloudSaveManagerBase* instance = nullptr;

    ~CloudSaveManagerBase() override {
        if (instance == this) instance = nullptr;
    }

    // True while reads are served from the cloud copy (signed in and downloaded).
    virtual bool IsCloudSaveAvailable() const { return false; }
    // Starts loading every cloud save; with networkOnly, cached copies are not used.
    virtual void LoadAll(bool networkOnly) = 0;
    // True when the cloud copy holds non-empty data for the file.
    virtual bool Exists(const std::string& /*name*/) const { return false; }
    virtual void Delete(const std::string& /*name*/) {}
    // The cloud copy of one file, or nullopt when it has none.
    virtual std::optional<SaveBytes> GetSaveData(const std::string& /*name*/) const { return std::nullopt; }
    // Queues a file for upload.
    virtual void Save(const std::string& /*name*/, const SaveBytes& /*data*/) {}
    // The wait at the end of loading, until the cloud copy arrived or timed out.
    virtual engine::Routine InitialWait() = 0;

protected:
    // Registers the instance; implementations that override Awake call this first.
    void Awake() override { instance = this; }
};

}  // namespace blockfall
