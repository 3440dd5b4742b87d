#include "archive/RunCodec.h"

void RleExpand(CodecFrame& frame) {
    for (;;) {
        uint8_t b = frame.CodecReadByte();
        if (frame.InputExhausted()) return;
        if (b != RleMarker) {
            frame.CodecWriteByte(b);
        } else {
            // A count of 0 (also when the input has just run out) is a literal marker.
            frame.RleCount = frame.CodecReadByte();
            if (frame.RleCount == 0) {
                frame.CodecWriteByte(RleMarker);
            } else {
                frame.CodecWriteRun(frame.RleLast, frame.RleCount - 1);
            }
        }
        frame.RleLast = b;
    }
}
