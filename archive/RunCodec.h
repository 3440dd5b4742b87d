// Runs the decoder of one coded entry over a codec frame.
#pragma once

#include <cstdint>

#include "archive/CodecFrame.h"

constexpr uint8_t RleMarker = 0x94;

// Expands StoredSize bytes of input (method 1, 2 or 4) into output and hands
// back the checksum of the bytes written. keyMixed: the entry's Lock is 2;
// the stored bytes are then unmixed with key unless key is 0.
void RunCodec(TStream& output, TStream& input, bool keyMixed, int method, int32_t ExpandedSize,
              int32_t StoredSize, int32_t key, const TShowProgressEvent& progress, int32_t& checksum);

// Run-length decoder (method 1); ends where the stored data end.
void RleExpand(CodecFrame& frame);
