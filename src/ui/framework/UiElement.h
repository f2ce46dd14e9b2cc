#pragma once
// The base of every screen, panel and overlay: a component on a child of a UI canvas, shown and
// hidden through a UI manager. Its object carries a canvas group (and may carry its own canvas).
#include <any>

#include "engine/scene/Component.h"

namespace blockfall {

class UiElement : public engine::Component {
public:
    virtual void OnShow() {}
    virtual void OnShow(const std::any& data) { (void)data; }
    virtual void OnHide() {}
    virtual void OnHide(const std::any& data) { (void)data; }
    // True when the element takes the back key (the walk of the stack stops at it).
    virtual bool HandleBackButton() { return false; }
    virtual bool OnShowRequiresData() const { return false; }
    virtual bool OnHideRequiresData() const { return false; }
};

}  // namespace blockfall
