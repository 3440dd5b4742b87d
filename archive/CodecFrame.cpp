/*
 * Slow paths behind the frame's inline calls: Refill loads the next input chunk, no more than the
 * stored bytes still unread, reports progress and hands out its first byte; MakeRoom writes a full
 * output buffer and moves the limit stop; Flush writes the partial tail.
 */
#include "archive/CodecFrame.h"

#ifdef _WIN32
#include <windows.h>
void YieldTimeSlice() { Sleep(0); }
#else
#include <sched.h>
void YieldTimeSlice() { sched_yield(); }
#endif

CodecFrame::CodecFrame(TStream& input, TStream& output, const TShowProgressEvent& progress,
                       bool mixInput, int32_t key, int32_t storedSize)
    : input_(input), output_(output), progress_(progress),
      inPos_(inBuf_), inEnd_(inBuf_), inputRemaining_(storedSize),
      outPos_(outBuf_), outStop_(outBuf_ + kBufferSize), limitAtBufferStart_(kNoOutputLimit),
      mixInput_(mixInput) {
    uint32_t k = static_cast<uint32_t>(key);
    // Lowest key byte first, so unmixing XORs stored bytes with the key in little-endian order,
    // repeating every four bytes.
    for (int i = 0; i < 4; ++i) keyBytes_[i] = static_cast<uint8_t>(k >> (8 * i));
}

uint8_t CodecFrame::Refill() {
    // Set first so every early return reports exhaustion.
    inputExhausted_ = true;
    if (inputRemaining_ <= 0) return 0;
    int32_t n = input_.Read(inBuf_, std::min(kBufferSize, inputRemaining_));
    if (n <= 0) return 0;
    inputRemaining_ -= n;
    inPos_ = inBuf_;
    inEnd_ = inBuf_ + n;
    if (progress_) {
        bytesRead_ += n;
        int32_t percent = PercentOf(bytesRead_, bytesRead_ + inputRemaining_);
        progress_(percent);
        // The chunk stays buffered; its bytes are handed out with the flag set.
        if (percent == -1) return 0;
    }
    YieldTimeSlice();
    inputExhausted_ = false;
    uint8_t b = *inPos_++;
    return mixInput_ ? MixKeyByte(b) : b;
}

// Reached when the buffer is full or the output limit is about to run out.
void CodecFrame::MakeRoom() {
    int64_t limit = limitAtBufferStart_ - (outPos_ - outBuf_);
    // A stop set short of the buffer end leaves limit 0 here, so the write below always sends a
    // full buffer.
    if (limit <= 0) throw EUnableToCompress("Could not compress data");
    YieldTimeSlice();
    output_.WriteBuffer(outBuf_, kBufferSize);
    outPos_ = outBuf_;
    limitAtBufferStart_ = limit;
    outStop_ = outBuf_ + std::min<int64_t>(kBufferSize, limit);
}

void CodecFrame::Flush() {
    if (outPos_ != outBuf_) output_.WriteBuffer(outBuf_, static_cast<int32_t>(outPos_ - outBuf_));
}
