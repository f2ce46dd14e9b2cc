// Rendering: camera conversions, generated meshes, materials and particles headless, and real
// frames drawn offscreen (SDL's offscreen driver with Mesa) checked pixel by pixel in the PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <stb/stb_image.h>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Ground.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"

using namespace engine;

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr float CAMERA_TILT = 50.0f;      // degrees down from the horizon
constexpr float CAMERA_DISTANCE = 30.0f;  // world units from the point looked at

#ifndef BLOCKFALL_SOURCE_ASSETS
// Used when the build does not define the macro. The path is relative, so the tests then have to
// be started from a folder that holds it.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif
#ifndef BLOCKFALL_BUILD_DIR
#define BLOCKFALL_BUILD_DIR "."
#endif

// A tilted orthographic camera like the game's, looking at `target`.
Camera& AddCamera(World& world, Vec3 target, float orthographicSize) {
    SceneObject& object = world.CreateObject("Main Camera");
    object.SetTag(Camera::MAIN_CAMERA_TAG);
    object.GetTransform().SetEulerAngles(Vec3(CAMERA_TILT, 0.0f, 0.0f));
    // The rotation has to be set before this line, because Forward() is derived from it. Stepping
    // back along the view direction keeps the target in the middle of the picture: with a 50
    // degree tilt the camera ends up 30 * sin(50), about 23 units, above the target, which lies
    // well inside the clip range of 0.3 to 100.
    object.GetTransform().SetPosition(target - object.GetTransform().Forward() * CAMERA_DISTANCE);
    Camera* camera = object.AddComponent<Camera>();
    camera->orthographicSize = orthographicSize;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 100.0f;
    return *camera;
}

// Passing the same mesh and material pointers to several calls is what lets blocks share a batch.
// The material may be null, as the registration test does. The world owns the object, so the
// returned reference is good only until that object or the world is destroyed.
MeshRenderer& AddBlock(World& world, const std::shared_ptr<const Mesh>& mesh, std::shared_ptr<Material> material,
                       Vec3 position, float scale = 1.0f) {
    SceneObject& object = world.CreateObject("Block");
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetLocalScale(Vec3(scale));
    return *object.AddComponent<MeshRenderer>(mesh, std::move(material));
}

// ---- headless: cameras ---------------------------------------------------------------------------

TEST(CameraTest, ViewportAndWorldPointsRoundTrip) {
    World world;
    Camera& camera = AddCamera(world, Vec3(0.0f), 8.0f);
    const Vec3 forward = camera.GetTransform().Forward();
    ASSERT_LT(forward.y, 0.0f) << "a positive tilt looks down";

    // A point on the view axis must land in the middle of the viewport, and z must come back as
    // the distance in world units (12), not as a 0 to 1 depth value.
    const Vec3 ahead = camera.GetTransform().GetPosition() + forward * 12.0f;
    const Vec3 centre = camera.WorldToViewportPoint(ahead);
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.z, 12.0f, 1e-3f);

    // The points lie on, above and below the ground and off the view axis. The round trip works
    // because z carries the distance along the view; x and y alone would name a whole line of
    // points.
    for (const Vec3 point : {Vec3(3, 0, 2), Vec3(-4, 1.5f, -1), Vec3(0.2f, -2, 5)}) {
        const Vec3 viewport = camera.WorldToViewportPoint(point);
        const Vec3 back = camera.ViewportToWorldPoint(viewport);
        EXPECT_NEAR(glm::distance(back, point), 0.0f, 1e-3f);
        const Vec3 screen = camera.WorldToScreenPoint(point);
        EXPECT_NEAR(glm::distance(camera.ScreenToWorldPoint(screen), point), 0.0f, 1e-3f);
    }
    // World +X is to the right of the screen, and up is up.
    EXPECT_GT(camera.WorldToViewportPoint(Vec3(1, 0, 0)).x, 0.5f);
    EXPECT_GT(camera.WorldToViewportPoint(Vec3(0, 1, 0)).y, 0.5f);
}

TEST(CameraTest, OrthographicViewFollowsTheScreenAspect) {
    World world;
    // The orthographic size is half the visible height, so the width is 2 * 17.78 * 0.5625 =
    // 20.0025, inside the 0.01 tolerance used below.
    Camera& camera = AddCamera(world, Vec3(0.0f), 17.78f);
    // The default screen is 540 x 960 (9:16): a 20 unit wide level fits across an orthographic size of 17.78.
    EXPECT_NEAR(camera.GetAspect(), 0.5625f, 1e-5f);
    const Vec3 rightEdge = camera.ViewportToWorldPoint(Vec3(1.0f, 0.5f, 10.0f));
    const Vec3 leftEdge = camera.ViewportToWorldPoint(Vec3(0.0f, 0.5f, 10.0f));
    EXPECT_NEAR(glm::distance(rightEdge, leftEdge), 20.0f, 0.01f);

    // Without an override the aspect is read from the Screen, so a resize shows at once, with no
    // frame run in between.
    world.GetExtension<Screen>().SetSize(1000, 1000);
    EXPECT_NEAR(camera.GetAspect(), 1.0f, 1e-5f);
    camera.SetAspect(2.0f);
    EXPECT_NEAR(camera.GetAspect(), 2.0f, 1e-5f);
    {
        // The capture is scoped to this one call, so the single error counted is the one for the
        // rejected zero. The earlier override of 2 must survive the rejection.
        LogCapture capture;
        camera.SetAspect(0.0f);
        EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
    }
    EXPECT_NEAR(camera.GetAspect(), 2.0f, 1e-5f);
    // Resetting returns to the aspect of the current 1000 x 1000 screen, which is 1, not to the
    // 0.5625 the camera started with.
    camera.ResetAspect();
    EXPECT_NEAR(camera.GetAspect(), 1.0f, 1e-5f);
}

