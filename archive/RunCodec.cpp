#include "archive/RunCodec.h"

#include <memory>

#include "codecs/Decoders.h"

void RunCodec(TStream& output, TStream& input, bool keyMixed, int method, int32_t ExpandedSize,
              int32_t StoredSize, int32_t key, const TShowProgressEvent& progress, int32_t& checksum) {
    // The frame holds both buffers; it goes on every way out, and an error
    // from the decoder drops what the output buffer still holds.
    auto frame = std::make_unique<CodecFrame>(input, output, progress, keyMixed && key != 0, key, StoredSize);
    switch (method) {
    case 1: RleExpand(*frame); break;
    case 2: LzhExpand(*frame, ExpandedSize); break;
    case 4: Lh5Expand(*frame, ExpandedSize); break;
    default: break;
    }
    checksum = static_cast<int32_t>(frame->OutputChecksum());
    frame->Flush();
}
