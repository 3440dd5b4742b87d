// The circular window of a sliding-dictionary decoder is also where expanded
// bytes wait before they go to the frame: the bytes from `pending` up to the
// write position. They are handed over a span at a time (CodecWriteBytes), in
// the same order and with the same flush points as one CodecWriteByte per
// byte; a decoder flushes before anything the frame does that the outside can
// see between two writes (an input refill with its progress call, an error of
// its own), when the window wraps, and at its end.
#pragma once

#include <cstdint>
#include <cstring>

#include "archive/CodecFrame.h"

inline void FlushWindow(CodecFrame& frame, const uint8_t* window, unsigned& pending, unsigned pos) {
    if (pos != pending) frame.CodecWriteBytes(window + pending, pos - pending);
    pending = pos;
}

// Stores b at pos and gives the next write position.
template <unsigned Size>
inline unsigned PutByte(CodecFrame& frame, uint8_t* window, unsigned pos, unsigned& pending, uint8_t b) {
    static_assert((Size & (Size - 1)) == 0, "window size must be a power of two");
    window[pos] = b;
    if (++pos != Size) return pos;
    FlushWindow(frame, window, pending, pos);
    pending = 0;
    return 0;
}

// Copies length bytes that start distance + 1 bytes back and gives the next
// write position. Each byte is stored before the next is read, so an
// overlapping match repeats its own output. The fast path copies 8 bytes at a
// time, which gives the same wherever the source lies at least 8 bytes behind
// or anywhere ahead; its last chunk may run past the match, so the 8 bytes
// behind the match are put back.
template <unsigned Size>
inline unsigned CopyMatch(CodecFrame& frame, uint8_t* window, unsigned pos, unsigned& pending, unsigned distance,
                          unsigned length) {
    constexpr unsigned kMask = Size - 1;
    unsigned start = (pos - distance - 1) & kMask;
    if (pos + length + 8 <= Size && start + length + 8 <= Size && (start > pos || pos - start >= 8)) {
        uint8_t* to = window + pos;
        const uint8_t* from = window + start;
        uint8_t saved[8], chunk[8];
        std::memcpy(saved, to + length, 8);
        for (unsigned k = 0; k < length; k += 8) {
            std::memcpy(chunk, from + k, 8);
            std::memcpy(to + k, chunk, 8);
        }
        std::memcpy(to + length, saved, 8);
        return pos + length;
    }
    for (unsigned k = 0; k < length; ++k) pos = PutByte<Size>(frame, window, pos, pending, window[(start + k) & kMask]);
    return pos;
}