TEST(CameraTest, ScreenRayMeetsTheGroundWhereThePointIsDrawn) {
    World world;
    Camera& camera = AddCamera(world, Vec3(1.0f, 0.0f, 2.0f), 8.0f);
    for (const Vec3 ground : {Vec3(1, 0, 2), Vec3(-3, 0, 5), Vec3(4, 0, -1)}) {
        const Vec3 screen = camera.WorldToScreenPoint(ground);
        // Converting to Vec2 drops the depth, so the ray has to find the ground point again by
        // itself, through the plane intersection.
        const Ray ray = camera.ScreenPointToRay(Vec2(screen));
        // In an orthographic view the rays are parallel: each has the camera's own direction and
        // only the origin depends on the screen point.
        EXPECT_NEAR(glm::distance(ray.direction, camera.GetTransform().Forward()), 0.0f, 1e-4f);
        const std::optional<float> distance = ray.IntersectPlane(Vec3(0.0f), Vec3(0, 1, 0));
        // An ASSERT, because the next line dereferences the optional and must not run when it is
        // empty.
        ASSERT_TRUE(distance.has_value());
        EXPECT_NEAR(glm::distance(ray.GetPoint(*distance), ground), 0.0f, 1e-3f);
    }
    // A ray pointing away from a plane never meets it.
    EXPECT_FALSE((Ray{Vec3(0, 1, 0), Vec3(0, 1, 0)}.IntersectPlane(Vec3(0.0f), Vec3(0, 1, 0))));
}

TEST(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
    World world;
    EXPECT_EQ(Camera::Main(world), nullptr);
    SceneObject& other = world.CreateObject("UICamera");
    // This camera is enabled but has no main tag, so it must not be picked even while it is the
    // sole camera in the world.
    other.AddComponent<Camera>()->depth = -1.0f;
    EXPECT_EQ(Camera::Main(world), nullptr);
    Camera& main = AddCamera(world, Vec3(0.0f), 5.0f);
    EXPECT_EQ(Camera::Main(world), &main);
    main.SetEnabled(false);
    EXPECT_EQ(Camera::Main(world), nullptr);
    // Enabled again before the object is destroyed, so that the final null result comes from the
    // destruction and not from the disabled state.
    main.SetEnabled(true);
    EXPECT_EQ(Camera::Main(world), &main);
    // The lookup is checked after a frame has run, by which time the destroyed object must be
    // gone. `main` is a dangling reference from then on and must not be used.
    world.Destroy(&main.GetSceneObject());
    world.RunFrame(FRAME);
    EXPECT_EQ(Camera::Main(world), nullptr);
}

// ---- headless: meshes, materials, registration, particles ----------------------------------------

TEST(MeshTest, GeneratedShapesFaceTheirNormalsAndStayInRange) {
    const std::vector<std::shared_ptr<Mesh>> meshes = {Mesh::Cube(),     Mesh::Plane(2.0f), Mesh::Disc(),
                                                       Mesh::Ring(1, 2), Mesh::Cylinder(),  Mesh::Tree(3),
                                                       Mesh::Rock(7)};
    for (const auto& mesh : meshes) {
        SCOPED_TRACE(mesh->name);
        ASSERT_FALSE(mesh->indices.empty());
        // Indices are read in threes, one triangle at a time; a count that is no multiple of three
        // would make the loop below run past the end.
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
            // Checked before the indices are used to read positions and normals. A single
            // comparison of the largest is enough because the indices are unsigned.
            ASSERT_LT(std::max({a, b, c}), mesh->positions.size());
            // The drawn side of a triangle (its winding) is the side its normals point to.
            const Vec3 facing =
                glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
            // The cross product of two edges points to the side set by the winding. Summing the
            // three normals allows for smooth shading, where a corner normal leans away from the
            // face. The strict comparison also fails a triangle of zero area, whose cross product
            // is zero.
            EXPECT_GT(glm::dot(facing, mesh->normals[a] + mesh->normals[b] + mesh->normals[c]), 0.0f)
                << "triangle " << i / 3;
        }
    }
    // Decorations stand on the ground and are about a unit across.
    for (const auto& decoration : {Mesh::Tree(1), Mesh::Tree(2), Mesh::Rock(1), Mesh::Rock(2)}) {
        // The box is in the mesh's own space, so a minimum y near 0 means that an object placed at
        // ground height stands on the ground rather than sinking in or floating.
        const Bounds box = decoration->LocalBounds();
        EXPECT_NEAR(box.Min().y, 0.0f, 0.1f) << decoration->name;
        EXPECT_LT(box.Size().x, 1.3f) << decoration->name;
        EXPECT_GT(box.Size().x, 0.5f) << decoration->name;
    }
    // The same seed gives the same decoration, another seed another one.
    EXPECT_EQ(Mesh::Tree(5)->positions, Mesh::Tree(5)->positions);
    EXPECT_NE(Mesh::Rock(5)->positions, Mesh::Rock(6)->positions);
}

