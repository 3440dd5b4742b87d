// Encoders of the coded methods, for the archive writer (zoak pack), tests,
// benchmarks and fuzz seeds. Each returns the stored data of one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> RleEncode(const uint8_t* data, size_t size);
std::vector<uint8_t> LzhEncode(const uint8_t* data, size_t size);
std::vector<uint8_t> Lh5Encode(const uint8_t* data, size_t size);
