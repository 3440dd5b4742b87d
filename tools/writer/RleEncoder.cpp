/*
 * Run-length codes a buffer: each run of 3 to 255 equal bytes becomes the byte, the marker and the
 * count, and each input marker becomes the marker then zero.
 */
#include "tools/writer/Encoders.h"

#include "archive/RunCodec.h"

std::vector<uint8_t> RleEncode(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size + size / 8 + 16);
    size_t i = 0;
    while (i < size) {
        const uint8_t b = data[i];
        if (b == RleMarker) {  // the marker is escaped, never run-shortened
            out.push_back(RleMarker);
            out.push_back(0);
            ++i;
            continue;
        }
        // Runs stop at 255 so the count fits a byte: 300 equal bytes give counts 255 and 45.
        size_t run = 1;
        while (run < 255 && i + run < size && data[i + run] == b) ++run;
        if (run >= 3) {
            // The count includes the literal that starts the group.
            out.push_back(b);
            out.push_back(RleMarker);
            out.push_back(static_cast<uint8_t>(run));
            i += run;
        } else {
            out.push_back(b);
            ++i;
        }
    }
    return out;
}