TEST(MaterialTest, OwnMaterialIsACopyMadeOnceAndSharedOnesStayShared) {
    World world;
    auto shared = std::make_shared<Material>(Color(0.2f, 0.4f, 0.9f, 1.0f), "Blue");
    MeshRenderer& first = AddBlock(world, Mesh::Cube(), shared, Vec3(0.0f));
    MeshRenderer& second = AddBlock(world, first.GetMesh(), shared, Vec3(1.0f));
    // The first GetMaterial call clones the shared material and installs the clone in this
    // renderer, which is why GetSharedMaterial no longer returns `shared` for it afterwards.
    Material& own = first.GetMaterial();
    own.SetAlpha(0.25f);
    EXPECT_EQ(&first.GetMaterial(), &own) << "the copy is made only once";
    // The alpha was changed on the clone, so the original, and with it the second block, must
    // still be opaque.
    EXPECT_FLOAT_EQ(shared->GetAlpha(), 1.0f);
    EXPECT_EQ(second.GetSharedMaterial(), shared);
    EXPECT_NE(first.GetSharedMaterial(), shared);
    // Handing the own copy out as a shared material (all rays fade together) keeps it shared.
    second.SetSharedMaterial(first.GetSharedMaterial());
    EXPECT_EQ(second.GetSharedMaterial().get(), &own);
    // Putting the original back must also forget that a copy was made. Otherwise the next
    // GetMaterial would hand out `shared` itself, and a change to one block would show on the
    // others that use it.
    first.SetSharedMaterial(shared);
    EXPECT_NE(&first.GetMaterial(), shared.get()) << "a newly shared material is copied again on first own use";
}

TEST(RenderWorldTest, RenderersAreListedWhileEnabledAndActive) {
    World world;
    auto mesh = Mesh::Cube();
    std::vector<MeshRenderer*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(&AddBlock(world, mesh, nullptr, Vec3(static_cast<float>(i), 0, 0)));
    // Held as a reference through the whole test, so each size check reads the live list and not a
    // snapshot.
    const RenderWorld& render = world.GetExtension<RenderWorld>();
    EXPECT_EQ(render.MeshRenderers().size(), 4u);
    blocks[0]->SetEnabled(false);  // removing from the front moves the last one in
    blocks[2]->GetSceneObject().SetActive(false);
    EXPECT_EQ(render.MeshRenderers().size(), 2u);
    // Blocks 1 and 3 are left, but their order is not fixed because a removal moves the last entry
    // forward. The check therefore tests membership and not position.
    for (MeshRenderer* listed : render.MeshRenderers()) EXPECT_TRUE(listed == blocks[1] || listed == blocks[3]);
    blocks[0]->SetEnabled(true);
    blocks[2]->GetSceneObject().SetActive(true);
    blocks[0]->SetEnabled(true);  // twice is harmless
    EXPECT_EQ(render.MeshRenderers().size(), 4u);
    // All four are listed again by now, so destroying one must leave three once a frame has run.
    world.Destroy(&blocks[3]->GetSceneObject());
    world.RunFrame(FRAME);
    EXPECT_EQ(render.MeshRenderers().size(), 3u);
}

TEST(ParticleSystemTest, EmitsFallsAndDiesAfterItsLifetime) {
    World world;
    SceneObject& object = world.CreateObject("ShredParticles");
    object.GetTransform().SetPosition(Vec3(0, 1, 0));
    ParticleSystem* particles = object.AddComponent<ParticleSystem>();
    particles->startColor = Color(0.9f, 0.2f, 0.3f, 1.0f);
    particles->startLifetime = 1.0f;
    // With no randomness and a cone angle of zero, each particle leaves straight up at exactly 4
    // units/s, which makes the motion below computable by hand.
    particles->randomness = 0.0f;
    particles->startSpeed = 4.0f;
    particles->coneAngle = 0.0f;
    particles->maxParticles = 120;

    particles->Emit(100);
    EXPECT_EQ(particles->AliveCount(), 100);
    // 100 are alive and the limit is 120, so only 20 of these 50 are created.
    particles->Emit(50);
    EXPECT_EQ(particles->AliveCount(), 120) << "emission stops at maxParticles";
    EXPECT_EQ(particles->Particles().front().color, particles->startColor);

    // Straight up at 4 units/s under gravity: after 0.5 s the speed is 4 - 9.81 * 0.5.
    for (int i = 0; i < 30; ++i) world.RunFrame(FRAME);
    const Particle& first = particles->Particles().front();
    EXPECT_NEAR(first.velocity.y, 4.0f - ParticleSystem::GRAVITY * 0.5f, 0.05f);
    // The expected speed is 4 - 4.905 = -0.905, so the particle is already falling, yet its height
    // is about 1 + 4 * 0.5 - 9.81 * 0.125 = 2.77 - 1 = 1.77, still above the start at 1.
    EXPECT_GT(first.position.y, 1.0f);
    EXPECT_LT(particles->CurrentSize(first), particles->startSize) << "shrinks over its lifetime";
    EXPECT_GT(particles->GetBounds().Size().y, 0.0f);

    // Together with the 30 frames above this makes 61, or about 1.017 s. The frame beyond the
    // lifetime of 1 s keeps rounding in the summed steps from leaving particles alive.
    for (int i = 0; i < 31; ++i) world.RunFrame(FRAME);
    EXPECT_EQ(particles->AliveCount(), 0);

    particles->Emit(10);
    particles->Clear();
    EXPECT_EQ(particles->AliveCount(), 0);
    particles->emissionRate = 60.0f;  // one a frame
    for (int i = 0; i < 10; ++i) world.RunFrame(FRAME);
    // Ten frames take 0.17 s, so none has died and the limit of 120 is far off. The tolerance of
    // one allows for a fraction of a particle carried between frames.
    EXPECT_NEAR(particles->AliveCount(), 10, 1);
}

