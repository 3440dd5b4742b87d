#include "codecs/Decoders.h"

// Placeholder until the decoder lands.
void Lh5Expand(CodecFrame&, int32_t) {}
