/*
 * Turns MagicaVoxel models and PNG pictures held in memory into levels of unit blocks, and loads
 * the colours that pictures are matched against. A model goes through ReadVoxModels, where
 * ReadChunk checks the sizes a chunk states before its content is used, and ImportVox then
 * converts the first model voxel by voxel. A picture passes the signature, chunk and size checks
 * before it is decoded, and each opaque pixel then gets its colour from NearestPaletteIndex. Input
 * that is refused ends in an ImportError, while remarks that do not stop the import go into the
 * notes.
 */
#include "tools/level/Importers.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/files/Files.h"

namespace blockfall::leveltools {
namespace {

// A PNG's chunks, from its signature to IEND, must each lie within the file: the image library
// sizes its buffer from a chunk's stated length before reading it, so a damaged length of a
// gigabyte would be allocated first.
void CheckPngChunks(std::span<const uint8_t> bytes, size_t signatureSize) {
    constexpr size_t PNG_CHUNK_OVERHEAD = 12;  // bytes: length, type and CRC
    size_t offset = signatureSize;
    // Eight bytes are enough to read the length and the type. When fewer remain, the walk ends
    // without an error, so a file that lacks IEND is left for the image library to judge.
    for (int chunk = 1; offset + 8 <= bytes.size(); ++chunk) {
        uint32_t length = 0;  // big-endian
        for (size_t i = 0; i < 4; ++i) length = (length << 8) | bytes[offset + i];
        const size_t left = bytes.size() - offset;
        // The overhead is subtracted from what is left instead of being added to the length, which
        // could wrap near 4 GB where size_t has 32 bits. The first test must stay first, since it
        // keeps that subtraction from going below zero.
        if (left < PNG_CHUNK_OVERHEAD || length > left - PNG_CHUNK_OVERHEAD)
            throw ImportError("not a readable picture: a damaged PNG (chunk " + std::to_string(chunk) + " at byte " +
                              std::to_string(offset) + " states " + std::to_string(length) +
                              " bytes, more than the file holds)");
        if (std::memcmp(bytes.data() + offset + 4, "IEND", 4) == 0) return;
        // A 13-byte IHDR that starts at byte 8 puts the next chunk at 8 + 12 + 13 = 33.
        offset += PNG_CHUNK_OVERHEAD + length;
    }
}

// MagicaVoxel files: "VOX ", an int32 version, then chunks of id, content size, children size.
constexpr size_t CHUNK_HEADER_SIZE = 12;  // bytes
constexpr size_t VOX_HEADER_SIZE = 8;     // bytes: magic and version

// Reads from a span it does not own, so the file's bytes must outlive the reader. U32 and Id check
// the end of the file themselves, but code that uses `bytes` directly has to do its own checking.
class VoxReader {
public:
    explicit VoxReader(std::span<const uint8_t> bytes) : bytes(bytes) {}

