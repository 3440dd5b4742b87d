// The two Huffman-coded sliding-dictionary decoders. Each reads and writes only
// through the codec frame and produces Count bytes (a last match may overrun).
#pragma once

#include <cstdint>

#include "archive/CodecFrame.h"

ZOAK_EXCEPTION_CLASS(ELZHBadDecodeTable);  // "Bad decode table in archive!"

// Adaptive Huffman over a 4096-byte window (method 2, "LZH").
void LzhExpand(CodecFrame& frame, int32_t count);
// Static Huffman blocks over an 8192-byte window (method 4, "LH5").
void Lh5Expand(CodecFrame& frame, int32_t count);
