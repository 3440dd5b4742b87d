// The body of a raw-stream decoder target: one expansion through a frame,
// with the options of the input's option byte.
#pragma once

#include "archive/CodecFrame.h"
#include "codecs/Decoders.h"
#include "fuzz/FuzzSupport.h"

template <typename Decoder>
int RunDecoderTarget(const uint8_t* data, size_t size, Decoder decode) {
    DecoderInput in;
    if (!ParseDecoderInput(data, size, in)) return 0;
    TReadOnlyMemoryStream input(in.stored, static_cast<int64_t>(in.storedSize));
    NullStream output;
    int calls = 0;
    TShowProgressEvent progress;
    if (in.stopProgress)
        progress = [&calls](int32_t& percent) {
            if (++calls == 1) percent = -1;
        };
    CodecFrame frame(input, output, progress, in.mixed, kFuzzKey, static_cast<int32_t>(in.storedSize));
    try {
        decode(frame, in.count);
        frame.Flush();
    } catch (const ELZHBadDecodeTable&) {
    }
    return 0;
}