    uint32_t U32(size_t offset) const {
        if (offset + 4 > bytes.size())
            throw ImportError("the file ends inside a chunk (byte " + std::to_string(offset) + ")");
        // The format is little-endian, so the loop starts from the highest byte: 10 01 00 00 (hex)
        // gives 0x110 = 272.
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
        return value;
    }
    // Returns exactly four characters. The length is passed explicitly because no terminating zero
    // follows an id in the file.
    std::string Id(size_t offset) const {
        if (offset + 4 > bytes.size()) throw ImportError("the file ends inside a chunk header");
        return std::string(reinterpret_cast<const char*>(bytes.data() + offset), 4);
    }
    std::span<const uint8_t> bytes;
};

// The three positions count from the start of the file, not from the chunk: the content follows
// the 12-byte header, the children follow the content, and `end` is where the next sibling starts.
struct VoxChunk {
    std::string id;
    size_t content = 0;      // offset of the content
    size_t contentSize = 0;  // bytes
    size_t children = 0;     // offset of the children
    size_t childrenSize = 0;
    size_t end = 0;
};

// `limit` is the end of the enclosing range, which is the file for MAIN and the end of MAIN for
// its children. A chunk that is returned lies wholly below it, and callers rely on this when they
// index the content.
VoxChunk ReadChunk(const VoxReader& in, size_t offset, size_t limit) {
    VoxChunk chunk;
    if (offset + CHUNK_HEADER_SIZE > limit)
        throw ImportError("the file ends inside a chunk header (byte " + std::to_string(offset) + ")");
    chunk.id = in.Id(offset);
    chunk.contentSize = in.U32(offset + 4);
    chunk.childrenSize = in.U32(offset + 8);
    chunk.content = offset + CHUNK_HEADER_SIZE;
    // The first test protects the second, whose subtraction would otherwise wrap. With a limit of
    // 100 and a chunk at 20, the content starts at 32 and 68 bytes remain; a content of 60 leaves
    // 8 for the children.
    if (chunk.contentSize > limit - chunk.content || chunk.childrenSize > limit - chunk.content - chunk.contentSize)
        throw ImportError("chunk " + chunk.id + " at byte " + std::to_string(offset) + " is larger than the file");
    chunk.children = chunk.content + chunk.contentSize;
    chunk.end = chunk.children + chunk.childrenSize;
    return chunk;
}

// The size comes from a SIZE chunk and the voxels from the XYZI chunk after it, so `voxels` stays
// empty if no XYZI follows.
struct VoxModel {
    std::array<uint32_t, 3> size{};
    std::vector<std::array<uint8_t, 4>> voxels;  // x, y, z, palette index
};

// Walks the direct children of MAIN in file order and returns one model for each SIZE chunk. The
// result may be empty, and neither the size limit nor the voxel positions are checked here;
// ImportVox does both.
std::vector<VoxModel> ReadVoxModels(std::span<const uint8_t> bytes) {
    VoxReader in(bytes);
    if (bytes.size() < VOX_HEADER_SIZE || std::memcmp(bytes.data(), "VOX ", 4) != 0)
        throw ImportError("not a MagicaVoxel file (it does not start with \"VOX \")");
    const VoxChunk main = ReadChunk(in, VOX_HEADER_SIZE, bytes.size());
    if (main.id != "MAIN") throw ImportError("the first chunk is " + main.id + ", not MAIN");
    std::vector<VoxModel> models;
    // True from a SIZE chunk until the XYZI chunk that uses it up.
    bool sizeSeen = false;
    // A chunk ends at least 12 bytes after it starts, even with no content, so the loop always
    // moves forward.
    for (size_t offset = main.children; offset < main.end;) {
        const VoxChunk chunk = ReadChunk(in, offset, main.end);
        if (chunk.id == "SIZE") {
            if (chunk.contentSize < 12) throw ImportError("a SIZE chunk is too short");
            VoxModel model;
            for (size_t axis = 0; axis < 3; ++axis) model.size[axis] = in.U32(chunk.content + 4 * axis);
            models.push_back(model);
            sizeSeen = true;
        } else if (chunk.id == "XYZI") {
            if (!sizeSeen) throw ImportError("an XYZI chunk comes before its SIZE chunk");
            // Cleared at once, so a second XYZI without a SIZE of its own is refused instead of
            // adding to the same model.
            sizeSeen = false;
            if (chunk.contentSize < 4) throw ImportError("an XYZI chunk is too short");
            const uint32_t count = in.U32(chunk.content);
            // Dividing the content size avoids multiplying the count, where 0x40000000 * 4 would
            // wrap to 0 in 32 bits. A content of 44 bytes holds at most (44 - 4) / 4 = 10 voxels.
            // The check also comes before the reserve, so a false count cannot ask for a huge
            // buffer.
            if (count > (chunk.contentSize - 4) / 4)
                throw ImportError("an XYZI chunk lists " + std::to_string(count) + " voxels but holds fewer");
            VoxModel& model = models.back();
            model.voxels.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                // Reads the bytes without U32's bounds check; the count check above and ReadChunk
                // together keep all four bytes inside the file.
                const uint8_t* v = bytes.data() + chunk.content + 4 + 4 * static_cast<size_t>(i);
                model.voxels.push_back({v[0], v[1], v[2], v[3]});
            }
        }
        // Scene graph, palette, materials and the rest do not shape the level.
        offset = chunk.end;
    }
    return models;
}

// Returns a squared distance without taking the root, which is enough for comparing colours.
// Components are expected in 0..1: the red weight then runs from 2 to 3 as the blue weight runs
// from 3 to 2.
double ColourDistance(engine::Vec3 a, engine::Vec3 b) {
    // "Red mean" weighting: closer to what the eye sees than a plain RGB distance, at no cost.
    const double redMean = (a.r + b.r) * 0.5;
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return (2.0 + redMean) * dr * dr + 4.0 * dg * dg + (3.0 - redMean) * db * db;
}

}  // namespace

