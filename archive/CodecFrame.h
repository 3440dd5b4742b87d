// The buffered byte source and sink under the decoders. One frame serves one
// coded entry: 8192-byte input and output buffers, the output checksum, key
// unmixing of locked data and the progress report. Decoders touch data only
// through CodecReadByte, InputExhausted and CodecWriteByte, which stay inline:
// they are the inner loop of every expansion.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "framework/Classes.h"

using TShowProgressEvent = std::function<void(int32_t& PercentageDone)>;

ZOAK_EXCEPTION_CLASS(EUnableToCompress);  // "Could not compress data"

// Integer percentage of done in total (total at least 1).
inline int32_t PercentOf(int32_t done, int32_t total) {
    if (total <= 100000) return static_cast<int32_t>(static_cast<int64_t>(done) * 100 / total);
    return done / (total / 100);
}

// Gives the rest of the time slice to other threads (Sleep(0) on Windows).
void YieldTimeSlice();

class CodecFrame {
public:
    static constexpr int32_t kBufferSize = 8192;
    static constexpr int32_t kNoOutputLimit = 2147483647;

    // input stands at the entry's stored data; mixInput is "Key != 0 and Lock == 2".
    CodecFrame(TStream& input, TStream& output, const TShowProgressEvent& progress,
               bool mixInput, int32_t key, int32_t storedSize);
    CodecFrame(const CodecFrame&) = delete;
    CodecFrame& operator=(const CodecFrame&) = delete;

    // The next stored byte, unmixed. The call that finds no stored byte left
    // returns 0 and sets InputExhausted; so does every later call.
    uint8_t CodecReadByte() {
        if (inPos_ != inEnd_) {
            uint8_t b = *inPos_++;
            return mixInput_ ? MixKeyByte(b) : b;
        }
        return Refill();
    }
    bool InputExhausted() const { return inputExhausted_; }
    // Stored bytes that CodecReadByte hands out before its next refill. A
    // decoder may take these ahead of need: refills still happen exactly when
    // it asks for the byte after them.
    size_t BufferedInput() const { return static_cast<size_t>(inEnd_ - inPos_); }
    // The next n buffered bytes (n <= BufferedInput(), up to 8), unmixed,
    // appended to value from its low end; as n CodecReadByte calls give them.
    uint64_t TakeBufferedInput(uint64_t value, unsigned n) {
        if (n == 0) return value;
        if (inEnd_ - inPos_ < 8) {
            for (unsigned i = 0; i < n; ++i) {
                uint8_t b = *inPos_++;
                value = (value << 8) | (mixInput_ ? MixKeyByte(b) : b);
            }
            return value;
        }
        uint64_t next8 = PeekInput8();
        SkipInput(n);
        return (n == 8 ? 0 : value << (8 * n)) | (next8 >> (64 - 8 * n));
    }

    // For a decoder that keeps its bits at the top of a 64-bit word, the
    // `count` (below 64) valid ones first: ORs the next 8 buffered bytes in
    // below them and takes as many whole bytes as fit; gives the new count,
    // 56 to 63. The bits past it belong to the next byte, which the next call
    // ORs in again, unchanged. Needs BufferedInput() >= 8.
    unsigned TopUpBits(uint64_t& acc, unsigned count) {
        acc |= PeekInput8() >> count;
        unsigned k = (63 - count) >> 3;
        SkipInput(k);
        return count + 8 * k;
    }

    void CodecWriteByte(uint8_t b) {
        if (outPos_ == outStop_) MakeRoom();
        *outPos_++ = b;
        checksum_ += b;
    }
    // n bytes as n CodecWriteByte calls would take them: same flush points,
    // output limit and checksum, but copied and summed a buffer span at a time.
    void CodecWriteBytes(const uint8_t* p, size_t n) {
        while (n != 0) {
            if (outPos_ == outStop_) MakeRoom();
            size_t k = std::min<size_t>(n, static_cast<size_t>(outStop_ - outPos_));
            std::memcpy(outPos_, p, k);
            uint32_t sum = 0;
            for (size_t i = 0; i < k; ++i) sum += p[i];
            outPos_ += k;
            checksum_ += sum;
            p += k;
            n -= k;
        }
    }

    // n copies of b, as n CodecWriteByte calls would take them.
    void CodecWriteRun(uint8_t b, int32_t n) {
        while (n > 0) {
            if (outPos_ == outStop_) MakeRoom();
            int32_t k = std::min<int32_t>(n, static_cast<int32_t>(outStop_ - outPos_));
            std::memset(outPos_, b, static_cast<size_t>(k));
            outPos_ += k;
            checksum_ += static_cast<uint32_t>(b) * static_cast<uint32_t>(k);
            n -= k;
        }
    }

    uint8_t MixKeyByte(uint8_t b) {
        b ^= keyBytes_[keyPos_];
        keyPos_ = (keyPos_ + 1) & 3;
        return b;
    }

    // Writes what the output buffer still holds (the end of RunCodec).
    void Flush();
    uint32_t OutputChecksum() const { return checksum_; }

    // RLE decoder state, kept with the frame.
    uint8_t RleLast = 0;
    int32_t RleCount = 0;

private:
    // The next 8 buffered bytes (at least 8 are there), unmixed, the first
    // one highest; SkipInput takes n of them.
    uint64_t PeekInput8() const {
        const uint8_t* p = inPos_;
        uint64_t next8 = uint64_t{p[0]} << 56 | uint64_t{p[1]} << 48 | uint64_t{p[2]} << 40 |
                         uint64_t{p[3]} << 32 | uint64_t{p[4]} << 24 | uint64_t{p[5]} << 16 |
                         uint64_t{p[6]} << 8 | uint64_t{p[7]};
        if (!mixInput_) return next8;
        uint32_t k = uint32_t{keyBytes_[keyPos_]} << 24 | uint32_t{keyBytes_[(keyPos_ + 1) & 3]} << 16 |
                     uint32_t{keyBytes_[(keyPos_ + 2) & 3]} << 8 | keyBytes_[(keyPos_ + 3) & 3];
        return next8 ^ (uint64_t{k} << 32 | k);
    }
    void SkipInput(unsigned n) {
        inPos_ += n;
        if (mixInput_) keyPos_ = (keyPos_ + n) & 3;
    }
    uint8_t Refill();
    void MakeRoom();

    TStream& input_;
    TStream& output_;
    TShowProgressEvent progress_;  // a copy of the component's handler

    const uint8_t* inPos_;
    const uint8_t* inEnd_;
    int32_t inputRemaining_;
    int32_t bytesRead_ = 0;
    bool inputExhausted_ = false;

    uint8_t* outPos_;
    uint8_t* outStop_;              // buffer end, or where the output limit runs out
    int64_t limitAtBufferStart_;    // OutputLimit when outPos_ was at the buffer's start
    uint32_t checksum_ = 0;

    bool mixInput_;
    uint8_t keyBytes_[4];
    unsigned keyPos_ = 0;

    uint8_t inBuf_[kBufferSize];
    uint8_t outBuf_[kBufferSize];
};
