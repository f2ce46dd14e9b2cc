#pragma once
// LZMA streams in the "alone" layout: 5 property bytes, a 64-bit little-endian size, the data.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace engine {

struct LzmaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Decodes a whole stream; throws LzmaError for an empty, truncated or corrupt stream.
std::vector<uint8_t> DecompressLzmaAlone(std::span<const uint8_t> stream);
// Encodes bytes with the given preset (0..9), writing the exact size into the header.
std::vector<uint8_t> CompressLzmaAlone(std::span<const uint8_t> data, uint32_t preset = 6);

}  // namespace engine
