// Shared by the fuzz targets and the seed generator: how a raw decoder input
// is laid out, and a sink for expanded bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/Classes.h"

// A decoder input: Count as 4 little-endian bytes, an option byte, then the
// stored data. Positive counts are kept below 64 KiB so that a run stays fast.
struct DecoderInput {
    int32_t count = 0;
    bool mixed = false;         // option bit 0: stored bytes mixed with kFuzzKey
    bool stopProgress = false;  // option bit 1: the progress handler answers -1 once
    const uint8_t* stored = nullptr;
    size_t storedSize = 0;
};

constexpr int32_t kFuzzKey = 0x5EED1234;
constexpr int32_t kFuzzCountLimit = 1 << 16;

inline bool ParseDecoderInput(const uint8_t* data, size_t size, DecoderInput& in) {
    if (size < 5) return false;
    uint32_t raw = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
    in.count = static_cast<int32_t>(raw);
    if (in.count > 0) in.count %= kFuzzCountLimit;
    in.mixed = data[4] & 1;
    in.stopProgress = data[4] & 2;
    in.stored = data + 5;
    in.storedSize = size - 5;
    return true;
}

inline std::vector<uint8_t> MakeDecoderInput(int32_t count, uint8_t options, const std::vector<uint8_t>& stored) {
    std::vector<uint8_t> out(5);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
    out[4] = options;
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

// An output file that keeps nothing.
class NullStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override { return count; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};