Imported ImportVox(std::span<const uint8_t> bytes, const std::set<int>& lethalPaletteIndices) {
    const std::vector<VoxModel> models = ReadVoxModels(bytes);
    if (models.empty()) throw ImportError("empty: the file holds no model");
    const VoxModel& model = models.front();
    Imported out;
    if (models.size() > 1)
        out.notes.push_back("the file holds " + std::to_string(models.size()) + " models; only the first was imported");
    // Checked before the sizes are converted to int and halved below.
    for (size_t axis = 0; axis < 3; ++axis)
        if (model.size[axis] > static_cast<uint32_t>(MAX_GRID_EXTENT))
            throw ImportError("too large: the model is " + std::to_string(model.size[0]) + " x " +
                              std::to_string(model.size[1]) + " x " + std::to_string(model.size[2]) +
                              " voxels; at most " + std::to_string(MAX_GRID_EXTENT) + " fit along an axis");
    if (model.voxels.empty()) throw ImportError("empty: the model has no voxels");
    // Centred on the ground, the model's y running away from the camera and its z up.
    const int offsetX = static_cast<int>(model.size[0]) / 2, offsetY = static_cast<int>(model.size[1]) / 2;
    // Keyed by position alone, so where two voxels share a place the first one wins, even if their
    // palette indices differ.
    std::map<std::array<uint8_t, 3>, bool> seen;
    int duplicates = 0;
    for (const auto& voxel : model.voxels) {
        // The extent check covered only the stated size, so a voxel beyond that size could still
        // land off the grid.
        if (voxel[0] >= model.size[0] || voxel[1] >= model.size[1] || voxel[2] >= model.size[2])
            throw ImportError("voxel (" + std::to_string(voxel[0]) + ", " + std::to_string(voxel[1]) + ", " +
                              std::to_string(voxel[2]) + ") lies outside the model's size");
        if (voxel[3] == 0) throw ImportError("a voxel has palette index 0, which MagicaVoxel keeps for empty space");
        if (!seen.emplace(std::array<uint8_t, 3>{voxel[0], voxel[1], voxel[2]}, true).second) {
            ++duplicates;
            continue;
        }
        LevelBlock block;
        // The model's height becomes y, plus 0.5 for the block's centre. In a 5 x 5 model, voxel
        // (0, 3, 2) goes to (-2, 2.5, 1).
        block.position = {static_cast<float>(voxel[0] - offsetX), static_cast<float>(voxel[2]) + 0.5f,
                          static_cast<float>(voxel[1] - offsetY)};
        block.type = lethalPaletteIndices.contains(voxel[3]) ? CubeType::LETHAL : CubeType::BLOCK;
        out.level.blocks.push_back(block);
    }
    if (duplicates > 0) out.notes.push_back(std::to_string(duplicates) + " repeated voxels were dropped");
    return out;
}

