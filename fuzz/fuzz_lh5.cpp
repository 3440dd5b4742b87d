// The LH5 decoder on raw streams with a fuzzed Count.
#include "fuzz/DecoderTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return RunDecoderTarget(data, size, Lh5Expand);
}