// ---- offscreen frames ----------------------------------------------------------------------------

struct Pixel {
    // Channel values from 0 to 255, held as int so that the tests can subtract them without
    // wrapping round.
    int r, g, b;
    // The weights add up to 1000, so white gives 255 and the result stays in the range of a
    // channel. Green counts most: pure green gives 149, pure blue 29.
    int Luminance() const { return (r * 299 + g * 587 + b * 114) / 1000; }
};

// Lets a failed check print the colour it found, which the tests stream into their messages.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "rgb(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// A decoded PNG; pixels are addressed in screen pixels from the bottom left, as cameras give them.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    // A file that cannot be read gives a picture with empty `rgb`, which a caller can test before
    // reading pixels.
    static Picture Load(const std::filesystem::path& file) {
        Picture picture;
        int channels = 0;
        // The last argument asks for three channels whatever the file holds, so `channels`, which
        // reports the file's own count, is not needed for the buffer size.
        unsigned char* data = stbi_load(file.string().c_str(), &picture.width, &picture.height, &channels, 3);
        if (!data) return picture;
        // The cast comes first so that the whole product is computed in size_t. The pixels are
        // copied, so the decoder's buffer can be freed right after.
        picture.rgb.assign(data, data + static_cast<size_t>(picture.width) * picture.height * 3);
        stbi_image_free(data);
        return picture;
    }
    // Needs a loaded picture, since the clamp ranges assume a width and height of at least 1. A
    // point outside the frame reads the nearest edge pixel.
    Pixel At(Vec3 screen) const {
        const int x = std::clamp(static_cast<int>(screen.x), 0, width - 1);
        // PNG rows run from the top while screen y runs from the bottom. In a frame 480 high, y =
        // 0.5 reads row 479 and y = 479.5 reads row 0.
        const int y = std::clamp(height - 1 - static_cast<int>(screen.y), 0, height - 1);
        const unsigned char* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

class OffscreenRenderTest : public ::testing::Test {
protected:
    static constexpr int WIDTH = 270;  // pixels; a small 9:16 frame keeps llvmpipe quick
    static constexpr int HEIGHT = 480;

    void SetUp() override {
        savedPaths = Paths::Current();
        // A copy in which only the asset folder is replaced. The original stays in `savedPaths`
        // for TearDown, because the current paths are global and would carry over into later
        // tests.
        Paths paths = savedPaths;
        paths.assets = BLOCKFALL_SOURCE_ASSETS;
        Paths::SetCurrent(paths);
    }
    void TearDown() override {
        // Also runs after a skipped test, where the platform is null; reset does nothing then.
        platform.reset();  // before the world
        world.reset();
        Paths::SetCurrent(savedPaths);
    }
    // Opens the offscreen window; the test is skipped only when no GL context can be made at all.
    bool Open() {
        // The world must exist first because the platform is opened on it. On failure the reason
        // is kept in `openError` for the skip message.
        world = std::make_unique<World>();
        std::string error;
        PlatformSettings settings;
        settings.offscreen = true;
        settings.width = WIDTH;
        settings.height = HEIGHT;
        platform = Platform::Open(*world, settings, error);
        if (!platform) openError = error;
        return platform != nullptr;
    }
    // Dereferences the platform, so it may be called only after Open has succeeded.
    RenderSystem& Renderer() { return platform->GetRenderSystem(); }
    // Runs one more frame and then saves it, so the scene must be complete before the call and
    // simulated time moves on by one step. The size checks do not stop the test: a failed save or
    // load still returns a picture.
    Picture RenderToPng(const std::string& name) {
        world->RunFrame(FRAME);
        const std::filesystem::path file = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output" / name;
        EXPECT_TRUE(Renderer().SaveScreenshot(file));
        Picture picture = Picture::Load(file);
        EXPECT_EQ(picture.width, WIDTH);
        EXPECT_EQ(picture.height, HEIGHT);
        return picture;
    }

    Paths savedPaths;
    std::unique_ptr<World> world;
    // Declared after the world, so that plain member destruction also takes the platform down
    // first.
    std::unique_ptr<Platform> platform;
    std::string openError;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test body. It must come before the first use of `world` or `platform`, which are null
// until Open runs.
#define OPEN_OR_SKIP() \
    if (!Open()) GTEST_SKIP() << "no OpenGL ES 3.0 context can be made on this machine: " << openError

// The scene the pixel checks know: ground, a red block on it, an opening with a green block fallen
// into it, and a blue block buried under the ground beside it.
struct KnownScene {
    // Plain pointers to components owned by the world; they do not keep anything alive and must
    // not be used once the world is reset.
    Camera* camera = nullptr;
    MeshRenderer* block = nullptr;
    GroundOpening* opening = nullptr;
    MeshRenderer* fallen = nullptr;
    MeshRenderer* buried = nullptr;
};

KnownScene BuildKnownScene(World& world) {
    KnownScene scene;
    // A size of 6 shows 12 units over 480 rows, or 40 pixels per unit, and 3.375 units to each
    // side. The objects' x positions below are chosen to fit in that width.
    scene.camera = &AddCamera(world, Vec3(0.0f), 6.0f);
    SceneObject& sun = world.CreateObject("Sun");
    sun.GetTransform().SetEulerAngles(Vec3(55.0f, -30.0f, 0.0f));
    sun.AddComponent<Light>();
    SceneObject& groundObject = world.CreateObject("Ground");
    groundObject.AddComponent<Ground>()->size = Vec2(60.0f, 60.0f);

    auto cube = Mesh::Cube();
    // The cube is one unit high and centred on its position, so at y = 0.5 it rests on the ground
    // with its top at y = 1, the height the tests sample.
    scene.block = &AddBlock(world, cube, std::make_shared<Material>(Color(0.95f, 0.22f, 0.28f, 1.0f), "Red"),
                            Vec3(-1.8f, 0.5f, 0.0f));
    SceneObject& hole = world.CreateObject("Hole");
    hole.GetTransform().SetPosition(Vec3(1.6f, 0.0f, 0.0f));
    hole.GetTransform().SetLocalScale(Vec3(2.6f, 1.0f, 2.6f));
    scene.opening = hole.AddComponent<GroundOpening>();  // radius 0.5 scaled to 1.3
    // Scaled to 0.7, the block reaches 0.35 above its centre, which puts its top at -0.65. It
    // spans x from 1.25 to 1.95, leaving pit visible between it and the opening's left edge at
    // 0.3.
    scene.fallen = &AddBlock(world, cube, std::make_shared<Material>(Color(0.3f, 0.85f, 0.35f, 1.0f), "Green"),
                             Vec3(1.6f, -1.0f, 0.0f), 0.7f);
    // Its top is at y = -1. The camera has no sideways turn, so the sampled x = -1 is seen between
    // the red block's edge at -1.3 and the opening's edge at 0.3, where only ground can cover it.
    scene.buried = &AddBlock(world, cube, std::make_shared<Material>(Color(0.2f, 0.35f, 0.95f, 1.0f), "Blue"),
                             Vec3(-1.0f, -1.5f, -3.0f));
    return scene;
}

TEST_F(OffscreenRenderTest, KnownSceneShowsGroundBlockAndTheOpening) {
    OPEN_OR_SKIP();
    const KnownScene scene = BuildKnownScene(*world);
    const Picture picture = RenderToPng("render-known-scene.png");
    // Stops here if the picture could not be loaded, since reading a pixel needs data.
    ASSERT_FALSE(picture.rgb.empty());
    const Camera& camera = *scene.camera;

    const Pixel ground = picture.At(camera.WorldToScreenPoint(Vec3(0.0f, 0.0f, 3.0f)));
    EXPECT_GT(ground.Luminance(), 170) << ground;
    // The second check asks for a nearly neutral colour: the strongest and weakest channels may
    // differ by less than 60, which a strongly tinted ground would fail.
    EXPECT_LT(std::max({ground.r, ground.g, ground.b}) - std::min({ground.r, ground.g, ground.b}), 60) << ground;

    const Pixel block = picture.At(camera.WorldToScreenPoint(Vec3(-1.8f, 1.0f, 0.0f)));  // its top face
    EXPECT_GT(block.r, 150) << block;
    EXPECT_LT(block.g, block.r / 2) << block;
    EXPECT_LT(block.b, block.r / 2) << block;

    // Inside the opening, beside the fallen block: the dark pit.
    const Pixel inside = picture.At(camera.WorldToScreenPoint(Vec3(1.6f - 0.95f, 0.0f, 0.0f)));
    EXPECT_LT(inside.Luminance(), 70) << inside;

    // The fallen block shows through the opening, darkened by the depth.
    const Pixel fallen = picture.At(camera.WorldToScreenPoint(Vec3(1.6f, -0.65f, 0.0f)));
    EXPECT_GT(fallen.g, fallen.r + 20) << fallen;
    EXPECT_GT(fallen.g, fallen.b + 20) << fallen;
    EXPECT_LT(fallen.Luminance(), ground.Luminance()) << fallen;

    // The buried block lies under plain ground: not seen.
    const Pixel buried = picture.At(camera.WorldToScreenPoint(Vec3(-1.0f, -1.0f, -3.0f)));
    EXPECT_GT(buried.Luminance(), 150) << buried;
    // Blue may exceed red only slightly. The brightness check alone would not tell a blue tint
    // from plain ground.
    EXPECT_LT(buried.b - buried.r, 40) << buried;

    // The soft rim: ground just outside the edge is darker than open ground, and lighter than the pit.
    const Pixel rim = picture.At(camera.WorldToScreenPoint(Vec3(1.6f + 1.3f + 0.06f, 0.0f, 0.0f)));
    EXPECT_LT(rim.Luminance(), ground.Luminance()) << rim;
    EXPECT_GT(rim.Luminance(), inside.Luminance()) << rim;
}

TEST_F(OffscreenRenderTest, OneMeshAndMaterialIsOneDrawCallHoweverManyBlocks) {
    OPEN_OR_SKIP();
    AddCamera(*world, Vec3(0.0f), 20.0f);
    world->CreateObject("Ground").AddComponent<Ground>();
    world->CreateObject("Hole").AddComponent<GroundOpening>()->radius = 2.0f;
    auto cube = Mesh::Cube();
    auto material = std::make_shared<Material>(Color(0.3f, 0.6f, 1.0f, 1.0f));
    int placed = 0;
    // `placed` is captured by reference and survives between calls, so the second call adds 900
    // blocks to the first 100. Blocks fill rows of 40: number 41 goes to x = -19, z = -11.
    const auto placeUpTo = [&](int count) {
        for (; placed < count; ++placed)
            AddBlock(*world, cube, material,
                     Vec3(static_cast<float>(placed % 40) - 20.0f, 0.5f, static_cast<float>(placed / 40) - 12.0f));
    };
    placeUpTo(100);
    world->RunFrame(FRAME);
    const int with100 = Renderer().DrawCallCount();
    placeUpTo(1000);
    world->RunFrame(FRAME);
    const int with1000 = Renderer().DrawCallCount();
    // Without this check the comparison below would also pass if nothing were drawn at all.
    EXPECT_GT(with100, 0);
    EXPECT_EQ(with1000, with100);

    // A second material is a second batch, however many blocks use it.
    auto other = std::make_shared<Material>(Color(1.0f, 0.8f, 0.2f, 1.0f));
    // The mesh is the same as before, so the material is the only reason for a new batch.
    for (int i = 0; i < 50; ++i) AddBlock(*world, cube, other, Vec3(static_cast<float>(i) * 0.5f, 2.0f, 0.0f));
    world->RunFrame(FRAME);
    const int withTwoMaterials = Renderer().DrawCallCount();
    EXPECT_GT(withTwoMaterials, with1000);
    EXPECT_LE(withTwoMaterials, with1000 + 2) << "the new batch, plus its shadow pass";
}

TEST_F(OffscreenRenderTest, ShadowMapIsDrawnAgainOnlyWhenACasterOrTheLightMoves) {
    OPEN_OR_SKIP();
    const KnownScene scene = BuildKnownScene(*world);
    Transform& block = scene.block->GetTransform();
    // The scene creates one light, the sun, so the front of the list is that light.
    Transform& sun = world->GetExtension<RenderWorld>().Lights().front()->GetTransform();
    // Runs a frame, fills `pixels` with it and returns how many draw calls that same frame took.
    const auto frame = [&](std::vector<uint8_t>& pixels) {
        world->RunFrame(FRAME);
        int width = 0, height = 0;
        EXPECT_TRUE(Renderer().ReadLastFrame(pixels, width, height));
        return Renderer().DrawCallCount();
    };
    std::vector<uint8_t> first, still, moved, back, lightTurned;
    // No shadow map exists before the first frame, so this count includes drawing it and serves as
    // the full cost for the comparisons below.
    const int drawn = frame(first);
    // Nothing moved: the map is kept, so its draws (one per caster batch) are left out and the
    // picture, shadows included, is the same to the byte.
    EXPECT_LT(frame(still), drawn);
    EXPECT_EQ(still, first);

    // A caster is moved, not added, so the batches stay the same and the count must return to
    // exactly `drawn`.
    block.SetPosition(block.GetPosition() + Vec3(0.0f, 0.0f, 1.5f));
    EXPECT_EQ(frame(moved), drawn) << "a moved caster draws the map again";
    EXPECT_NE(moved, first);
    // Taking off the same offset restores z exactly (0 + 1.5 - 1.5 = 0), which the byte for byte
    // comparison with the first frame depends on.
    block.SetPosition(block.GetPosition() - Vec3(0.0f, 0.0f, 1.5f));
    EXPECT_EQ(frame(back), drawn);
    EXPECT_EQ(back, first) << "its shadow follows it back";

    sun.SetEulerAngles(Vec3(40.0f, 60.0f, 0.0f));
    EXPECT_EQ(frame(lightTurned), drawn) << "a turned light draws the map again";
    EXPECT_NE(lightTurned, first);
}

TEST_F(OffscreenRenderTest, BrokenShaderLogsAndDrawsTheVisibleFallback) {
    // The shaders are copied to a folder under the build directory, so that one can be broken
    // without touching the source assets. Existing copies are overwritten, which lets the test run
    // repeatedly.
    const std::filesystem::path folder = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output" / "broken-assets";
    std::filesystem::create_directories(folder / "shaders");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "shaders"))
        std::filesystem::copy_file(entry.path(), folder / "shaders" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    // Has to follow the copy, which would otherwise put the working shader back. The temporary
    // stream closes at the end of the statement, so the text is on disk before the platform opens.
    std::ofstream(folder / "shaders" / "lit.frag") << "#version 300 es\nthis is not GLSL\n";
    Paths paths = Paths::Current();
    paths.assets = folder;
    // Replaces the asset folder chosen in SetUp and must happen before the window opens. TearDown
    // still restores the paths saved before the test.
    Paths::SetCurrent(paths);

    // Created before the platform is opened, so that shader errors logged during opening are
    // caught too.
    LogCapture capture;
    OPEN_OR_SKIP();
    // rfind with position 0 tests for a prefix, so the message may go on with the compiler's own
    // text. Other errors may be logged as well; one match is enough.
    bool logged = false;
    for (const std::string& message : capture.Messages(LogLevel::Error))
        logged = logged || message.rfind("SHADER: [lit.frag] failed to compile", 0) == 0;
    EXPECT_TRUE(logged) << "the broken file is named in an error";

    Camera& camera = AddCamera(*world, Vec3(0.0f), 4.0f);
    AddBlock(*world, Mesh::Cube(), std::make_shared<Material>(Color(0.2f, 0.8f, 0.3f, 1.0f)), Vec3(0.0f, 0.5f, 0.0f));
    const Picture picture = RenderToPng("render-fallback.png");
    const Pixel block = picture.At(camera.WorldToScreenPoint(Vec3(0.0f, 1.0f, 0.0f)));
    // The block's material is green, yet the pixel must be magenta: strong red and blue with
    // little green. That shows that the fallback shader drew it and not the material's colour.
    EXPECT_GT(block.r, 200) << block;
    EXPECT_LT(block.g, 60) << block;
    EXPECT_GT(block.b, 200) << block;
}

TEST_F(OffscreenRenderTest, TransitionOverlaysCoverTheWorldInSortingOrder) {
    OPEN_OR_SKIP();
    Camera& camera = AddCamera(*world, Vec3(0.0f), 5.0f);
    // A white background gives the blends below a known colour to start from.
    camera.clearFlags = Camera::ClearFlags::SOLID_COLOR;
    camera.backgroundColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // The fade is set on the group while the image colour stays opaque, so the half-faded result
    // shows that the group's alpha reaches the image.
    const auto addOverlay = [&](const char* name, Color color, int order, float alpha) {
        SceneObject& object = world->CreateObject(name);
        object.AddComponent<Canvas>()->sortingOrder = order;
        object.AddComponent<CanvasGroup>()->alpha = alpha;
        object.AddComponent<Image>()->color = color;
        return &object;
    };
    // Red is created first but has the higher order. Drawn in creation order, opaque blue would
    // cover it and the centre would be pure blue, so the mixed colour proves the sorting.
    SceneObject* red = addOverlay("Red", Color(1, 0, 0, 1), 2, 0.5f);
    SceneObject* blue = addOverlay("Blue", Color(0, 0, 1, 1), 1, 1.0f);
    const Vec3 centre(WIDTH / 2.0f, HEIGHT / 2.0f, 0.0f);

    Pixel both = RenderToPng("render-overlay.png").At(centre);
    EXPECT_NEAR(both.r, 128, 6) << "half-faded red over opaque blue: " << both;
    EXPECT_LT(both.g, 10) << both;
    EXPECT_NEAR(both.b, 128, 6) << both;

    // With blue gone, half of the white shows through: green is 0.5 * 255, about 128, while red
    // stays full because both layers have it.
    blue->GetComponent<Canvas>()->SetEnabled(false);
    Pixel redOnly = RenderToPng("render-overlay.png").At(centre);
    EXPECT_NEAR(redOnly.g, 128, 6) << "half-faded red over the white world: " << redOnly;
    EXPECT_GT(redOnly.r, 245) << redOnly;

    red->GetComponent<CanvasGroup>()->alpha = 0.0f;
    Pixel none = RenderToPng("render-overlay.png").At(centre);
    EXPECT_GT(none.Luminance(), 245) << none;
}

TEST_F(OffscreenRenderTest, ScreenshotFailuresAreReportedNotHidden) {
    OPEN_OR_SKIP();
    // Created after the window is open, so messages from opening are not part of the error count
    // below.
    LogCapture capture;
    const std::filesystem::path folder = std::filesystem::path(BLOCKFALL_BUILD_DIR) / "test-output";
    EXPECT_FALSE(Renderer().SaveScreenshot(folder / "never.png")) << "nothing rendered yet";
    EXPECT_FALSE(std::filesystem::exists(folder / "never.png"));
    AddCamera(*world, Vec3(0.0f), 5.0f);
    world->RunFrame(FRAME);
    std::filesystem::create_directories(folder);
    // Puts a regular file where the next save needs a folder, so the folder cannot be created. The
    // parent is made first, because the earlier failed save need not have created it.
    std::ofstream(folder / "a-file") << "x";
    EXPECT_FALSE(Renderer().SaveScreenshot(folder / "a-file" / "shot.png")) << "a folder that is a file";
    // One error for each of the two refused saves, and none for the frame between them.
    EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 2u);
    // Missing parent folders are created by the save, and the earlier failures do not block a
    // later success.
    EXPECT_TRUE(Renderer().SaveScreenshot(folder / "nested" / "shot.png"));
}

