#include "codecs/Decoders.h"

// Placeholder until the decoder lands.
void LzhExpand(CodecFrame&, int32_t) {}
