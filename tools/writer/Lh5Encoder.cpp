#include "tools/writer/Encoders.h"

#include "framework/SysUtils.h"

// Placeholder until the encoder lands.
std::vector<uint8_t> Lh5Encode(const uint8_t*, size_t) { throw Exception("LH5 encoder not available"); }
