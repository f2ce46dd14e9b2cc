#pragma once
// Runs one in-app review on its own temporary scene object: waits two frames, requests the review
// information, launches the review, and removes its object once done, whether it worked or not.
#include <functional>

#include "engine/scene/Component.h"

namespace blockfall {

class InAppReviewFlow : public engine::Component {
public:
    static constexpr int FRAMES_BEFORE_REQUEST = 2;
    static constexpr const char* ERROR_PREFIX = "Google Play rate error: ";

protected:
    void Start() override;

private:
    engine::Routine Run();
};

}  // namespace blockfall
