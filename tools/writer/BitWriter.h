// Bits into bytes, each byte filled from its most significant bit down, as
// both Huffman-coded methods read them.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    // The low n bits of value (n up to 24), highest first.
    void Put(uint32_t value, unsigned n) {
        if (n == 0) return;
        acc_ = (acc_ << n) | (value & ((1u << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<uint8_t>(acc_ >> count_));
        }
        acc_ &= (1u << count_) - 1;
    }
    // Pads the last byte with zero bits.
    void Flush() {
        if (count_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - count_)));
        acc_ = 0;
        count_ = 0;
    }
    uint64_t BitsWritten() const { return out_.size() * 8ull + count_; }

private:
    std::vector<uint8_t>& out_;
    uint32_t acc_ = 0;
    unsigned count_ = 0;
};
