#include "tools/writer/Encoders.h"

#include "framework/SysUtils.h"

// Placeholder until the encoder lands.
std::vector<uint8_t> LzhEncode(const uint8_t*, size_t) { throw Exception("LZH encoder not available"); }
