#pragma once
// Something a canvas draws (image, raw image, text): a colour and whether it takes pointer hits.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Graphic : public Component {
public:
    Color color{1.0f};          // multiplies the sprite or glyphs; components above 1 are allowed
    bool raycastTarget = true;  // takes pointer hits (blocks what lies below it)

    // Appends this element's geometry for `rect` (local units, relative to the pivot);
    // `pixelScale` is screen pixels per local unit, for text crisp at its drawn size.
    virtual void Populate(UiMeshBuilder& out, const Rect& rect, float pixelScale) = 0;
    // Asks for the geometry to be made again; every frame's draw list is rebuilt, so it is kept
    // for the callers that change a graphic's look through other means.
    void SetVerticesDirty() { ++dirtyCount; }
    int GetDirtyCount() const { return dirtyCount; }

private:
    int dirtyCount = 0;
};

}  // namespace engine
