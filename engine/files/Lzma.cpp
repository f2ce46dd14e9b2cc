/*
 * Converts byte buffers to and from LZMA "alone" streams with liblzma, wholly in memory. Decoding
 * reads the size field first, uses it to choose the output buffer and to know when to stop, and
 * grows the buffer only when the size is unknown. Encoding runs liblzma to the end of the stream
 * and then patches the real size into the header. Failures on either side surface as LzmaError.
 */
#include "engine/files/Lzma.h"

#include <lzma.h>

#include <string>

namespace engine {
namespace {

constexpr size_t HEADER_SIZE = 13;                      // 5 property bytes + 8 size bytes
// All 64 bits set in the size field means the length isn't recorded, and the decoder has to rely
// on the end marker.
constexpr uint64_t UNKNOWN_SIZE = ~static_cast<uint64_t>(0);
constexpr uint64_t DECODER_MEMORY_LIMIT = 256u << 20;  // bytes; level files are tiny
constexpr uint64_t MAX_DECODED_SIZE = 64u << 20;        // bytes; refuses absurd size fields

std::string Describe(lzma_ret code) {
    switch (code) {
        case LZMA_MEM_ERROR: return "out of memory";
        case LZMA_MEMLIMIT_ERROR: return "needs more memory than allowed";
        case LZMA_FORMAT_ERROR: return "not an LZMA stream";
        case LZMA_OPTIONS_ERROR: return "unsupported LZMA options";
        case LZMA_DATA_ERROR: return "corrupt data";
        case LZMA_BUF_ERROR: return "the stream ends early";
        default: return "error " + std::to_string(static_cast<int>(code));
    }
}

}  // namespace

std::vector<uint8_t> DecompressLzmaAlone(std::span<const uint8_t> stream) {
    if (stream.size() < HEADER_SIZE) throw LzmaError("LZMA stream too short for its header");
    uint64_t size = 0;
    // Little-endian, so the loop starts at the highest byte: size bytes 00 01 00 00 00 00 00 00
    // give 256.
    for (int i = 7; i >= 0; --i) size = (size << 8) | stream[5 + static_cast<size_t>(i)];
    if (size != UNKNOWN_SIZE && size > MAX_DECODED_SIZE)
        throw LzmaError("LZMA stream claims " + std::to_string(size) + " bytes, more than allowed");

    lzma_stream strm = LZMA_STREAM_INIT;
    lzma_ret ret = lzma_alone_decoder(&strm, DECODER_MEMORY_LIMIT);
    if (ret != LZMA_OK) throw LzmaError("LZMA decoder: " + Describe(ret));
    // With an unknown size this is just a first guess, grown below: a 100-byte stream starts with
    // 1424 bytes.
    std::vector<uint8_t> out(size == UNKNOWN_SIZE ? stream.size() * 4 + 1024 : static_cast<size_t>(size));
    strm.next_in = stream.data();
    strm.avail_in = stream.size();
    size_t produced = 0;
    while (true) {
        if (produced == out.size()) {
            if (size != UNKNOWN_SIZE) break;  // got every byte the header promised
            if (out.size() >= MAX_DECODED_SIZE) {
                lzma_end(&strm);
                throw LzmaError("LZMA stream decodes to more than allowed");
            }
            out.resize(out.size() * 2);
        }
        // Set again on each pass, because resize may have moved the buffer.
        strm.next_out = out.data() + produced;
        strm.avail_out = out.size() - produced;
        ret = lzma_code(&strm, LZMA_FINISH);
        produced = out.size() - strm.avail_out;
        if (ret == LZMA_STREAM_END) break;
        if (ret != LZMA_OK) {
            lzma_end(&strm);
            throw LzmaError("LZMA decoder: " + Describe(ret));
        }
        // All input is used up while output space remains, so another call could not make
        // progress. A full buffer is different: the decoder may still hold bytes, and the loop
        // goes round again.
        if (strm.avail_in == 0 && strm.avail_out != 0) {
            lzma_end(&strm);
            throw LzmaError("LZMA decoder: the stream ends early");
        }
    }
    lzma_end(&strm);
    // Catches an end marker that comes too soon, such as after 60 bytes when the header promised
    // 100.
    if (size != UNKNOWN_SIZE && produced != size)
        throw LzmaError("LZMA decoder: got " + std::to_string(produced) + " of " + std::to_string(size) + " bytes");
    out.resize(produced);
    return out;
}

std::vector<uint8_t> CompressLzmaAlone(std::span<const uint8_t> data, uint32_t preset) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, preset)) throw LzmaError("unsupported LZMA preset");
    lzma_stream strm = LZMA_STREAM_INIT;
    lzma_ret ret = lzma_alone_encoder(&strm, &options);
    if (ret != LZMA_OK) throw LzmaError("LZMA encoder: " + Describe(ret));
    std::vector<uint8_t> out(data.size() + data.size() / 2 + 1024);
    strm.next_in = data.data();
    strm.avail_in = data.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    // LZMA_OK means the encoder stopped for lack of output space, so the buffer doubles and both
    // output fields are set again past the bytes already written.
    while ((ret = lzma_code(&strm, LZMA_FINISH)) == LZMA_OK) {
        const size_t used = out.size() - strm.avail_out;
        out.resize(out.size() * 2);
        strm.next_out = out.data() + used;
        strm.avail_out = out.size() - used;
    }
    const size_t used = out.size() - strm.avail_out;
    lzma_end(&strm);
    if (ret != LZMA_STREAM_END) throw LzmaError("LZMA encoder: " + Describe(ret));
    out.resize(used);
    // The alone encoder writes "size unknown" with an end marker; record the real size, as the
    // shipped level files do, so readers can decode exactly that many bytes.
    uint64_t size = data.size();
    // Lowest byte first: 300 is 0x012C, so out[5] becomes 0x2C and out[6] becomes 0x01.
    for (int i = 0; i < 8; ++i) out[5 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    return out;
}

}  // namespace engine
