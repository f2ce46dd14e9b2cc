/*
 * Draws the world once per frame into its own framebuffer and copies the result to the window. A
 * frame hook runs RenderFrame, which sizes the framebuffer, lays out the UI, lets the cameras draw
 * in turn, then adds the UI and the overlays, resolves multisampling and presents. A camera
 * gathers meshes and particles into instanced batches, refreshes the shadow map, then draws
 * openings and grounds, opaque batches and blended batches, in that order. The GL objects live in
 * Gpu, which Attach creates and Detach destroys; until Attach succeeds a frame does nothing. The
 * last finished frame stays in the framebuffer, where ReadLastFrame and SaveScreenshot fetch it.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GrayscaleEffect.h"
#include "engine/render/Ground.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/UiPass.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

constexpr const char* LOG_TAG = "Render";
// Also sets the texel step handed to the lit shader (1/1024) and, through shadowTexelWorld, the
// world size of the normal offset, so changing it rescales both.
constexpr int SHADOW_MAP_SIZE = 1024;  // texels along each side
// Multiplied by the world size of one shadow texel. When the light's box is 20.48 units wide, a
// texel covers 0.02 units and the offset is 0.03.
constexpr float SHADOW_NORMAL_OFFSET_TEXELS = 1.5f;
constexpr int MESH_PURGE_INTERVAL = 300;   // frames between sweeps of freed meshes' GPU copies
constexpr float DEFAULT_PIT_DEPTH = 4.0f;  // world units, when the world has no opening
constexpr float RIM_DEPTH_OFFSET = -2.0f;  // polygon offset pulling the rim over the ground
constexpr float UI_MODEL_DEPTH_RANGE = 4.0f;  // screen sizes of depth a model under a canvas may span

// Attribute locations shared by every shader in assets/shaders.
constexpr GLuint ATTRIBUTE_POSITION = 0, ATTRIBUTE_NORMAL = 1, ATTRIBUTE_COLOR = 2, ATTRIBUTE_UV = 3,
                 ATTRIBUTE_MODEL = 4, ATTRIBUTE_INSTANCE_COLOR = 8;
// Must match the order in which Upload packs a vertex and the offsets it gives the attributes.
// Twelve floats make a stride of 48 bytes.
constexpr int FLOATS_PER_VERTEX = 12;  // position 3, normal 3, colour 4, uv 2

// One drawn copy of a mesh, laid out as the instance buffer holds it. The matrix takes bytes 0 to
// 63, read as four column attributes at locations 4 to 7, and the colour takes bytes 64 to 79 at
// location 8.
struct Instance {
    Mat4 model;
    Color color;
};
static_assert(sizeof(Instance) == 80, "instances are uploaded as packed floats");

// The GPU side of one mesh, with the facts that tell whether the copy is still current. It has no
// destructor that frees GL names, so ReleaseMesh has to run before an entry is erased.
struct GpuMesh {
    // Weak, so the cache does not keep a mesh alive. Once it expires, PurgeFreed may delete the GL
    // objects.
    std::weak_ptr<const Mesh> source;
    uint32_t version = 0;
    size_t vertexCount = 0;
    // Size of the mesh's own index list, 0 for a mesh without one. It differs from indexCount,
    // which then counts the generated indices.
    size_t sourceIndexCount = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool drawable = false;
};

// What instances must share to go out in one draw call. Transparency is part of the key because
// one mesh and material can be opaque under one tint and see-through under another, and the two
// are drawn in different passes.
struct BatchKey {
    const Mesh* mesh;
    const Material* material;
    bool transparent;
    bool operator==(const BatchKey&) const = default;
};

// Multiplying the material's hash before the xor keeps the two pointer hashes from simply
// cancelling when they are alike. Equal keys give equal hashes, as the map requires; a collision
// costs time but not correctness, since BatchKey compares all three fields.
struct BatchKeyHash {
    size_t operator()(const BatchKey& key) const {
        const size_t a = std::hash<const void*>()(key.mesh);
        const size_t b = std::hash<const void*>()(key.material);
        return a ^ (b * 0x9E3779B97F4A7C15ull) ^ (key.transparent ? 0x51ED27u : 0u);
    }
};

// Holds the mesh by shared pointer but the material by raw pointer, so the material must outlive
// the camera's pass. ClearBatches lets go of the mesh afterwards.
struct Batch {
    std::shared_ptr<const Mesh> mesh;
    const Material* material = nullptr;
    bool transparent = false;
    std::vector<Instance> instances;
    float sortDepth = 0.0f;  // the farthest instance, for blending back to front
};

// A ring mesh and the measures it was built for. The initial -1 matches no real radius or width,
// so the first request builds the mesh.
struct RimMesh {
    float radius = -1.0f;
    float width = -1.0f;
    std::shared_ptr<Mesh> mesh;
};

Mat4 Translation(Vec3 position) { return glm::translate(Mat4(1.0f), position); }

// The pit below an opening: the inside of a tube of radius 1 from y = 0 down to y = -1 and its
// floor; uv.y runs 0 at the edge to 1 at the bottom, which the unlit shader turns into a gradient.
std::shared_ptr<Mesh> MakePitMesh() {
    // Each segment adds a top and a bottom vertex, so the wall has 96 vertices, with even indices
    // at the edge and odd ones at the bottom. The floor's centre becomes vertex 96, and the index
    // list ends up with 48 * 6 + 48 * 3 = 432 entries.
    constexpr int SEGMENTS = 48;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "OpeningPit";
    for (int i = 0; i < SEGMENTS; ++i) {
        const float angle = 6.28318530718f * static_cast<float>(i) / SEGMENTS;
        const Vec3 direction(std::cos(angle), 0.0f, std::sin(angle));
        mesh->positions.push_back(direction);
        mesh->uvs.push_back({0.0f, 0.0f});
        mesh->positions.push_back(direction + Vec3(0, -1, 0));
        mesh->uvs.push_back({0.0f, 1.0f});
    }
    for (int i = 0; i < SEGMENTS; ++i) {
        // The modulo closes the tube. For the last segment, i = 47, a and b are 94 and 95 while c
        // and d wrap to 0 and 1.
        uint32_t a = 2 * i, b = 2 * i + 1, c = 2 * ((i + 1) % SEGMENTS), d = c + 1;
        // Faces towards the axis: the wall is seen from inside.
        const Vec3 inward = -(mesh->positions[a] + mesh->positions[c]);
        for (auto [p, q, r] : {std::array<uint32_t, 3>{a, c, d}, std::array<uint32_t, 3>{a, d, b}}) {
            const Vec3 facing =
                glm::cross(mesh->positions[q] - mesh->positions[p], mesh->positions[r] - mesh->positions[p]);
            // The cross product shows which side the triangle faces. If that is away from the
            // axis, swapping two corners reverses the winding, so back-face culling keeps the
            // inside of the wall visible.
            if (glm::dot(facing, inward) < 0.0f) std::swap(q, r);
            mesh->indices.insert(mesh->indices.end(), {p, q, r});
        }
    }
    // Taken before the push, so it is the index the centre vertex is about to get.
    const uint32_t centre = static_cast<uint32_t>(mesh->positions.size());
    mesh->positions.push_back({0, -1, 0});
    mesh->uvs.push_back({0.0f, 1.0f});
    for (int i = 0; i < SEGMENTS; ++i) {
        const uint32_t p = 2 * i + 1, q = 2 * ((i + 1) % SEGMENTS) + 1;
        const Vec3 facing =
            glm::cross(mesh->positions[p] - mesh->positions[centre], mesh->positions[q] - mesh->positions[centre]);
        // Same idea as for the wall: the corner order that makes the cross product point up is the
        // one kept, so the floor is seen from above.
        if (facing.y > 0.0f)
            mesh->indices.insert(mesh->indices.end(), {centre, p, q});
        else
            mesh->indices.insert(mesh->indices.end(), {centre, q, p});
    }
    // Gives every vertex the same upward normal, the wall's included, so the normals carry no
    // information about the pit's shape.
    mesh->normals.assign(mesh->positions.size(), Vec3(0, 1, 0));
    return mesh;
}

// Two triangles covering clip space; uv.y is 0 at the bottom of the screen and 1 at the top.
std::shared_ptr<Mesh> MakeScreenQuad() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "ScreenQuad";
    mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->normals.assign(4, Vec3(0, 0, 1));
    mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Clip space is not mirrored, so the quad winds the other way from world meshes (see Mesh.h).
    mesh->indices = {0, 2, 1, 0, 3, 2};
    return mesh;
}

// A triangle covering the viewport, made from gl_VertexID, sampling what was drawn there.
constexpr const char* GRAYSCALE_VERTEX_SOURCE = R"(#version 300 es
out vec2 v_uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Reads the copied frame at the pixel's place within the viewport and mixes it towards its
// luminance by u_amount: 0 leaves the colour, 1 gives full grey. The three weights add up to 1, so
// white stays white and greys keep their brightness.
constexpr const char* GRAYSCALE_FRAGMENT_SOURCE = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_frame;
uniform vec4 u_region;  // the viewport's offset and size in texture coordinates
uniform float u_amount;
out vec4 fragColor;
void main() {
    vec3 color = texture(u_frame, u_region.xy + v_uv * u_region.zw).rgb;
    float luminance = dot(color, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(mix(color, vec3(luminance), u_amount), 1.0);
}
)";

// glUniform calls act on the program in use, so the caller must have called Use on this same
// program first. The matrix goes over untransposed because glm stores columns one after another,
// as GL expects. SetColor and SetVec3 have the same precondition.
void SetMatrix(ShaderProgram& program, const char* name, const Mat4& value) {
    glUniformMatrix4fv(program.Uniform(name), 1, GL_FALSE, &value[0][0]);
}

void SetColor(ShaderProgram& program, const char* name, Color value) {
    glUniform4f(program.Uniform(name), value.r, value.g, value.b, value.a);
}

void SetVec3(ShaderProgram& program, const char* name, Vec3 value) {
    glUniform3f(program.Uniform(name), value.x, value.y, value.z);
}

}  // namespace

// Owns the GL objects of one context and the scratch data of the camera being drawn. Its
// destructor deletes GL names, so the context they came from must be current when it is destroyed;
// Attach and Detach see to that.
struct RenderSystem::Gpu {
    ShaderProgram lit, unlit, shadow, grayscale, opening;
    UiPass ui;
    GLuint instanceBuffer = 0;
    // Keyed by address, which a new mesh may reuse after an old one is freed. Upload therefore
    // also compares the weak pointer in the entry before trusting a hit.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const GroundOpening*, RimMesh> rims;
    // Separate from rims because one opening can need both rings at once, with different widths.
    // In a shared cache the two would replace each other on every frame.
    std::unordered_map<const GroundOpening*, RimMesh> hiddenRims;
    int maxSamples = 1;

    // Size and sample count of the current framebuffer, all 0 when there is none.
    // EnsureFramebuffer compares them with the request to decide whether to rebuild.
    int width = 0, height = 0, samples = 0;
    GLuint renderFbo = 0, renderColor = 0, renderDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0;  // equal to the render ones without multisampling
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint effectFbo = 0, effectTexture = 0;  // a copy of the frame that image effects read
    int effectWidth = 0, effectHeight = 0;
    // Set at the end of RenderFrame and cleared whenever the framebuffers are released, so after a
    // resize there is nothing to read back until a new frame is complete.
    bool hasFrame = false;

    std::shared_ptr<Mesh> screenQuad = MakeScreenQuad();
    std::shared_ptr<Mesh> disc = Mesh::Disc(1.0f, 48);
    std::shared_ptr<Mesh> pit = MakePitMesh();
    std::shared_ptr<Mesh> plane = Mesh::Plane(1.0f);
    std::shared_ptr<Mesh> cube = Mesh::Cube(1.0f);
    Material defaultMaterial{Color(1.0f), "Default"};
    Material defaultGroundMaterial{Color(0.95f, 0.94f, 0.91f, 1.0f), "DefaultGround"};
    Material defaultParticleMaterial{Color(1.0f), "DefaultParticle"};

    std::vector<Batch> batches;  // kept between frames for their capacity
    // Number of leading entries in batches that are in use. Entries past it are leftovers whose
    // instance vectors keep their capacity for BatchFor to reuse.
    size_t batchCount = 0;
    std::unordered_map<BatchKey, size_t, BatchKeyHash> batchIndex;
    // Instances of the opening discs, gathered for a single draw and kept between frames for their
    // capacity.
    std::vector<Instance> scratch;
    float shadowTexelWorld = 0.0f;  // world units one shadow-map texel covers this frame
    Vec4 viewRay{0.0f, 0.0f, 1.0f, 0.0f};  // this camera's forward (w 0, orthographic) or position (w 1)
    Vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  // this camera's viewport in pixels: x, y, width, height
    // What the shadow map holds: the light's matrix and every caster drawn into it (mesh, its
    // version and each instance's placement). A frame whose casters are all where they were, under
    // the same light, finds the same depths in the map and does not draw them again.
    struct ShadowCaster {
        std::shared_ptr<const Mesh> mesh;  // kept alive, so the address is never another mesh's
        uint32_t version = 0;
        size_t first = 0, count = 0;  // the range of its instances in shadowModels
    };
    bool shadowMapValid = false;
    Mat4 shadowViewProjection{0.0f};
    std::vector<ShadowCaster> shadowCasters;
    std::vector<Mat4> shadowModels;
    size_t shadowCasterCount = 0;
    int drawCalls = 0;
    int frameCounter = 0;

    ~Gpu() { Release(); }

    // Zeroes the names it deletes, so a second call finds nothing left to delete. The shadow map
    // is marked invalid because its texture is gone, and clearing the casters drops the meshes
    // they kept alive.
    void Release() {
        lit.Release();
        unlit.Release();
        shadow.Release();
        opening.Release();
        grayscale.Release();
        ui.Release();
        for (auto& [mesh, gpuMesh] : meshes) ReleaseMesh(gpuMesh);
        meshes.clear();
        if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
        instanceBuffer = 0;
        ReleaseFramebuffers();
        if (shadowTexture) glDeleteTextures(1, &shadowTexture);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        shadowTexture = shadowFbo = 0;
        shadowMapValid = false;
        shadowCasters.clear();
        ReleaseEffectTarget();
    }

    // True when the shadow map already holds exactly these casters under this light; otherwise
    // remembers them as what it is about to hold. Kept vectors: a still frame allocates nothing.
    bool ShadowMapHolds(const Mat4& lightViewProjection) {
        // Once this turns false it stays false, and from that point the loop overwrites the record
        // instead of comparing. A caller that gets false must redraw the map, because the record
        // already describes the new content as valid.
        bool same = shadowMapValid && lightViewProjection == shadowViewProjection;
        size_t caster = 0, model = 0;
        for (size_t i = 0; i < batchCount; ++i) {
            const Batch& batch = batches[i];
            // These conditions must match the ones RenderShadowMap uses to choose casters. If they
            // differed, a change in a drawn caster could go unnoticed and leave a stale shadow.
            if (batch.transparent || !batch.material->lit || batch.instances.empty()) continue;
            if (caster == shadowCasters.size()) shadowCasters.emplace_back();
            ShadowCaster& entry = shadowCasters[caster++];
            // The caster count was already advanced, so caster > shadowCasterCount means this
            // entry lies beyond what the last frame recorded and is only a leftover. Comparing the
            // first index catches an earlier batch that grew or shrank.
            if (same && (entry.mesh != batch.mesh || entry.version != batch.mesh->version || entry.first != model ||
                         entry.count != batch.instances.size() || caster > shadowCasterCount))
                same = false;
            if (!same) {
                entry.mesh = batch.mesh;
                entry.version = batch.mesh->version;
                entry.first = model;
                entry.count = batch.instances.size();
            }
            // The vector grows but does not shrink. The entries' ranges, not its size, say which
            // matrices count.
            if (shadowModels.size() < model + batch.instances.size()) shadowModels.resize(model + batch.instances.size());
            for (const Instance& instance : batch.instances) {
                Mat4& kept = shadowModels[model++];
                // While nothing differs, equal matrices are skipped without a write. The first
                // moved instance turns the rest of the walk into plain copying.
                if (same && kept == instance.model) continue;
                same = false;
                kept = instance.model;
            }
        }
        // Catches casters that vanished from the end of the list: three matching casters out of a
        // recorded four are still a change.
        if (caster != shadowCasterCount) same = false;
        // Lets go of meshes in unused entries, which would otherwise stay alive, and with them
        // their GPU copies, for as long as the slot was not reused.
        for (size_t i = caster; i < shadowCasters.size(); ++i) shadowCasters[i].mesh.reset();
        shadowCasterCount = caster;
        shadowViewProjection = lightViewProjection;
        shadowMapValid = true;
        return same;
    }

    // Zeroed sizes and names make ApplyGrayscale build a new target the next time it runs.
    void ReleaseEffectTarget() {
        if (effectTexture) glDeleteTextures(1, &effectTexture);
        if (effectFbo) glDeleteFramebuffers(1, &effectFbo);
        effectTexture = effectFbo = 0;
        effectWidth = effectHeight = 0;
    }

    // Turns the camera's viewport (pixels) grey: a copy of it is drawn back through the grey shader.
    void ApplyGrayscale(int x, int y, int w, int h, float amount) {
        // The copy has the size of the whole frame rather than the viewport, so cameras with
        // different rectangles share it and it is rebuilt only when the frame's size changes.
        if (!effectFbo || effectWidth != width || effectHeight != height) {
            ReleaseEffectTarget();
            glGenTextures(1, &effectTexture);
            glBindTexture(GL_TEXTURE_2D, effectTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glGenFramebuffers(1, &effectFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, effectFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, effectTexture, 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::Warning("The image effect framebuffer is incomplete; grayscale is off", LOG_TAG);
                ReleaseEffectTarget();
                return;
            }
            effectWidth = width;
            effectHeight = height;
        }
        // The program is built on first use, so a world without the effect does not compile it. If
        // it cannot be built, the camera's picture stays in colour.
        if (!grayscale.GetId() && !grayscale.LoadFromSource("grayscale", GRAYSCALE_VERTEX_SOURCE,
                                                            GRAYSCALE_FRAGMENT_SOURCE))
            return;
        // The blit also resolves a multisampled frame.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, renderFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, effectFbo);
        // A texture being drawn to cannot also be sampled, hence the copy. Source and destination
        // rectangles are the same, which OpenGL ES demands when the source is multisampled.
        glBlitFramebuffer(x, y, x + w, y + h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, renderFbo);
        glViewport(x, y, w, h);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        grayscale.Use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, effectTexture);
        glUniform1i(grayscale.Uniform("u_frame"), 0);
        // Expresses the viewport in 0..1 texture coordinates. For the right half of an 800 pixel
        // wide frame, x = 400 and w = 400 give an offset of 0.5 and a size of 0.5.
        glUniform4f(grayscale.Uniform("u_region"), static_cast<float>(x) / width, static_cast<float>(y) / height,
                    static_cast<float>(w) / width, static_cast<float>(h) / height);
        glUniform1f(grayscale.Uniform("u_amount"), std::clamp(amount, 0.0f, 1.0f));
        glBindVertexArray(0);
        // Needs no vertex buffer. Vertex numbers 0, 1 and 2 give corners (0,0), (2,0) and (0,2),
        // which land at (-1,-1), (3,-1) and (-1,3) in clip space; that one triangle covers the
        // viewport and the excess is clipped off.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls;
        // Depth writes and culling go back on for the passes that follow. Depth test, scissor and
        // blending stay off, and RenderCamera sets up those it needs.
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glViewport(0, 0, width, height);
    }

    static void ReleaseMesh(GpuMesh& mesh) {
        if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
        if (mesh.vbo) glDeleteBuffers(1, &mesh.vbo);
        if (mesh.ibo) glDeleteBuffers(1, &mesh.ibo);
        mesh.vao = mesh.vbo = mesh.ibo = 0;
    }

    void ReleaseFramebuffers() {
        // Without multisampling the resolve names are the render names, so the comparison keeps
        // the same object from being deleted twice.
        if (resolveFbo && resolveFbo != renderFbo) glDeleteFramebuffers(1, &resolveFbo);
        if (resolveColor && resolveColor != renderColor) glDeleteRenderbuffers(1, &resolveColor);
        if (renderFbo) glDeleteFramebuffers(1, &renderFbo);
        if (renderColor) glDeleteRenderbuffers(1, &renderColor);
        if (renderDepth) glDeleteRenderbuffers(1, &renderDepth);
        renderFbo = renderColor = renderDepth = resolveFbo = resolveColor = 0;
        width = height = samples = 0;
        hasFrame = false;
    }

    // Needs a current context. On failure it returns early with some objects already made, and the
    // destructor of the discarded Gpu deletes those.
    bool Setup(const std::filesystem::path& shaderFolder) {
        if (!lit.Load(shaderFolder, "lit") || !unlit.Load(shaderFolder, "unlit") ||
            !shadow.Load(shaderFolder, "shadow") || !opening.Load(shaderFolder, "opening") || !ui.Setup())
            return false;
        // Created before any mesh is uploaded, because Upload records this buffer's name in each
        // vertex array.
        glGenBuffers(1, &instanceBuffer);
        GLint maxSamplesValue = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamplesValue);
        maxSamples = std::max(1, static_cast<int>(maxSamplesValue));

        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a sample answers whether the given depth is at or before the stored
        // one instead of returning the depth. Linear filtering can then blend the answers of
        // neighbouring texels, which softens shadow edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // The framebuffer has depth only. Some GL versions call it incomplete while a colour
        // buffer is still selected for drawing or reading.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("The shadow map framebuffer is incomplete; shadows are off", LOG_TAG);
            glDeleteFramebuffers(1, &shadowFbo);
            // A zero name is the sign RenderCamera checks before it draws shadows. Setup still
            // succeeds, so a missing shadow map costs the shadows and not the whole renderer.
            shadowFbo = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }

    // Releases the old framebuffers first, so a failure leaves none at all, with the sizes at 0.
    // The sizes are stored only once the new ones are complete.
    bool MakeFramebuffer(int w, int h, int sampleCount) {
        ReleaseFramebuffers();
        glGenFramebuffers(1, &renderFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, renderFbo);
        glGenRenderbuffers(1, &renderColor);
        glBindRenderbuffer(GL_RENDERBUFFER, renderColor);
        if (sampleCount > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_RGBA8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderColor);
        glGenRenderbuffers(1, &renderDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, renderDepth);
        if (sampleCount > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_DEPTH24_STENCIL8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderDepth);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Multisampled pixels can't be read back directly, so a second, single-sampled colour
        // buffer receives the resolved frame. It needs no depth, since only colour is copied into
        // it.
        if (complete && sampleCount > 1) {
            glGenFramebuffers(1, &resolveFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
            glGenRenderbuffers(1, &resolveColor);
            glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
            complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        } else {
            // A single-sampled frame is its own resolve target, so later code can read resolveFbo
            // in both cases.
            resolveFbo = renderFbo;
            resolveColor = renderColor;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            ReleaseFramebuffers();
            return false;
        }
        width = w;
        height = h;
        samples = sampleCount;
        return true;
    }

    bool EnsureFramebuffer(int w, int h, int requestedSamples) {
        // The clamped count is what gets compared and stored. Asking for 8 samples where the
        // driver allows 4 compares 4 with 4 and keeps the framebuffer.
        const int sampleCount = std::clamp(requestedSamples, 1, maxSamples);
        if (renderFbo && w == width && h == height && sampleCount == samples) return true;
        if (MakeFramebuffer(w, h, sampleCount)) return true;
        if (sampleCount > 1 && MakeFramebuffer(w, h, 1)) {
            Log::Warning("Multisampled framebuffer refused; drawing without multisampling", LOG_TAG);
            return true;
        }
        Log::Error("The world's framebuffer could not be made (" + std::to_string(w) + "x" + std::to_string(h) + ")",
                   LOG_TAG);
        return false;
    }

    // The mesh's GPU copy, uploaded again when the mesh changed; null when it can't be drawn.
    GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh) {
        GpuMesh& entry = meshes[mesh.get()];
        // The version alone is not relied on: a different mesh at the same address, or a changed
        // number of vertices or indices, also forces a new upload. An edit that keeps both counts
        // must raise the version to be seen.
        const bool same = entry.vao && entry.source.lock() == mesh && entry.version == mesh->version &&
                          entry.vertexCount == mesh->positions.size() && entry.sourceIndexCount == mesh->indices.size();
        if (same) return entry.drawable ? &entry : nullptr;
        entry.source = mesh;
        entry.version = mesh->version;
        entry.vertexCount = mesh->positions.size();
        entry.sourceIndexCount = mesh->indices.size();
        // Stays false until the upload is finished, so a mesh that turns out to be empty or badly
        // indexed is not drawn from its old buffers.
        entry.drawable = false;
        const size_t count = mesh->positions.size();
        // An index equal to the vertex count is already out of range: with 4 vertices, 0 to 3 are
        // allowed. Drawing with a larger one would make the GPU read past the buffer.
        const bool badIndex =
            std::any_of(mesh->indices.begin(), mesh->indices.end(), [count](uint32_t index) { return index >= count; });
        if (count == 0 || badIndex) {
            if (badIndex) Log::Error("MESH: [" + mesh->name + "] has an index past its vertices; not drawn", LOG_TAG);
            return nullptr;
        }
        std::vector<float> vertices;
        vertices.reserve(count * FLOATS_PER_VERTEX);
        for (size_t i = 0; i < count; ++i) {
            const Vec3 p = mesh->positions[i];
            // Normals, colours and uvs may be missing or shorter than the positions. The gaps are
            // filled with an upward normal, white, and (0, 0), so the packed layout is the same
            // for all meshes.
            const Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0);
            const Color c = i < mesh->colors.size() ? mesh->colors[i] : Color(1.0f);
            const Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2(0.0f);
            vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
        }
        // A changed mesh keeps its GL names and only gets new contents.
        if (!entry.vao) {
            glGenVertexArrays(1, &entry.vao);
            glGenBuffers(1, &entry.vbo);
            glGenBuffers(1, &entry.ibo);
        }
        glBindVertexArray(entry.vao);
        glBindBuffer(GL_ARRAY_BUFFER, entry.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = FLOATS_PER_VERTEX * sizeof(float);
        // Turns a count of floats into the byte offset GL takes in a pointer argument: the uv,
        // after 10 floats, starts at byte 40.
        const auto offset = [](size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
        glEnableVertexAttribArray(ATTRIBUTE_POSITION);
        glVertexAttribPointer(ATTRIBUTE_POSITION, 3, GL_FLOAT, GL_FALSE, stride, offset(0));
        glEnableVertexAttribArray(ATTRIBUTE_NORMAL);
        glVertexAttribPointer(ATTRIBUTE_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, offset(3));
        glEnableVertexAttribArray(ATTRIBUTE_COLOR);
        glVertexAttribPointer(ATTRIBUTE_COLOR, 4, GL_FLOAT, GL_FALSE, stride, offset(6));
        glEnableVertexAttribArray(ATTRIBUTE_UV);
        glVertexAttribPointer(ATTRIBUTE_UV, 2, GL_FLOAT, GL_FALSE, stride, offset(10));
        // Per-instance attributes come from the one streaming instance buffer.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // GL has no matrix attribute, so the model matrix takes four locations with one column
        // each, 16 bytes apart. The divisor of 1 moves on once per instance instead of once per
        // vertex.
        for (GLuint column = 0; column < 4; ++column) {
            glEnableVertexAttribArray(ATTRIBUTE_MODEL + column);
            glVertexAttribPointer(ATTRIBUTE_MODEL + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<const void*>(column * sizeof(Vec4)));
            glVertexAttribDivisor(ATTRIBUTE_MODEL + column, 1);
        }
        glEnableVertexAttribArray(ATTRIBUTE_INSTANCE_COLOR);
        glVertexAttribPointer(ATTRIBUTE_INSTANCE_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(offsetof(Instance, color)));
        glVertexAttribDivisor(ATTRIBUTE_INSTANCE_COLOR, 1);
        std::vector<uint32_t> indices = mesh->indices;
        // A mesh without indices is taken as a plain list of triangles. Six vertices become 0 to
        // 5, two triangles, and Draw needs just one kind of call.
        if (indices.empty())
            for (uint32_t i = 0; i < count; ++i) indices.push_back(i);
        // Bound while the vertex array is bound, because the vertex array stores this binding.
        // Unbinding the vertex array comes last for the same reason.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        entry.indexCount = static_cast<GLsizei>(indices.size());
        entry.drawable = true;
        return &entry;
    }

    // Needs the context current. It compares keys by address and does not follow them, so an
    // opening that is already destroyed does no harm here.
    void PurgeFreed(const std::vector<GroundOpening*>& liveOpenings) {
        // Rims first: their meshes are in the GPU cache and expire with them.
        for (auto* cache : {&rims, &hiddenRims})
            std::erase_if(*cache, [&](const auto& entry) {
                return std::find(liveOpenings.begin(), liveOpenings.end(), entry.first) == liveOpenings.end();
            });
        for (auto it = meshes.begin(); it != meshes.end();) {
            // Meshes this struct owns, such as the disc and the cube, do not expire while it
            // lives, so their copies stay.
            if (it->second.source.expired()) {
                ReleaseMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Uploads the mesh if needed and draws all instances in one call. An empty list or a mesh that
    // can't be drawn makes no draw call and is not counted. The program, its uniforms and the
    // render state must be set beforehand.
    void Draw(const std::shared_ptr<const Mesh>& mesh, const Instance* instances, size_t count) {
        if (count == 0) return;
        GpuMesh* gpuMesh = Upload(mesh);
        if (!gpuMesh) return;
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Replaces the buffer's whole storage on each draw, so the driver can hand out fresh
        // memory instead of waiting for an earlier draw that still reads the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Instance)), instances, GL_STREAM_DRAW);
        glBindVertexArray(gpuMesh->vao);
        glDrawElementsInstanced(GL_TRIANGLES, gpuMesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(count));
        glBindVertexArray(0);
        ++drawCalls;
    }

    void Draw(const std::shared_ptr<const Mesh>& mesh, const Instance& instance) { Draw(mesh, &instance, 1); }

    // Returns the batch for this combination, starting one if there is none yet. The reference
    // lasts only until the next call, since adding a batch may move the vector.
    Batch& BatchFor(const std::shared_ptr<const Mesh>& mesh, const Material* material, bool transparent) {
        const BatchKey key{mesh.get(), material, transparent};
        auto found = batchIndex.find(key);
        if (found != batchIndex.end()) return batches[found->second];
        if (batchCount == batches.size()) batches.emplace_back();
        Batch& batch = batches[batchCount];
        batch.mesh = mesh;
        batch.material = material;
        batch.transparent = transparent;
        // A reused entry still holds an earlier pass's instances; clearing them keeps the
        // allocated memory.
        batch.instances.clear();
        batch.sortDepth = 0.0f;
        batchIndex.emplace(key, batchCount++);
        return batch;
    }

    // Drops the meshes so the kept entries don't hold them alive between frames. The index must go
    // too, as it is keyed by addresses that may be reused.
    void ClearBatches() {
        for (size_t i = 0; i < batchCount; ++i) batches[i].mesh.reset();
        batchCount = 0;
        batchIndex.clear();
    }

    void RenderCamera(RenderWorld& render, Camera& camera, int frameWidth, int frameHeight);
    void CollectBatches(RenderWorld& render, const Camera& camera);
    Mat4 RenderShadowMap(Vec3 lightDirection, float groundHeight);
    void DrawOpenings(const std::vector<GroundOpening*>& openings, const std::vector<Ground*>& grounds,
                      float groundHeight, const RenderSettings& settings);
    void SetLitFrame(const Camera& camera, const RenderSettings& settings, Vec3 lightDirection, Color lightColor,
                     float groundHeight, float pitDepth, bool shadows, const Mat4& shadowMatrix, float normalOffset);
    void DrawBatch(const Batch& batch);
    void DrawUi(const UiDrawList& list, const RenderSettings& settings);
    const UiSystem* uiModels = nullptr;  // this frame's UI, whose models the cameras leave out
    std::shared_ptr<const Mesh> RimFor(const GroundOpening& opening, float radius);
    std::shared_ptr<const Mesh> RingFor(std::unordered_map<const GroundOpening*, RimMesh>& cache,
                                        const GroundOpening& opening, float radius, float width);
    void DrawHiddenRims(const std::vector<GroundOpening*>& openings, float groundHeight);
};

// ---- the render system ---------------------------------------------------------------------------

RenderSystem::RenderSystem(World& owner) : world(owner), renderWorld(owner.GetExtension<RenderWorld>()) {
    // The hook captures this, so it has to be removed before the object goes away; the destructor
    // does that before anything else.
    hookId = world.AddHook(FrameHook::RENDER, [this] { RenderFrame(); });
}

RenderSystem::~RenderSystem() {
    world.RemoveHook(hookId);
    Detach();
}

bool RenderSystem::Attach(Window& target) {
    // Frees the previous window's objects while that window's context can still be made current,
    // then switches to the new one.
    Detach();
    target.MakeCurrent();
    auto fresh = std::make_unique<Gpu>();
    const std::filesystem::path shaders = Paths::Current().assets / "shaders";
    if (!fresh->Setup(shaders)) {
        Log::Error("The render system could not start in this GL context", LOG_TAG);
        // Here gpu and window are both still null, so the system is simply detached and
        // RenderFrame returns at once. The half-built Gpu is destroyed with the target's context
        // current.
        return false;
    }
    gpu = std::move(fresh);
    window = &target;
    window->SetContextUser(this);
    return true;
}

void RenderSystem::Detach() {
    if (!window) return;
    window->MakeCurrent();
    // Overlays and Gpu both free GL objects, so both steps follow MakeCurrent. The overlays stay
    // registered and are drawn again after a later Attach.
    for (RenderOverlay* overlay : overlays) overlay->ReleaseGraphics();
    gpu.reset();
    // Clears the registration only if it is still this system's own, so another user that has
    // since taken over is left in place.
    if (window->GetContextUser() == this) window->SetContextUser(nullptr);
    window = nullptr;
}

void RenderSystem::AddOverlay(RenderOverlay* overlay) {
    // Null and repeated pointers are ignored. The list does not own the overlays, and they draw in
    // the order they were added, later ones on top.
    if (overlay && std::find(overlays.begin(), overlays.end(), overlay) == overlays.end()) overlays.push_back(overlay);
}

void RenderSystem::RemoveOverlay(RenderOverlay* overlay) {
    const auto found = std::find(overlays.begin(), overlays.end(), overlay);
    if (found == overlays.end()) return;
    // While attached, the overlay frees its GL objects in the right context before it is
    // forgotten. Without a window, Detach has already had it do so or none was attached.
    if (window) {
        window->MakeCurrent();
        overlay->ReleaseGraphics();
    }
    overlays.erase(found);
}

// Expects the window's context to be current, as it does not switch to it itself. Every frame
// resets the GL state it depends on, because overlays and the UI may have changed it.
void RenderSystem::RenderFrame() {
    if (!window || !gpu || !enabled) return;
    Gpu& g = *gpu;
    g.drawCalls = 0;
    const Vec2 drawable = window->GetDrawableSize();
    Screen& screen = world.GetExtension<Screen>();
    // Comes before the width and height are read, since they describe the play area fitted to the
    // window's current size.
    screen.FitWindow(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
    // The frame is the play area alone; the window shows it centred between black bars.
    const int w = screen.GetWidth();
    const int h = screen.GetHeight();
    if (!g.EnsureFramebuffer(w, h, requestedSamples)) return;

    glBindFramebuffer(GL_FRAMEBUFFER, g.renderFbo);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    // glClear obeys the colour, depth and stencil masks. A mask left off by an earlier pass would
    // silently keep the old contents.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view matrix mirrors Z (see Camera), so faces wound counter-clockwise in the world arrive
    // clockwise on screen.
    glFrontFace(GL_CW);
    // Lets a surface at exactly the stored depth through, so of two at the same depth the later
    // one shows. DrawHiddenRims changes this for a moment and puts it back.
    glDepthFunc(GL_LEQUAL);
    // Alpha keeps the destination's (opaque) so screenshots stay opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    // The UI is laid out first: the cameras leave out the models it draws itself.
    UiSystem* uiSystem = world.FindExtension<UiSystem>();
    const UiDrawList* uiList = uiSystem ? &uiSystem->BuildDrawList() : nullptr;
    // Null when the UI draws no models, which spares CollectBatches a lookup for every renderer.
    g.uiModels = uiSystem && !uiSystem->Models().empty() ? uiSystem : nullptr;
    for (Camera* camera : renderWorld.Cameras()) {
        g.RenderCamera(renderWorld, *camera, w, h);
        // Runs right after its camera, so it greys what is in that viewport by then. Later
        // cameras, the UI and the overlays keep their colours.
        const GrayscaleEffect* effect = camera->GetComponent<GrayscaleEffect>();
        if (effect && effect->IsEnabled() && effect->amount > 0.0f) {
            // Must round and clamp exactly as RenderCamera does, or the grey area would miss the
            // camera's picture by a pixel.
            const int x = std::clamp(static_cast<int>(std::lround(camera->rect.x * w)), 0, w - 1);
            const int y = std::clamp(static_cast<int>(std::lround(camera->rect.y * h)), 0, h - 1);
            g.ApplyGrayscale(x, y, std::clamp(static_cast<int>(std::lround(camera->rect.z * w)), 1, w - x),
                             std::clamp(static_cast<int>(std::lround(camera->rect.w * h)), 1, h - y), effect->amount);
        }
    }
    if (uiList) g.DrawUi(*uiList, renderWorld.Settings());
    if (!overlays.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.renderFbo);
        glViewport(0, 0, w, h);
        const std::vector<RenderOverlay*> drawing = overlays;  // an overlay may remove itself
        for (RenderOverlay* overlay : drawing) overlay->DrawOverlay(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, g.renderFbo);
        // Blits are cut by the scissor test too, so one left on would crop both the resolve and
        // the copy to the window.
        glDisable(GL_SCISSOR_TEST);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    }

    if (g.samples > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.renderFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.resolveFbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // An offscreen window gets no copy and no swap; its frame stays in the resolve framebuffer for
    // ReadLastFrame.
    if (!window->IsOffscreen()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const int x = screen.GetOffsetX();
        // When the frame is narrower than the window, the window is cleared first so the bars are
        // black and not leftovers of an earlier picture. A 900 pixel frame at offset 350 in a 1600
        // pixel window fills columns 350 to 1249.
        if (x > 0 || w < static_cast<int>(drawable.x)) {
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, static_cast<int>(drawable.x), static_cast<int>(drawable.y));
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBlitFramebuffer(0, 0, w, h, x, 0, x + w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        window->SwapBuffers();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.hasFrame = true;
    drawCalls = g.drawCalls;
    ++framesRendered;
    // Looking through the whole mesh cache is not worth doing each frame, so freed meshes keep
    // their GPU memory for up to 300 frames.
    if (++g.frameCounter % MESH_PURGE_INTERVAL == 0) g.PurgeFreed(renderWorld.Openings());
    // Reads one error per frame, which may also have been raised by GL calls made since the last
    // check outside this function.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        Log::Warning("GL error " + std::to_string(error) + " during the frame", LOG_TAG);
}

// ---- one camera ----------------------------------------------------------------------------------

void RenderSystem::Gpu::CollectBatches(RenderWorld& render, const Camera& camera) {
    // Starts from nothing, since the layers a camera draws differ from camera to camera.
    ClearBatches();
    for (MeshRenderer* renderer : render.MeshRenderers()) {
        if (!camera.DrawsLayer(renderer->GetSceneObject().GetLayer())) continue;
        if (uiModels && uiModels->IsUiModel(renderer)) continue;
        const std::shared_ptr<const Mesh>& mesh = renderer->GetMesh();
        if (!mesh || mesh->positions.empty()) continue;
        const Material* material =
            renderer->GetSharedMaterial() ? renderer->GetSharedMaterial().get() : &defaultMaterial;
        const Color tint = renderer->GetColor();
        // The tint's alpha counts as much as the material's: 0.5 times 0.5 is 0.25, a blended
        // batch. At 0 the renderer is left out altogether, so it casts no shadow either.
        const float alpha = material->color.a * tint.a;
        if (alpha <= 0.0f) continue;
        Batch& batch = BatchFor(mesh, material, alpha < 1.0f);
        // The tint travels with the instance, so renderers that differ only in colour still share
        // a draw call.
        batch.instances.push_back({renderer->GetTransform().LocalToWorldMatrix(), tint});
    }
    for (ParticleSystem* system : render.ParticleSystems()) {
        if (system->Particles().empty() || !camera.DrawsLayer(system->GetSceneObject().GetLayer())) continue;
        const std::shared_ptr<const Mesh> mesh = system->mesh ? system->mesh : cube;
        const Material* material = system->material ? system->material.get() : &defaultParticleMaterial;
        const Color tint = system->GetColor();
        // A fading system is blended from the start, although its young particles may still be
        // opaque, so that all of them stay in one batch.
        const bool transparent = system->fadeOverLifetime || material->color.a * tint.a < 1.0f;
        Batch& batch = BatchFor(mesh, material, transparent);
        for (const Particle& particle : system->Particles()) {
            const float size = system->CurrentSize(particle);
            // Particles with no size or no time left are skipped. The batch can therefore end up
            // empty, which is why later loops check for that.
            if (size <= 0.0f || particle.remainingLifetime <= 0.0f) continue;
            // The matrices apply from last to first: the mesh is scaled, then turned about its own
            // origin, then moved to the particle's place.
            Mat4 model = glm::translate(Mat4(1.0f), particle.position);
            model = glm::rotate(model, glm::radians(particle.rotation), particle.rotationAxis);
            model = glm::scale(model, Vec3(size));
            batch.instances.push_back({model, system->CurrentColor(particle) * tint});
        }
    }
    // Blended batches draw back to front, each one's instances too.
    const Mat4 view = camera.GetViewMatrix();
    std::vector<std::pair<float, Instance>> sorted;
    for (size_t i = 0; i < batchCount; ++i) {
        Batch& batch = batches[i];
        if (!batch.transparent || batch.instances.empty()) continue;
        sorted.clear();
        // The view looks along its negative z axis, so negating z gives the distance ahead of the
        // camera. The fourth column of the model matrix is the instance's position, so the sort
        // goes by origins and not by nearest surfaces.
        for (const Instance& instance : batch.instances) sorted.emplace_back(-(view * instance.model[3]).z, instance);
        // A stable sort keeps instances at equal distance in the same order from frame to frame,
        // which avoids flicker between them.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t k = 0; k < sorted.size(); ++k) batch.instances[k] = sorted[k].second;
        batch.sortDepth = sorted.front().first;
    }
}

Mat4 RenderSystem::Gpu::RenderShadowMap(Vec3 lightDirection, float groundHeight) {
    // Fit the light's box around every opaque, lit thing that casts a shadow.
    bool any = false;
    Vec3 low(0.0f), high(0.0f);
    for (size_t i = 0; i < batchCount; ++i) {
        const Batch& batch = batches[i];
        if (batch.transparent || !batch.material->lit || batch.instances.empty()) continue;
        const Bounds local = batch.mesh->LocalBounds();
        // Radius of a sphere around the mesh's origin that holds the whole box however the
        // instance is turned. Extents of length 1 around a centre 2 away give a radius of 3.
        const float localRadius = glm::length(local.extents) + glm::length(local.center);
        for (const Instance& instance : batch.instances) {
            const Vec3 position(instance.model[3]);
            // The lengths of the three matrix columns are the scales along the axes; the largest
            // one keeps the sphere big enough under uneven scaling.
            const float scale = std::max({glm::length(Vec3(instance.model[0])), glm::length(Vec3(instance.model[1])),
                                          glm::length(Vec3(instance.model[2]))});
            const Vec3 reach(localRadius * scale);
            low = any ? glm::min(low, position - reach) : position - reach;
            high = any ? glm::max(high, position + reach) : position + reach;
            any = true;
        }
    }
    // The all-zero matrix tells RenderCamera there are no shadows this frame. The record of the
    // map's contents is left untouched.
    if (!any) return Mat4(0.0f);
    // Stretches the box to just below the ground, so the ground the shadows fall on lies inside
    // the light's depth range as well.
    low.y = std::min(low.y, groundHeight - 0.5f);
    const Vec3 centre = (low + high) * 0.5f;
    const float radius = std::max(glm::length(high - low) * 0.5f, 0.5f);
    // A light that points almost straight up or down would be parallel to the usual up vector, and
    // lookAt could not build a basis from the two, so the z axis steps in.
    const Vec3 up = std::abs(lightDirection.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 lightView = glm::lookAt(centre - lightDirection * radius * 2.0f, centre, up);
    Vec3 boxLow(1e30f), boxHigh(-1e30f);
    // The three bits of the counter choose low or high along x, y and z: corner 5, binary 101, is
    // high x, low y, high z. Projecting all eight corners gives the box as the light sees it.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z);
        const Vec3 q(lightView * Vec4(p, 1.0f));
        boxLow = glm::min(boxLow, q);
        boxHigh = glm::max(boxHigh, q);
    }
    // Near and far are distances along negative z, so the highest z is the nearest. A box from z =
    // -10 to -2 gives near 1 and far 11, including one unit of margin at each end.
    const Mat4 lightProjection =
        glm::ortho(boxLow.x, boxHigh.x, boxLow.y, boxHigh.y, -boxHigh.z - 1.0f, -boxLow.z + 1.0f);
    const Mat4 lightViewProjection = lightProjection * lightView;
    shadowTexelWorld = (boxHigh.x - boxLow.x) / SHADOW_MAP_SIZE;
    // Maps clip coordinates from -1..1 to the 0..1 range of texture coordinates and depth by
    // halving and adding 0.5, so -1 becomes 0 and 1 becomes 1.
    const Mat4 toTexture = glm::scale(glm::translate(Mat4(1.0f), Vec3(0.5f)), Vec3(0.5f));
    // Asked only after the matrix and the texel size are computed, as both are needed even when
    // the old depths are reused.
    if (ShadowMapHolds(lightViewProjection)) return toTexture * lightViewProjection;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // both sides: thin and open meshes cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, so a lit surface does not shade
    // itself through rounding.
    glPolygonOffset(2.0f, 4.0f);
    shadow.Use();
    SetMatrix(shadow, "u_viewProjection", lightViewProjection);
    for (size_t i = 0; i < batchCount; ++i) {
        const Batch& batch = batches[i];
        if (batch.transparent || !batch.material->lit) continue;
        Draw(batch.mesh, batch.instances.data(), batch.instances.size());
    }
    // Undoes the state this pass changed. Framebuffer, viewport and scissor are left as they are,
    // and the caller restores those with bindTarget.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return toTexture * lightViewProjection;
}

// Sets what stays the same for one camera in the lit, unlit and opening programs. Uniform values
// stay with their program, so later draws only add colours and per-object values. It also binds
// the shadow map to texture unit 0, the unit u_shadowMap is told to read.
void RenderSystem::Gpu::SetLitFrame(const Camera& camera, const RenderSettings& settings, Vec3 lightDirection,
                                    Color lightColor, float groundHeight, float pitDepth, bool shadows,
                                    const Mat4& shadowMatrix, float normalOffset) {
    const Mat4 viewProjection = camera.GetViewProjectionMatrix();
    lit.Use();
    SetMatrix(lit, "u_viewProjection", viewProjection);
    SetVec3(lit, "u_lightDirection", lightDirection);
    SetVec3(lit, "u_lightColor", Vec3(lightColor));
    SetVec3(lit, "u_ambientSky", Vec3(settings.ambientSkyColor));
    SetVec3(lit, "u_ambientGround", Vec3(settings.ambientGroundColor));
    glUniform1f(lit.Uniform("u_groundHeight"), groundHeight);
    glUniform2f(lit.Uniform("u_contactShade"), settings.contactShadeHeight, settings.contactShadeStrength);
    glUniform1f(lit.Uniform("u_pitDepth"), pitDepth);
    glUniform1i(lit.Uniform("u_shadows"), shadows ? 1 : 0);
    glUniform1f(lit.Uniform("u_shadowStrength"), settings.shadowStrength);
    glUniform1i(lit.Uniform("u_shadowMap"), 0);
    glUniform2f(lit.Uniform("u_shadowTexel"), 1.0f / SHADOW_MAP_SIZE, 1.0f / SHADOW_MAP_SIZE);
    SetMatrix(lit, "u_lightViewProjection", shadowMatrix);
    glUniform1f(lit.Uniform("u_shadowNormalOffset"), normalOffset);
    // Neutral values for everything that is not a ground. DrawOpenings sets real ones per ground
    // and returns them to zero afterwards.
    glUniform1f(lit.Uniform("u_fadeWidth"), 0.0f);
    glUniform4f(lit.Uniform("u_groundPattern"), 0.0f, 0.0f, 0.0f, 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    unlit.Use();
    SetMatrix(unlit, "u_viewProjection", viewProjection);
    opening.Use();
    SetMatrix(opening, "u_viewProjection", viewProjection);
    unlit.Use();
}

std::shared_ptr<const Mesh> RenderSystem::Gpu::RimFor(const GroundOpening& opening, float radius) {
    return RingFor(rims, opening, radius, opening.rimWidth);
}

// Returns the cached ring for this opening, rebuilt when its radius or width moved by more than
// 0.0001. The ring starts at the radius and grows outward: radius 2 and width 0.1 span 2 to 2.1. A
// replaced mesh leaves its GPU copy behind until PurgeFreed finds it expired.
std::shared_ptr<const Mesh> RenderSystem::Gpu::RingFor(std::unordered_map<const GroundOpening*, RimMesh>& cache,
                                                       const GroundOpening& opening, float radius, float width) {
    RimMesh& rim = cache[&opening];
    if (!rim.mesh || std::abs(rim.radius - radius) > 1e-4f || std::abs(rim.width - width) > 1e-4f) {
        rim.mesh = Mesh::Ring(radius, radius + width, 64);
        rim.radius = radius;
        rim.width = width;
    }
    return rim.mesh;
}

// Has to run after the opaque batches, whose depths decide where the edge is covered, and before
// the blended ones.
void RenderSystem::Gpu::DrawHiddenRims(const std::vector<GroundOpening*>& openings, float groundHeight) {
    // Only where the depth test says something nearer covers the edge: pulled towards the camera
    // by the rim's offset, the outline never passes over the open ground itself.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Reverses the usual test, so a fragment passes only where something nearer is already in the
    // depth buffer. Depth writes are off, so the outline leaves that buffer unchanged.
    glDepthFunc(GL_GREATER);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(RIM_DEPTH_OFFSET, RIM_DEPTH_OFFSET);
    unlit.Use();
    for (const GroundOpening* opening : openings) {
        if (opening->hiddenRimWidth <= 0.0f) continue;
        const Vec3 centre = opening->GetCenter();
        // Equal values for both colours leave the unlit gradient nothing to vary, so the outline
        // has one flat colour.
        SetColor(unlit, "u_color", opening->hiddenRimColor);
        SetColor(unlit, "u_color2", opening->hiddenRimColor);
        Draw(RingFor(hiddenRims, *opening, opening->GetWorldRadius(), opening->hiddenRimWidth),
             Instance{Translation(Vec3(centre.x, groundHeight, centre.z)), Color(1.0f)});
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Works in four ordered steps tied together by the stencil: the openings are marked with 1, the
// grounds are kept out of the marks, the rims are laid around them, and the pits are drawn only
// inside. The caller must have cleared the stencil if older marks are not to count.
void RenderSystem::Gpu::DrawOpenings(const std::vector<GroundOpening*>& openings, const std::vector<Ground*>& grounds,
                                     float groundHeight, const RenderSettings& settings) {
    // 1. The openings' discs mark the stencil; nothing else is written.
    if (!openings.empty()) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        // Writes the reference value 1 wherever the disc covers a pixel. The depth test is off, so
        // nothing in front can keep the mark from being made.
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glDisable(GL_DEPTH_TEST);
        unlit.Use();
        scratch.clear();
        for (const GroundOpening* opening : openings) {
            const Vec3 centre = opening->GetCenter();
            const float radius = opening->GetWorldRadius();
            // Stretches the shared disc of radius 1 to each opening, so all the marks go out in a
            // single instanced draw.
            scratch.push_back(
                {glm::scale(Translation(Vec3(centre.x, groundHeight, centre.z)), Vec3(radius, 1.0f, radius)),
                 Color(1.0f)});
        }
        Draw(disc, scratch.data(), scratch.size());
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        // From here the marks are only tested and not changed: the grounds and rims pass where the
        // stencil is not 1.
        glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    // 2. The grounds, everywhere but inside the openings, fading out at their edges.
    if (!grounds.empty()) {
        glEnable(GL_BLEND);
        lit.Use();
        // Switches contact shading off for the ground itself, while the objects drawn later get
        // the configured strength back.
        glUniform2f(lit.Uniform("u_contactShade"), settings.contactShadeHeight, 0.0f);
        for (const Ground* ground : grounds) {
            const Material& material = ground->material ? *ground->material : defaultGroundMaterial;
            SetColor(lit, "u_color", material.color);
            const Vec3 position = ground->GetTransform().GetPosition();
            const Vec2 half = ground->size * 0.5f;
            // The fade can't be wider than half the shorter side. A ground of 10 by 4 with a fade
            // of 3 has halves 5 and 2, so the fade becomes 2 and the solid inner rectangle has
            // half sizes 3 and 0.
            const float fade = std::clamp(ground->edgeFade, 0.0f, std::min(half.x, half.y));
            glUniform4f(lit.Uniform("u_fadeRect"), position.x, position.z, half.x - fade, half.y - fade);
            glUniform1f(lit.Uniform("u_fadeWidth"), fade);
            glUniform4f(lit.Uniform("u_groundPattern"), std::max(ground->tileSize, 0.0f),
                        std::clamp(ground->tileContrast, 0.0f, 1.0f), std::clamp(ground->vignetteStrength, 0.0f, 1.0f), 0.0f);
            glUniform4f(lit.Uniform("u_viewport"), viewport.x, viewport.y, viewport.z, viewport.w);
            const Mat4 model = glm::scale(Translation(position), Vec3(ground->size.x, 1.0f, ground->size.y));
            Draw(plane, Instance{model, Color(1.0f)});
        }
        glUniform1f(lit.Uniform("u_fadeWidth"), 0.0f);
        glUniform4f(lit.Uniform("u_groundPattern"), 0.0f, 0.0f, 0.0f, 0.0f);
        glUniform2f(lit.Uniform("u_contactShade"), settings.contactShadeHeight, settings.contactShadeStrength);
        glDisable(GL_BLEND);
    }
    if (openings.empty()) return;
    // 3. The soft shadows on the ground around the openings.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The rim lies in the same plane as the ground; the negative offset pulls it nearer so the two
    // don't fight over the same depth.
    glPolygonOffset(RIM_DEPTH_OFFSET, RIM_DEPTH_OFFSET);
    opening.Use();
    glUniform1i(opening.Uniform("u_part"), 1);
    for (const GroundOpening* hole : openings) {
        if (hole->rimWidth <= 0.0f) continue;
        const Vec3 centre = hole->GetCenter();
        SetColor(opening, "u_rimColor", hole->rimColor);
        Draw(RimFor(*hole, hole->GetWorldRadius()), Instance{Translation(Vec3(centre.x, groundHeight, centre.z)), Color(1.0f)});
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // 4. The pits, seen only through the openings; they hide whatever lies below the ground beside them.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glUniform1i(opening.Uniform("u_part"), 0);
    glUniform4f(opening.Uniform("u_viewRay"), viewRay.x, viewRay.y, viewRay.z, viewRay.w);
    for (const GroundOpening* hole : openings) {
        const Vec3 centre = hole->GetCenter();
        const float radius = hole->GetWorldRadius();
        SetColor(opening, "u_edgeColor", hole->wallColor);
        SetColor(opening, "u_centerColor", hole->bottomColor);
        SetVec3(opening, "u_center", Vec3(centre.x, groundHeight, centre.z));
        glUniform1f(opening.Uniform("u_radius"), radius);
        glUniform1f(opening.Uniform("u_glowWidth"), std::clamp(hole->glowWidth, 0.0f, 1.0f));
        glUniform1f(opening.Uniform("u_depthShade"), std::clamp(hole->depthShade, 0.0f, 1.0f));
        SetColor(opening, "u_lipColor", hole->lipColor);
        glUniform1f(opening.Uniform("u_lipWidth"), std::clamp(hole->lipWidth, 0.0f, 1.0f));
        // Scales the unit pit to the opening's radius and depth. The minimum of 0.01 keeps a depth
        // of 0 from flattening the wall and making the matrix singular.
        const Mat4 model = glm::scale(Translation(Vec3(centre.x, groundHeight, centre.z)),
                                      Vec3(radius, std::max(hole->depth, 0.01f), radius));
        Draw(pit, Instance{model, Color(1.0f)});
    }
    unlit.Use();
    // Objects drawn after this must not be cut by the marks, or they would show only inside the
    // openings.
    glDisable(GL_STENCIL_TEST);
}

// Relies on SetLitFrame having run for this camera and on the caller for blending and depth
// writes. Only the material's colour is set here, as tints come with the instances.
void RenderSystem::Gpu::DrawBatch(const Batch& batch) {
    ShaderProgram& program = batch.material->lit ? lit : unlit;
    program.Use();
    SetColor(program, "u_color", batch.material->color);
    if (!batch.material->lit) SetColor(program, "u_color2", batch.material->color);
    Draw(batch.mesh, batch.instances.data(), batch.instances.size());
}

void RenderSystem::Gpu::RenderCamera(RenderWorld& render, Camera& camera, int frameWidth, int frameHeight) {
    const RenderSettings& settings = render.Settings();
    // Rounded first, then clamped, so the rectangle keeps at least one pixel and stays inside the
    // frame. The right half of an 801 pixel wide frame starts at 400.5, rounded to 401; its width
    // also rounds to 401 but is clamped to 400.
    const int x = std::clamp(static_cast<int>(std::lround(camera.rect.x * frameWidth)), 0, frameWidth - 1);
    const int y = std::clamp(static_cast<int>(std::lround(camera.rect.y * frameHeight)), 0, frameHeight - 1);
    const int w = std::clamp(static_cast<int>(std::lround(camera.rect.z * frameWidth)), 1, frameWidth - x);
    const int h = std::clamp(static_cast<int>(std::lround(camera.rect.w * frameHeight)), 1, frameHeight - y);
    // Used twice, because drawing the shadow map switches to another framebuffer and viewport. The
    // scissor confines clears, which ignore the viewport, to this camera's rectangle.
    const auto bindTarget = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, renderFbo);
        glViewport(x, y, w, h);
        glScissor(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
    };
    bindTarget();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    switch (camera.clearFlags) {
        case Camera::ClearFlags::SKY: {
            // Colour needs no clearing, since the quad paints over the whole viewport.
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            unlit.Use();
            // The quad is already in clip space, so the identity matrix leaves it in place.
            // SetLitFrame later puts the camera's matrix back.
            SetMatrix(unlit, "u_viewProjection", Mat4(1.0f));
            SetColor(unlit, "u_color", camera.backgroundColor);
            SetColor(unlit, "u_color2", camera.skyColor);
            Draw(screenQuad, Instance{Mat4(1.0f), Color(1.0f)});
            glEnable(GL_CULL_FACE);
            break;
        }
        case Camera::ClearFlags::SOLID_COLOR: {
            const Color c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        }
        // Keeps the colours of earlier cameras but forgets their depths, so this camera draws on
        // top of them.
        case Camera::ClearFlags::DEPTH_ONLY: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
        case Camera::ClearFlags::NOTHING: break;
    }
    // Written as a negation so that a plane distance that is not a number is rejected too. The
    // clear has already happened, so the viewport shows the background.
    if (!(camera.farClipPlane > camera.nearClipPlane) || (camera.orthographic && camera.orthographicSize <= 0.0f)) {
        glDisable(GL_SCISSOR_TEST);
        return;  // nothing can be seen through a degenerate view
    }

    CollectBatches(render, camera);
    std::vector<Ground*> grounds;
    for (Ground* ground : render.Grounds())
        if (camera.DrawsLayer(ground->GetSceneObject().GetLayer())) grounds.push_back(ground);
    std::vector<GroundOpening*> openings;
    float pitDepth = 0.0f;
    for (GroundOpening* opening : render.Openings()) {
        if (!camera.DrawsLayer(opening->GetSceneObject().GetLayer()) || opening->GetWorldRadius() <= 0.0f) continue;
        openings.push_back(opening);
        // The lit shader takes one pit depth per frame, so the deepest visible opening decides.
        pitDepth = std::max(pitDepth, opening->depth);
    }
    if (pitDepth <= 0.0f) pitDepth = DEFAULT_PIT_DEPTH;
    // One height serves openings, rims, shadows and shading for the whole camera: that of the
    // first visible ground, otherwise the first opening, otherwise 0.
    const float groundHeight = !grounds.empty()    ? grounds.front()->GetHeight()
                               : !openings.empty() ? openings.front()->GetCenter().y
                                                   : 0.0f;
    Vec3 lightDirection = settings.defaultLightDirection;
    Color lightColor = settings.defaultLightColor * settings.defaultLightIntensity;
    // Only the first light in the list is used; the settings' default stands in when there is
    // none.
    if (!render.Lights().empty()) {
        const Light& light = *render.Lights().front();
        lightDirection = light.GetDirection();
        lightColor = light.color * light.intensity;
    }
    // Normalizing a zero vector would divide by zero and spread invalid numbers into the shadow
    // matrix, so such a light shines straight down.
    lightDirection = glm::length(lightDirection) > 1e-6f ? glm::normalize(lightDirection) : Vec3(0, -1, 0);

    Mat4 shadowMatrix(0.0f);
    bool shadows = false;
    shadowTexelWorld = 0.0f;
    if (settings.shadows && shadowFbo) {
        shadowMatrix = RenderShadowMap(lightDirection, groundHeight);
        // A zero matrix means there was nothing to cast, and the shader is then told to skip the
        // map.
        shadows = shadowMatrix != Mat4(0.0f);
        bindTarget();
    }
    SetLitFrame(camera, settings, lightDirection, lightColor, groundHeight, pitDepth, shadows, shadowMatrix,
                shadowTexelWorld * SHADOW_NORMAL_OFFSET_TEXELS);

    const Mat4 cameraToWorld = glm::inverse(camera.GetViewMatrix());
    // The columns of the inverse view matrix are the camera's axes and position in the world. An
    // orthographic camera has the same direction for each pixel, stored with w = 0; a perspective
    // one needs its position, stored with w = 1.
    viewRay = camera.orthographic ? Vec4(-Vec3(cameraToWorld[2]), 0.0f) : Vec4(Vec3(cameraToWorld[3]), 1.0f);
    viewport = Vec4(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    // Goes before the batches, so the pits' and grounds' depths are there to hide the parts of
    // objects below ground.
    DrawOpenings(openings, grounds, groundHeight, settings);

    glDisable(GL_BLEND);
    for (size_t i = 0; i < batchCount; ++i)
        if (!batches[i].transparent) DrawBatch(batches[i]);
    if (!openings.empty()) DrawHiddenRims(openings, groundHeight);

    std::vector<const Batch*> blended;
    for (size_t i = 0; i < batchCount; ++i)
        if (batches[i].transparent && !batches[i].instances.empty()) blended.push_back(&batches[i]);
    // Orders whole batches by their farthest instance. Instances are not interleaved between
    // batches, so overlapping batches are sorted only as units.
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Batch* a, const Batch* b) { return a->sortDepth > b->sortDepth; });
    if (!blended.empty()) {
        glEnable(GL_BLEND);
        // Blended surfaces are still hidden by opaque ones but store no depth, so one does not
        // block another drawn after it.
        glDepthMask(GL_FALSE);
        for (const Batch* batch : blended) DrawBatch(*batch);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // Releases the meshes and forgets the material pointers' batches before control leaves the
    // renderer and objects may be destroyed.
    ClearBatches();
    glDisable(GL_SCISSOR_TEST);
}

// ---- the UI and frames -------------------------------------------------------------------------

void RenderSystem::Gpu::DrawUi(const UiDrawList& list, const RenderSettings& settings) {
    glBindFramebuffer(GL_FRAMEBUFFER, renderFbo);
    const UiBatch* previousModel = nullptr;
    // The UI pass draws its own batches and calls back for those that hold a model. The callback
    // returns how many draw calls it made.
    drawCalls += ui.Draw(list, width, height, [&](const UiBatch& batch) {
        // Models that follow each other in the UI's order (the parts of one preview) share a depth
        // buffer, so they hide each other as in the world; an image between two models starts over.
        const bool followsModel = previousModel && &batch == previousModel + 1;
        // Remembered even when the model has no mesh and is skipped, so the models after it still
        // count as one run.
        previousModel = &batch;
        // A model under a canvas: its Transform is in screen pixels; the viewer looks along +z
        // as world cameras do, in front of everything drawn so far.
        const MeshRenderer& renderer = *batch.model;
        const std::shared_ptr<const Mesh>& mesh = renderer.GetMesh();
        if (!mesh) return 0;
        const Material& material = renderer.GetSharedMaterial() ? *renderer.GetSharedMaterial() : defaultMaterial;
        // Half the depth range on either side of the screen plane: 1920 by 1080 gives 7680 units
        // both ways, so a model larger than the screen is not cut off.
        const float depth = static_cast<float>(std::max(width, height)) * UI_MODEL_DEPTH_RANGE;
        // Maps pixel coordinates straight to clip space with the origin at the bottom left.
        // Flipping z makes larger z lie farther away.
        const Mat4 viewProjection = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height),
                                               -depth, depth) *
                                    glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));
        glViewport(0, 0, width, height);
        if (batch.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<int>(batch.clip.min.x), static_cast<int>(batch.clip.min.y),
                      static_cast<int>(batch.clip.Width()), static_cast<int>(batch.clip.Height()));
        }
        glDepthMask(GL_TRUE);
        // The scissor set above limits this clear to the model's clip rectangle.
        if (!followsModel) glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        // A see-through material (a glow) blends over what is drawn and keeps the depth it found.
        const bool blended = material.IsTransparent() || renderer.GetColor().a < 1.0f;
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
        }
        ShaderProgram& program = material.lit ? lit : unlit;
        program.Use();
        SetMatrix(program, "u_viewProjection", viewProjection);
        SetColor(program, "u_color", material.color);
        if (material.lit) {
            // Models in the UI take the settings' default light, not the scene's, so their look
            // does not change with the world's lights.
            SetVec3(program, "u_lightDirection", glm::normalize(settings.defaultLightDirection));
            SetVec3(program, "u_lightColor", Vec3(settings.defaultLightColor) * settings.defaultLightIntensity);
            SetVec3(program, "u_ambientSky", Vec3(settings.ambientSkyColor));
            SetVec3(program, "u_ambientGround", Vec3(settings.ambientGroundColor));
            // Puts the ground far below any model and, with a contact strength of 0 and shadows
            // off, keeps the world's ground effects out of the UI.
            glUniform1f(program.Uniform("u_groundHeight"), -1e9f);
            glUniform2f(program.Uniform("u_contactShade"), 1.0f, 0.0f);
            glUniform1i(program.Uniform("u_shadows"), 0);
            glUniform1f(program.Uniform("u_fadeWidth"), 0.0f);
            glUniform4f(program.Uniform("u_groundPattern"), 0.0f, 0.0f, 0.0f, 0.0f);
        } else {
            SetColor(program, "u_color2", material.color);
        }
        const int before = drawCalls;
        Draw(mesh, Instance{renderer.GetTransform().LocalToWorldMatrix(), renderer.GetColor()});
        const int made = drawCalls - before;
        // Draw has already raised the counter and the returned number is added once more by the
        // caller, so it is set back to avoid counting the call twice.
        drawCalls = before;  // counted by the UI pass
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        return made;
    });
}

// Fills rgba with tightly packed rows, top row first, 4 bytes per pixel. Returns false and leaves
// the outputs alone when detached or when no frame has been completed since the framebuffer was
// last made.
bool RenderSystem::ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height) const {
    if (!window || !gpu || !gpu->hasFrame) return false;
    window->MakeCurrent();
    width = gpu->width;
    height = gpu->height;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height));
    // The resolve framebuffer is single-sampled, which glReadPixels requires.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gpu->resolveFbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Tells GL that rows are packed without padding, matching the row size computed above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(bottomUp.size());
    // GL delivers the bottom row first, so rows are copied in reverse. With a height of 3, output
    // row 0 comes from row 2 and output row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(height - 1 - y) * row, row,
                    rgba.data() + static_cast<size_t>(y) * row);
    return true;
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& path) const {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!ReadLastFrame(rgba, width, height)) {
        Log::Error("SCREENSHOT: [" + path.string() + "] not written: no frame has been rendered", LOG_TAG);
        return false;
    }
    // The alpha byte is dropped, so the picture is opaque whatever the framebuffer's alpha holds:
    // bytes 4 to 6 of the frame become bytes 3 to 5 here.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
        std::copy_n(rgba.data() + i * 4, 3, rgb.data() + i * 3);
    std::string png;
    // The encoder hands over its output through this callback. The string serves as a plain byte
    // buffer; appending with an explicit size keeps zero bytes intact.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // The last argument is the length of a row in bytes, 3 per pixel without padding.
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) {
        Log::Error("SCREENSHOT: [" + path.string() + "] could not be encoded", LOG_TAG);
        return false;
    }
    std::string error;
    // The PNG is complete in memory before the path is touched, so a failed encoding leaves an
    // existing file as it was.
    if (!WriteFileAtomically(path, png, error)) {
        Log::Error("SCREENSHOT: [" + path.string() + "] could not be written: " + error, LOG_TAG);
        return false;
    }
    Log::Info(
        "Screenshot written to " + path.string() + " (" + std::to_string(width) + "x" + std::to_string(height) + ")",
        LOG_TAG);
    return true;
}

}  // namespace engine
