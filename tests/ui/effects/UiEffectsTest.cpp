// Image effects after a real layout: corner rounding in proportion to size (and its inverse),
// outlines that follow their target, pixel-density override sprites and aspect-true tiling. Zero
// sizes, roundness and densities give the guards' smallest values, never a division by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "src/ui/effects/ImagePpuModifier.h"
#include "src/ui/effects/RoundedImage.h"
#include "src/ui/effects/RoundedOutline.h"
#include "src/ui/effects/TiledTextureRawImage.h"
#include "tests/ui/framework/UiTestWorld.h"

using namespace blockfall;
using uitest::UiTestWorld;

namespace {

// Gives the object an image with a sprite of its own. The rounded rectangle is copied before its
// density is changed, because writing to the original would change it for the other users of that
// sprite. The returned reference is to the component on the object.
engine::Image& AddSlicedImage(engine::SceneObject& object, float spritePpu) {
    engine::Image& image = *object.AddComponent<engine::Image>();
    auto sprite = std::make_shared<engine::Sprite>(*engine::Sprite::RoundedRectangle());
    sprite->pixelsPerUnit = spritePpu;
    image.sprite = sprite;
    image.type = engine::Image::Type::SLICED;
    return image;
}

TEST(UiEffectsTest, RoundedImagesAndOutlinesTakeTheirMultiplierFromTheirSize) {
    struct Case {
        const char* what;
        engine::Vec2 size;
        float roundness;
        float spritePpu;
        // Expected as 200 / (shorter side x roundness). For 100 x 50 at roundness 2 that is 200 /
        // (50 x 2) = 2; for a width of 0 the side becomes 0.001, which gives 200 / (0.001 x 0.5) =
        // 400000. The sprite's density plays no part, so 32 and 100 both give 8.
        float multiplier;
        // Skipped for a sprite density of 0, because the drawn density is then 0 x 8 = 0, which
        // reads back as fully round and not as the 0.5 that was set.
        float roundnessBack;  // GetRoundnessFromPpu of the drawn density; < 0 to skip
    };
    const Case cases[] = {
        {"100 x 50 at 0.5: 200 / (50 x 0.5)", {100, 50}, 0.5f, 100.0f, 8.0f, 0.5f},
        {"whatever the sprite's density", {100, 50}, 0.5f, 32.0f, 8.0f, 0.5f},
        {"roundness 0 counts as 0.001", {100, 50}, 0.0f, 100.0f, 4000.0f, 0.001f},
        {"roundness above 1 reads back as 1", {100, 50}, 2.0f, 100.0f, 2.0f, 1.0f},
        {"a size of 0 counts as 0.001", {0, 50}, 0.5f, 100.0f, 400000.0f, 0.5f},
        {"a sprite density of 0 is guarded", {100, 50}, 0.5f, 0.0f, 8.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiTestWorld ui;
        engine::SceneObject& object = UiKit::Node(*ui.canvas, "Panel", UiKit::Layout::Centered(c.size));
        engine::Image& image = AddSlicedImage(object, c.spritePpu);
        RoundedImage& rounded = *object.AddComponent<RoundedImage>();
        rounded.roundness = c.roundness;
        // The effect needs the size that layout gives the panel, so a few frames pass before the
        // result is read.
        ui.Frame(3);
        EXPECT_TRUE(std::isfinite(image.pixelsPerUnitMultiplier));
        // The tolerance grows with the expected value, 0.0008 for 8 and 40 for 400000, since a
        // fixed one could not suit both.
        EXPECT_NEAR(image.pixelsPerUnitMultiplier, c.multiplier, c.multiplier * 1e-4f);
        if (c.roundnessBack >= 0.0f) {
            // The density in effect is the sprite's own times the multiplier, for example 32 x 8 =
            // 256, and it is this product that the inverse expects.
            const float drawnPpu = image.sprite->pixelsPerUnit * image.pixelsPerUnitMultiplier;
            EXPECT_NEAR(rounded.GetRoundnessFromPpu(drawnPpu), c.roundnessBack, 1e-4f);
        }
        // Calling the update again with the same size and roundness must leave the dirty count
        // alone, or a still image would be redrawn without need.
        const int redraws = image.GetDirtyCount();
        rounded.UpdateSprite();
        EXPECT_EQ(image.GetDirtyCount(), redraws) << "no redraw when nothing changed";
    }
    UiTestWorld ui;
    engine::SceneObject& object = UiKit::Node(*ui.canvas, "Panel", UiKit::Layout::Centered({100, 50}));
    AddSlicedImage(object, 100.0f);
    EXPECT_EQ(object.AddComponent<RoundedImage>()->GetRoundnessFromPpu(0.0f), 1.0f) << "no density: fully round";
}

TEST(UiEffectsTest, AScreenHiddenBeforeItsLayoutSettledRoundsToItsSizeWhenShown) {
    UiTestWorld ui;
    engine::SceneObject& panel = UiKit::Node(*ui.canvas, "Panel", UiKit::Layout::Centered({400, 200}));
    engine::Image& image = AddSlicedImage(panel, 100.0f);
    RoundedImage& rounded = *panel.AddComponent<RoundedImage>();
    rounded.roundness = 0.5f;
    // One frame only, so the panel is switched off before its rounding has settled. The frames run
    // while it is inactive must not leave it with a stale multiplier: once shown, it has to reach
    // 200 / (200 x 0.5) = 2.
    ui.Frame();
    panel.SetActive(false);  // as every screen is at a level start, before the update after layout
    ui.Frame(2);
    panel.SetActive(true);
    ui.Frame(2);
    EXPECT_NEAR(image.pixelsPerUnitMultiplier, 200.0f / (200.0f * 0.5f), 1e-4f);
}

TEST(UiEffectsTest, AnOutlineRoundsInProportionToTheImageItSurrounds) {
    UiTestWorld ui;
    engine::SceneObject& card = UiKit::Node(*ui.canvas, "Card", UiKit::Layout::Centered({100, 100}));
    AddSlicedImage(card, 100.0f);
    RoundedImage& rounded = *card.AddComponent<RoundedImage>();
    rounded.roundness = 0.5f;
    engine::SceneObject& outline = UiKit::Node(*ui.canvas, "Outline", UiKit::Layout::Centered({110, 110}));
    engine::Image& outlineImage = AddSlicedImage(outline, 100.0f);
    outline.AddComponent<RoundedOutline>()->target = &rounded;
    engine::SceneObject& orphan = UiKit::Node(*ui.canvas, "Orphan", UiKit::Layout::Centered({110, 110}));
    engine::Image& orphanImage = AddSlicedImage(orphan, 100.0f);
    // Capturing starts before the outline without a target is added, so its warning is caught
    // whichever step raises it. Three frames follow, and the count of 1 shows that it is not
    // repeated on each.
    engine::LogCapture log;
    orphan.AddComponent<RoundedOutline>();
    ui.Frame(3);

    // a = 110 / 100 x 0.5 = 0.55; 200 / (0.55 x 110) = 3.3058.
    EXPECT_NEAR(outlineImage.pixelsPerUnitMultiplier, 3.3058f, 1e-3f);
    // Without a target it rounds like a RoundedImage of roundness 1: 200 / 110, and says so once.
    EXPECT_NEAR(orphanImage.pixelsPerUnitMultiplier, 200.0f / 110.0f, 1e-3f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "RoundedOutline has no target RoundedImage; rounding with roundness 1"),
              1);
    EXPECT_EQ(RoundedOutline::GetMinDimensions(*orphan.GetComponent<engine::RectTransform>()), 110.0f);
}

TEST(UiEffectsTest, APixelDensityScaleReplacesTheOverrideSpriteAndReleasesTheOldOne) {
    UiTestWorld ui;
    engine::SceneObject& object = UiKit::Node(*ui.canvas, "Icon", UiKit::Layout::Centered({64, 64}));
    engine::Image& image = AddSlicedImage(object, 100.0f);
    // Holds the image's own sprite, to show later that the modifier works on a copy and leaves
    // this one in place with its density of 100.
    const std::shared_ptr<engine::Sprite> own = image.sprite;
    ImagePpuModifier& modifier = *object.AddComponent<ImagePpuModifier>();
    ui.Frame();
    ASSERT_NE(image.overrideSprite, nullptr);
    EXPECT_EQ(image.overrideSprite->pixelsPerUnit, 100.0f);
    // A weak pointer watches the override sprite without keeping it alive. A shared pointer here
    // would hold it and make the expiry check below fail.
    std::weak_ptr<engine::Sprite> first = image.overrideSprite;

    // The scale applies to the own sprite's density, 100 x 2 = 200, and takes effect within the
    // call, as no frame runs before the checks.
    modifier.SetPpuScale(2.0f);
    EXPECT_EQ(image.overrideSprite->pixelsPerUnit, 200.0f);
    EXPECT_EQ(modifier.GetPpu(), 200.0f);
    EXPECT_EQ(image.overrideSprite->texture, own->texture);
    EXPECT_EQ(image.overrideSprite->border, own->border);
    EXPECT_EQ(image.overrideSprite->rect, own->rect);
    EXPECT_TRUE(first.expired()) << "the previous sprite is destroyed";
    EXPECT_EQ(image.sprite, own);
    EXPECT_EQ(own->pixelsPerUnit, 100.0f) << "the image's own sprite is untouched";

    std::weak_ptr<engine::Sprite> second = image.overrideSprite;
    // With the modifier gone the image must fall back to its own sprite, and the last override
    // must be released with it.
    ui.world.Destroy(&modifier);
    ui.Frame();
    EXPECT_EQ(image.overrideSprite, nullptr);
    EXPECT_TRUE(second.expired());
}

TEST(UiEffectsTest, ATiledRawImageRepeatsItsTextureWithItsAspectRatio) {
    struct Case {
        const char* what;
        engine::Vec2 size;
        // Both are x, y, width and height. The expected width is the object's width / height x 0.5
        // x the uv height: 400 / 100 x 0.5 x 0.5 = 1 in the second case, where the 3 given at
        // first is replaced.
        engine::Vec4 uv, expected;
    };
    const Case cases[] = {
        {"400 x 100 from the full texture", {400, 100}, {0, 0, 1, 1}, {0, 0, 2, 1}},
        {"origin and vertical extent stay", {400, 100}, {0.25f, 0.5f, 3, 0.5f}, {0.25f, 0.5f, 1, 0.5f}},
        {"a square shows half a repeat", {100, 100}, {0, 0, 1, 1}, {0, 0, 0.5f, 1}},
        {"no height: the guard's width", {400, 0}, {0, 0, 1, 1}, {0, 0, 400.0f / 0.001f * 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiTestWorld ui;
        engine::SceneObject& object = UiKit::Node(*ui.canvas, "Stripes", UiKit::Layout::Centered(c.size));
        object.AddComponent<engine::RawImage>()->SetUvRect(c.uv);
        object.AddComponent<TiledTextureRawImage>();
        ui.Frame(2);
        const engine::Vec4 uv = object.GetComponent<engine::RawImage>()->GetUvRect();
        // The fixed part of the tolerance serves the expected zeros, whose relative part is 0; the
        // relative part serves the guard's width of 200000, where it allows 20.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(uv[i], c.expected[i], std::abs(c.expected[i]) * 1e-4f + 1e-5f) << i;
    }
}

}  // namespace
