#pragma once
// The component every pooled object carries: its pool id and the template it was made from.
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Template;
}

namespace blockfall {

class ObjectPool;

class ReusableObject : public engine::Component {
public:
    // `template` is a C++ keyword, so the template the object was created from is `objectTemplate`.
    std::string id;                                   // set on the template; empty = reachable by template only
    const engine::Template* objectTemplate = nullptr;  // set by the pool; null = never handed out again

    ~ReusableObject() override;

    virtual void OnStart() {}    // each time the object is handed out, also right after creation
    virtual void OnRecycle() {}  // each time the object is returned, before it is deactivated

    // True while the object waits in its pool (between a return and the next hand-out).
    bool IsIdle() const { return idle; }

private:
    friend class ObjectPool;
    bool idle = false;
};

}  // namespace blockfall