// ---- SDL input (needs the offscreen window for its size) -----------------------------------------

TEST_F(OffscreenRenderTest, SdlEventsBecomeBottomLeftPointerKeysAndQuit) {
    OPEN_OR_SKIP();
    SdlInput input(platform->GetWindow());  // the platform makes none offscreen
    std::vector<InputEvent> events;
    // Motion and button events use different members of the SDL_Event union, so the coordinates
    // must go into the one that matches the type. The event is zeroed first so that unset fields
    // hold no leftovers.
    const auto mouse = [&](Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
            event.motion.which = which;
        } else {
            event.button.x = x;
            event.button.y = y;
            event.button.button = button;
            event.button.which = which;
        }
        input.Handle(event, events);
    };
    mouse(SDL_MOUSEBUTTONDOWN, 10, 0);
    mouse(SDL_MOUSEMOTION, 20, HEIGHT - 1);
    mouse(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_BUTTON_RIGHT);                  // not the pointer
    mouse(SDL_MOUSEBUTTONUP, 30, 30, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);  // a touch's mouse echo
    mouse(SDL_MOUSEBUTTONUP, 25, 100);
    // Five events went in and the two marked ones must leave nothing behind. The ASSERT also
    // protects the indexing below.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::POINTER_DOWN);
    // SDL counts y from the top, and positions name pixel centres: x is 10 + 0.5 and y is 480 - 0
    // - 0.5 = 479.5. The motion at row 479 becomes 0.5 in the same way.
    EXPECT_EQ(events[0].position, Vec2(10.5f, HEIGHT - 0.5f)) << "the top row is at the top of bottom-left pixels";
    EXPECT_EQ(events[1].kind, InputEvent::Kind::POINTER_MOVE);
    EXPECT_EQ(events[1].position, Vec2(20.5f, 0.5f));
    EXPECT_EQ(events[2].kind, InputEvent::Kind::POINTER_UP);

    // The first finger is the pointer; a second finger is ignored.
    events.clear();
    // SDL gives touch positions as fractions of the window from its top left, not as pixels.
    const auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        input.Handle(event, events);
    };
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    // Finger 8 arrives while 7 is down, so neither its press nor its motion may produce an event
    // or move the pointer.
    finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);
    finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f);
    finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::POINTER_DOWN);
    // A fraction of 0.25 from the top becomes 0.75 from the bottom, so the position is (135, 360),
    // with no half pixel added as there is for the mouse.
    EXPECT_EQ(events[0].position, Vec2(WIDTH * 0.5f, HEIGHT * 0.75f));
    EXPECT_EQ(events[1].kind, InputEvent::Kind::POINTER_MOVE);
    EXPECT_EQ(events[2].kind, InputEvent::Kind::POINTER_UP);

    // Keys (repeats dropped, unknown keys ignored) and closing the window.
    events.clear();
    const auto key = [&](Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = code;
        event.key.repeat = repeat;
        input.Handle(event, events);
    };
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, 1);
    key(SDL_KEYDOWN, SDLK_d);
    // A release is passed on even though no press of that key came before it.
    key(SDL_KEYUP, SDLK_F12);
    key(SDL_KEYDOWN, SDLK_CAPSLOCK);
    SDL_Event close{};
    // Closing is a subtype of the window event, so both the type and the inner event code have to
    // be set.
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    input.Handle(close, events);
    // Six events went in; the repeated Escape and the unmapped Caps Lock are dropped, leaving
    // four.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].key, BACK_KEY);
    EXPECT_EQ(events[1].key, Key::D);
    EXPECT_EQ(events[2].kind, InputEvent::Kind::KEY_UP);
    EXPECT_EQ(events[2].key, Key::F12);
    EXPECT_EQ(events[3].kind, InputEvent::Kind::QUIT);
}

