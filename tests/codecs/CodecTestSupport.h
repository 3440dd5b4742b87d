// Scaffolding for the decoder tests: running a decoder over stored bytes the
// way RunCodec does, sample contents, and a bit writer for hand-made streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/Decoders.h"
#include "tools/writer/Encoders.h"

using Bytes = std::vector<uint8_t>;

enum class Method { Lzh, Lh5 };

inline const char* NameOf(Method m) { return m == Method::Lzh ? "LZH" : "LH5"; }

struct Expanded {
    Bytes data;
    uint32_t checksum = 0;
};

// Expands stored through a fresh frame with Count count.
inline Expanded Expand(Method m, const Bytes& stored, int32_t count) {
    TMemoryStream in(stored), out;
    CodecFrame frame(in, out, nullptr, false, 0, static_cast<int32_t>(stored.size()));
    if (m == Method::Lzh) LzhExpand(frame, count);
    else Lh5Expand(frame, count);
    frame.Flush();
    return {out.Data(), frame.OutputChecksum()};
}

inline Bytes Encode(Method m, const Bytes& data) {
    return m == Method::Lzh ? LzhEncode(data.data(), data.size()) : Lh5Encode(data.data(), data.size());
}

inline uint32_t SumOf(const Bytes& b) {
    uint32_t s = 0;
    for (uint8_t x : b) s += x;
    return s;
}

// A small deterministic generator (xorshift), the same on every platform.
struct TestRng {
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

inline Bytes TextSample(size_t size) {
    static const char* const words[] = {"the", "archive", "expands", "into", "a", "directory", "and",
                                        "each", "file", "keeps", "its", "date", "setup", "wizard",
                                        "FTP", "server", "password", "of", "user", "install"};
    TestRng rng{12345};
    Bytes out;
    while (out.size() < size) {
        std::string w = words[rng.Next() % 20];
        out.insert(out.end(), w.begin(), w.end());
        out.push_back(rng.Next() % 9 == 0 ? '\n' : ' ');
    }
    out.resize(size);
    return out;
}

// Structured binary: records of small integers, addresses and some noise.
inline Bytes BinarySample(size_t size) {
    TestRng rng{777};
    Bytes out;
    uint32_t base = 0x00401000;
    while (out.size() < size) {
        uint32_t kind = rng.Next() % 4;
        uint32_t v = kind == 0 ? base + (rng.Next() % 64) * 4 : kind == 1 ? rng.Next() % 16 : rng.Next();
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
        if (kind == 3) out.push_back(0xE8);
    }
    out.resize(size);
    return out;
}

inline Bytes RandomSample(size_t size, uint32_t seed = 99) {
    TestRng rng{seed};
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng.Next() >> 13);
    return out;
}

inline Bytes RunsSample(size_t size) {
    TestRng rng{4242};
    Bytes out;
    while (out.size() < size) out.insert(out.end(), 1 + rng.Next() % 700, static_cast<uint8_t>(rng.Next()));
    out.resize(size);
    return out;
}

// Bits, most significant first, packed into bytes; the last byte is padded
// with zero bits.
class TestBits {
public:
    TestBits& Put(uint32_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;) Bit((value >> i) & 1);
        return *this;
    }
    TestBits& Bit(unsigned b) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
        ++used_;
        return *this;
    }
    // A bit string such as "0110".
    TestBits& Code(const std::string& bits) {
        for (char c : bits) Bit(c == '1');
        return *this;
    }
    Bytes Done() const { return bytes_; }

private:
    Bytes bytes_;
    size_t used_ = 0;
};

// Canonical codes for code lengths, as bit strings (shorter codes first,
// equal lengths in symbol order).
inline std::vector<std::string> CanonicalCodes(const std::vector<int>& lengths) {
    std::vector<std::string> codes(lengths.size());
    uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        for (size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != len) continue;
            std::string bits;
            for (int i = len - 1; i >= 0; --i) bits += ((code >> i) & 1) ? '1' : '0';
            codes[s] = bits;
            ++code;
        }
        code <<= 1;
    }
    return codes;
}
