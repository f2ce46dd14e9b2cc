#pragma once
// The single entry point to the game's audio: hands out the SfxManager on the same object.
#include "engine/scene/Component.h"

namespace blockfall {

class SfxManager;

class AudioManager : public engine::Component {
public:
    static inline AudioManager* instance = nullptr;

    ~AudioManager() override;

    // The SfxManager beside this component; null (and an error) when the object lacks one.
    SfxManager* Sfx() const;

protected:
    void Awake() override;
};

}  // namespace blockfall
