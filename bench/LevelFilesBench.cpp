// level-files: the largest shipped level as a file. How long the level compiler takes to make its
// file from the blocks (grouping into rows, encoding, LZMA), how many bytes each block costs in the
// file and in the level data, and how long reading it back takes: our decompression beside
// liblzma's bare raw decoder on the same stream, then the decoding of the level data into blocks.
#include <lzma.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "engine/files/Files.h"
#include "engine/files/Lzma.h"
#include "src/levels/LevelFormat.h"
#include "tools/level/LevelCompiler.h"

namespace {

using namespace blockfall;
namespace fs = std::filesystem;

constexpr int SAMPLES = 200;               // timed calls of each step
constexpr int LAST_LEVEL_NUMBER = 9999;    // the four digits of a level file's name
constexpr size_t STREAM_HEADER_SIZE = 13;  // LZMA "alone" layout: 5 property bytes, 8 size bytes
constexpr double MICROSECONDS_PER_MILLISECOND = 1000.0;

struct LevelFile {
    LevelType type = LevelType::COMMON;
    std::string address;
    std::vector<uint8_t> stream;  // the file as shipped
    std::vector<uint8_t> data;    // decompressed
    DecodedLevel level;
};

fs::path StreamingAssets() {
#ifdef BLOCKFALL_SOURCE_ASSETS
    return fs::path(BLOCKFALL_SOURCE_ASSETS) / "StreamingAssets";
#else
    return engine::Paths::Current().streamingAssets;
#endif
}

// The shipped level with the most blocks, of any type.
std::optional<LevelFile> LargestShippedLevel() {
    std::optional<LevelFile> largest;
    for (LevelType type : {LevelType::COMMON, LevelType::BONUS, LevelType::CHALLENGE})
        for (int number = 1; number <= LAST_LEVEL_NUMBER; ++number) {
            const std::string address = *LevelFormat::GetSerializedLevelAddress(static_cast<int>(type), number);
            const fs::path file = StreamingAssets() / address;
            std::error_code ec;
            if (!fs::exists(file, ec)) continue;
            const std::optional<std::string> text = engine::ReadFile(file);
            if (!text) continue;
            LevelFile candidate{type, address, std::vector<uint8_t>(text->begin(), text->end()), {}, {}};
            try {
                candidate.data = engine::DecompressLzmaAlone(candidate.stream);
                candidate.level = LevelFormat::Decode(candidate.data, type);
            } catch (const std::exception&) {
                continue;  // a broken file is the level tests' business, not a benchmark's
            }
            if (!largest || candidate.level.blocks.size() > largest->level.blocks.size())
                largest = std::move(candidate);
        }
    return largest;
}

// liblzma alone, with nothing of ours around it: the LZMA1 raw decoder set up from the stream's
// property bytes, decoding into a buffer of the size the header gives. Empty when it fails.
std::vector<uint8_t> RawDecode(std::span<const uint8_t> stream, size_t size) {
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (stream.size() < STREAM_HEADER_SIZE || lzma_properties_decode(&filters[0], nullptr, stream.data(), 5) != LZMA_OK)
        return {};
    lzma_stream strm = LZMA_STREAM_INIT;
    std::vector<uint8_t> out(size);
    if (lzma_raw_decoder(&strm, filters) == LZMA_OK) {
        strm.next_in = stream.data() + STREAM_HEADER_SIZE;
        strm.avail_in = stream.size() - STREAM_HEADER_SIZE;
        strm.next_out = out.data();
        strm.avail_out = out.size();
        const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
        // Done at the end marker, or once the promised bytes are out.
        if (ret != LZMA_STREAM_END && !(ret == LZMA_OK && strm.avail_out == 0)) out.clear();
    } else {
        out.clear();
    }
    lzma_end(&strm);
    std::free(filters[0].options);
    return out;
}

double Microseconds(const bench::Timing& timing) {
    return timing.p50 * MICROSECONDS_PER_MILLISECOND;
}

}  // namespace

BENCH_SCENARIO(
    "level-files",
    "the largest shipped level: compile time and bytes per block, decode time beside liblzma's raw decoder") {
    bench::Figures f;
    const std::optional<LevelFile> file = LargestShippedLevel();
    if (!file) {
        f["error"] = "no shipped level could be read under " + StreamingAssets().string();
        return f;
    }
    const double blocks = static_cast<double>(file->level.blocks.size());
    if (RawDecode(file->stream, file->data.size()) != file->data) {
        f["error"] = "liblzma's raw decoder does not give the bytes of " + file->address;
        return f;
    }

    const bench::Timing compile =
        bench::Measure(SAMPLES, [&] { (void)leveltools::CompileDesign(file->level, file->type); });
    const bench::Timing compress = bench::Measure(SAMPLES, [&] { (void)engine::CompressLzmaAlone(file->data); });
    const bench::Timing decompress = bench::Measure(SAMPLES, [&] { (void)engine::DecompressLzmaAlone(file->stream); });
    const bench::Timing raw = bench::Measure(SAMPLES, [&] { (void)RawDecode(file->stream, file->data.size()); });
    const bench::Timing decode = bench::Measure(SAMPLES, [&] { (void)LevelFormat::Decode(file->data, file->type); });
    const bench::Timing toBlocks = bench::Measure(
        SAMPLES, [&] { (void)LevelFormat::Decode(engine::DecompressLzmaAlone(file->stream), file->type); });

    f["level"] = file->address;
    f["blocks"] = file->level.blocks.size();
    f["file_bytes"] = file->stream.size();
    f["data_bytes"] = file->data.size();
    f["file_bytes_per_block"] = static_cast<double>(file->stream.size()) / blocks;
    f["data_bytes_per_block"] = static_cast<double>(file->data.size()) / blocks;
    f["compile_p50_us"] = Microseconds(compile);
    f["compile_p99_us"] = compile.p99 * MICROSECONDS_PER_MILLISECOND;
    f["compile_per_block_us"] = Microseconds(compile) / blocks;
    f["compile_lzma_share"] = compile.p50 > 0.0 ? compress.p50 / compile.p50 : 0.0;
    f["decompress_p50_us"] = Microseconds(decompress);
    f["liblzma_raw_p50_us"] = Microseconds(raw);
    f["decompress_over_raw"] = raw.p50 > 0.0 ? decompress.p50 / raw.p50 : 0.0;
    f["decode_blocks_p50_us"] = Microseconds(decode);
    f["file_to_blocks_p50_us"] = Microseconds(toBlocks);
    f["file_to_blocks_per_block_us"] = Microseconds(toBlocks) / blocks;
    return f;
}