TEST_F(OffscreenRenderTest, BackgroundAndFocusChangesReachTheAppLifecycle) {
    OPEN_OR_SKIP();
    AppLifecycle& lifecycle = world->GetExtension<AppLifecycle>();
    SdlInput input(platform->GetWindow(), &lifecycle);
    std::vector<std::string> heard;
    lifecycle.AddListener([&](bool paused) { heard.push_back(paused ? "pause" : "resume"); });
    std::vector<InputEvent> events;
    // The window and button fields share the union but lie at different offsets, so one helper can
    // set both; the input reads the one that matches the type.
    const auto send = [&](Uint32 type, Uint8 windowEvent = 0) {
        SDL_Event event{};
        event.type = type;
        event.window.event = windowEvent;
        event.button.button = SDL_BUTTON_LEFT;
        input.Handle(event, events);
    };
    send(SDL_MOUSEBUTTONDOWN);  // a press in progress when the focus goes
    // Drops the press event itself, so that the single event expected at the end is the release.
    events.clear();
    // Being in the background and lacking focus are separate reasons to pause. The first event
    // pauses, the next two add no second call, and returning to the foreground removes only one
    // reason, so the app stays paused until the focus is back.
    send(SDL_APP_WILLENTERBACKGROUND);
    send(SDL_APP_DIDENTERBACKGROUND);
    send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    send(SDL_APP_DIDENTERFOREGROUND);
    EXPECT_TRUE(lifecycle.IsPaused()) << "still without the focus";
    send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    // Minimising pauses and restoring resumes, which gives the second pair in the list. The
    // pointer was already released, so minimising must not add another release.
    send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
    send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(heard, (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
    ASSERT_EQ(events.size(), 1u) << "losing the focus releases the pointer";
    EXPECT_EQ(events[0].kind, InputEvent::Kind::POINTER_UP);
}

}  // namespace
