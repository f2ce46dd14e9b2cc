#pragma once
// The cloud copy of the save files, as the loading queue sees it: asked to load first, then waited for.
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class CloudSaveManagerBase : public engine::Component {
public:
    static inline CloudSaveManagerBase* instance = nullptr;

    ~CloudSaveManagerBase() override {
        if (instance == this) instance = nullptr;
    }

    // Starts loading every cloud save; with networkOnly, cached copies are not used.
    virtual void LoadAll(bool networkOnly) = 0;
    // The wait at the end of loading, until the cloud copy arrived or timed out.
    virtual engine::Routine InitialWait() = 0;
};

}  // namespace blockfall
