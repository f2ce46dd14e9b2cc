// Reading the playground's look: the shipped file, and files broken in one field, which are
// refused with the file and the field named; what is read reaches the opening and the ground.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Ground.h"
#include "src/gameplay/PlaygroundLook.h"
#include "tests/TestSupport.h"

#ifndef BLOCKFALL_SOURCE_ASSETS
// Used when the build does not set the folder. Being a relative path, it is found only if the test
// runs from the folder that holds "assets".
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

namespace {

using blockfall::PlaygroundLook;

TEST(PlaygroundLookTest, TheShippedFileReads) {
    std::string error;
    const auto look = PlaygroundLook::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / PlaygroundLook::FILE_NAME, error);
    // The load reports failure by an empty result and puts the reason into error, which is printed
    // here.
    ASSERT_TRUE(look) << error;
    EXPECT_LT(look->openingCenterColor.r, look->openingEdgeColor.r) << "the opening's middle is its darkest part";
}

TEST(PlaygroundLookTest, ReadsEveryFieldAndNamesTheBrokenOne) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / PlaygroundLook::FILE_NAME;
    struct Case {
        const char* json;
        const char* errorPart;  // empty: reads
    };
    // The first case sets the fields whose values are checked below. Each of the others breaks a
    // single thing and leaves the rest out, so the error has to name the broken field and not a
    // missing one: a colour part of 2, a width of 1.5, a negative size, a string in place of an
    // object, and text that ends too early.
    const Case cases[] = {
        {R"({"opening": {"edgeColor": [0.5, 0.5, 0.6], "centerColor": [0, 0, 0, 1], "glowWidth": 0.5, "depthShade": 0.2,
                         "rimWidth": 0.4, "rimColor": [0, 0, 0, 0.3], "lipColor": [1, 1, 1, 0.5], "lipWidth": 0.05},
             "ground": {"tileSize": 3, "tileContrast": 0.04, "vignetteStrength": 0.2}})",
         ""},
        {R"({"opening": {"edgeColor": [2, 0, 0]}})", "opening.edgeColor"},
        {R"({"opening": {"glowWidth": 1.5}})", "opening.glowWidth"},
        {R"({"ground": {"tileSize": -1}})", "ground.tileSize"},
        {R"({"ground": "tiles"})", "ground"},
        {R"({"opening": )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before Load opens the file. Opening it also discards the previous case's text.
        std::ofstream(file) << c.json;
        std::string error;
        const auto look = PlaygroundLook::Load(file, error);
        if (std::string(c.errorPart).empty()) {
            ASSERT_TRUE(look) << error;
            engine::GroundOpening opening;
            engine::Ground ground;
            look->ApplyTo(opening);
            look->ApplyTo(ground);
            // The file's edgeColor arrives as the opening's wallColor. Its third part, 0.6,
            // differs from the first two, so a mix-up of channels would show.
            EXPECT_FLOAT_EQ(opening.wallColor.b, 0.6f);
            EXPECT_FLOAT_EQ(opening.wallColor.a, 1.0f) << "alpha 1 when left out";
            EXPECT_FLOAT_EQ(opening.glowWidth, 0.5f);
            EXPECT_FLOAT_EQ(opening.rimWidth, 0.4f);
            EXPECT_FLOAT_EQ(opening.lipColor.a, 0.5f);
            EXPECT_FLOAT_EQ(ground.tileSize, 3.0f);
            EXPECT_FLOAT_EQ(ground.vignetteStrength, 0.2f);
        } else {
            EXPECT_FALSE(look);
            // The full path is required as well as the field, so that the message alone tells
            // which file to mend.
            EXPECT_NE(error.find(file.string()), std::string::npos) << error;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

}  // namespace