std::vector<engine::Vec3> ReadBonusPalette(const std::filesystem::path& file) {
    const std::optional<std::string> text = engine::ReadFile(file);
    if (!text) throw ImportError("the palette " + file.string() + " cannot be read");
    std::vector<engine::Vec3> palette;
    try {
        const nlohmann::json root = nlohmann::json::parse(*text);
        // A missing list, a short entry or a value that is not a number throws here, and the
        // handler turns each into an ImportError. Elements after the third are ignored.
        for (const auto& entry : root.at("bonus"))
            palette.emplace_back(entry.at(0).get<float>(), entry.at(1).get<float>(), entry.at(2).get<float>());
    } catch (const std::exception& e) {
        throw ImportError("the palette " + file.string() + " has no usable \"bonus\" list: " + e.what());
    }
    // NearestPaletteIndex returns 1 for an empty palette, which would name a colour that does not
    // exist.
    if (palette.empty()) throw ImportError("the palette " + file.string() + " has an empty \"bonus\" list");
    return palette;
}

int NearestPaletteIndex(engine::Vec3 colour, const std::vector<engine::Vec3>& palette) {
    int best = 1;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        const double distance = ColourDistance(colour, palette[i]);
        // The strict comparison keeps the first of equally near colours, so a colour repeated in
        // the palette gets its lowest index.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

Imported ImportPng(std::span<const uint8_t> bytes, const std::vector<engine::Vec3>& palette, int pixelSize) {
    constexpr int OPAQUE_ALPHA = 128;        // of 255: pixels at least this opaque become blocks
    constexpr float FACING_CAMERA = -45.0f;  // degrees: undoes the first playthrough's turn, so it stands upright
    if (pixelSize < 1 || pixelSize > 4) throw ImportError("the pixel size must be 1 to 4 blocks");
    // The image library takes the length as an int, so this must come before the cast.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw ImportError("too large: the file is over 2 GB");
    const auto length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The image library tries every format it knows, so its reason for a damaged PNG names the last
    // one tried; the signature tells the two cases apart.
    static constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof PNG_SIGNATURE || !std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin()))
        throw ImportError("not a readable picture: the file does not start with the PNG signature");
    CheckPngChunks(bytes, sizeof PNG_SIGNATURE);
    // Measured before decoding, so a huge picture is refused without being unpacked.
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels))
        throw ImportError("not a readable picture: a damaged PNG (its header cannot be read)");
    // 64 pixels at 2 blocks each make 128 and just fit; 65 make 130 and are refused.
    if (width * static_cast<long>(pixelSize) > MAX_GRID_EXTENT ||
        height * static_cast<long>(pixelSize) > MAX_GRID_EXTENT)
        throw ImportError("too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
                          std::to_string(pixelSize) + " block(s) per pixel; at most " +
                          std::to_string(MAX_GRID_EXTENT) + " blocks fit along a side");
    // The final 4 asks for RGBA whatever the file holds, which the index arithmetic below depends
    // on. The buffer belongs to this function until stbi_image_free.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!pixels)
        throw ImportError(std::string("not a readable picture: a damaged PNG (") +
                          (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")");
    Imported out;
    out.level.defaultYRotation = FACING_CAMERA;
    const int blocksWide = width * pixelSize, blocksDeep = height * pixelSize;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const stbi_uc* p =
                pixels + 4 * (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column));
            if (p[3] < OPAQUE_ALPHA) continue;
            const int colour = NearestPaletteIndex(engine::Vec3(p[0], p[1], p[2]) / 255.0f, palette);
            for (int dx = 0; dx < pixelSize; ++dx)
                for (int dz = 0; dz < pixelSize; ++dz) {
                    LevelBlock block;
                    // The row is flipped so that the top one gets the largest z. In a 4 x 4
                    // picture at 2 blocks per pixel, the top left pixel covers x -4 and -3 and z 2
                    // and 3.
                    block.position = {static_cast<float>(column * pixelSize + dx - blocksWide / 2), 0.5f,
                                      static_cast<float>((height - 1 - row) * pixelSize + dz - blocksDeep / 2)};
                    block.colored = true;
                    block.colorIndex = colour;
                    out.level.blocks.push_back(block);
                }
        }
    stbi_image_free(pixels);
    if (out.level.blocks.empty()) throw ImportError("empty: the picture has no opaque pixels");
    return out;
}

}  // namespace blockfall::leveltools
