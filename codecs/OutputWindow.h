// The circular window of a sliding-dictionary decoder, which is also where
// expanded bytes wait before they go to the frame. Bytes are handed over a
// span at a time (CodecWriteBytes), in the same order and with the same flush
// points as one CodecWriteByte per byte; the decoder calls Flush before
// anything the frame does that the outside can see between two writes (an
// input refill with its progress call, an error of its own) and at its end.
#pragma once

#include <cstdint>
#include <cstring>

#include "archive/CodecFrame.h"

template <unsigned Size>
struct OutputWindow {
    static_assert((Size & (Size - 1)) == 0, "window size must be a power of two");
    static constexpr unsigned kMask = Size - 1;

    CodecFrame& frame;
    uint8_t* bytes;        // Size bytes
    unsigned pos;          // where the next byte goes
    unsigned pending;      // bytes from here to pos are not yet with the frame

    void Flush() {
        if (pos != pending) frame.CodecWriteBytes(bytes + pending, pos - pending);
        pending = pos;
    }

    void Put(uint8_t b) {
        bytes[pos] = b;
        if (++pos == Size) Wrap();
    }

    // Copies length bytes that start distance + 1 bytes back. Each byte is
    // stored before the next is read, so an overlapping match repeats its own
    // output. The fast path copies 8 bytes at a time, which gives the same
    // wherever the source lies at least 8 bytes behind or anywhere ahead; the
    // last chunk may run past the match, so the 8 bytes behind it are put back.
    void CopyMatch(unsigned distance, unsigned length) {
        unsigned start = (pos - distance - 1) & kMask;
        if (pos + length + 8 <= Size && start + length + 8 <= Size && (start > pos || pos - start >= 8)) {
            uint8_t* to = bytes + pos;
            const uint8_t* from = bytes + start;
            uint8_t saved[8], chunk[8];
            std::memcpy(saved, to + length, 8);
            for (unsigned k = 0; k < length; k += 8) {
                std::memcpy(chunk, from + k, 8);
                std::memcpy(to + k, chunk, 8);
            }
            std::memcpy(to + length, saved, 8);
            pos += length;
            return;
        }
        for (unsigned k = 0; k < length; ++k) Put(bytes[(start + k) & kMask]);
    }

private:
    void Wrap() {
        Flush();
        pos = pending = 0;
    }
};
