// Writes ZOAK archives: the header, entries encoded by their method, the
// checksum, and the key (locking and mixing of coded entries).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Compress.h"

struct TWriterEntry {
    std::string Name;            // relative, "\" between directories
    std::vector<uint8_t> Data;   // the file's bytes
    int32_t FileDate = 0x28210000;  // MS-DOS date and time, local (2000-01-01 00:00)
    int16_t Attributes = 0x20;
};

// Sum of the bytes, wrapping: the checksum of expanded data.
uint32_t ByteSum(const uint8_t* data, size_t size);
// Stored data of one entry of the given method index (0, 1, 2 or 4).
std::vector<uint8_t> EncodeMethod(int method, const std::vector<uint8_t>& data);
// Exclusive-or with the key's bytes, least significant first, from offset 0.
void MixWithKey(std::vector<uint8_t>& stored, int32_t key);
// Method index of an id in the table ("NON", "RLE", "LZH", "LH5"), or -1.
int MethodIndexOfId(const std::string& id);

// Appends one entry exactly as given (tests use it to forge entries).
void AppendEntry(std::vector<uint8_t>& archive, const TEntryHeader& header, const std::string& name,
                 const std::vector<uint8_t>& stored);
void AppendArchiveHeader(std::vector<uint8_t>& archive, const std::string& methodId, int32_t totalSize,
                         int32_t keyFlag, uint8_t archiveType = caMulti);

// A whole archive of the given method. With a key other than 0 every entry is
// locked (Lock 2), its checksum carries the key, and coded data are mixed.
std::vector<uint8_t> WriteArchive(const std::string& methodId, int32_t key, const std::vector<TWriterEntry>& entries);
