/*
 * Builds a whole archive in memory: one archive header, then for each entry its header image, its
 * name bytes and its stored data. WriteArchive resolves the method id to an index and checks every
 * size against the signed 32-bit and 16-bit header fields before casting. It then encodes each
 * entry, mixes it with the key when coded, and appends it. The checksum is taken over the expanded
 * bytes, not the stored ones.
 */
#include "tools/writer/ArchiveWriter.h"

#include "tools/writer/Encoders.h"

uint32_t ByteSum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

std::vector<uint8_t> EncodeMethod(int method, const std::vector<uint8_t>& data) {
    switch (method) {
    case 1: return RleEncode(data.data(), data.size());
    case 2: return LzhEncode(data.data(), data.size());
    case 4: return Lh5Encode(data.data(), data.size());
    default: return data;
    }
}

void MixWithKey(std::vector<uint8_t>& stored, int32_t key) {
    const uint32_t k = static_cast<uint32_t>(key);
    // Byte i is XORed with key byte i mod 4, least significant first; with key 0x01020304, bytes
    // 0, 1, 2, 3 get 0x04, 0x03, 0x02, 0x01, and byte 4 gets 0x04 again.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] ^= static_cast<uint8_t>(k >> (8 * (i & 3)));
}

int MethodIndexOfId(const std::string& id) {
    for (int i = 0; i < 5; ++i)
        if (i != 3 && id == MethodIds[i]) return i;
    return -1;
}

void AppendEntry(std::vector<uint8_t>& archive, const TEntryHeader& header, const std::string& name,
                 const std::vector<uint8_t>& stored) {
    uint8_t image[kEntryHeaderSize];
    EncodeEntryHeader(header, image);
    archive.insert(archive.end(), image, image + kEntryHeaderSize);
    archive.insert(archive.end(), name.begin(), name.end());
    archive.insert(archive.end(), stored.begin(), stored.end());
}

void AppendArchiveHeader(std::vector<uint8_t>& archive, const std::string& methodId, int32_t totalSize,
                         int32_t keyFlag, uint8_t archiveType) {
    TArchiveHeader h;
    const uint8_t magic[5] = {'Z', 'O', 'A', 'K', 0x1A};
    for (int i = 0; i < 5; ++i) h.Magic[i] = magic[i];
    // The id is truncated or space-padded to three characters, so "LZ" becomes "LZ ".
    for (int i = 0; i < 3; ++i) h.MethodId[i] = i < static_cast<int>(methodId.size()) ? methodId[i] : ' ';
    h.TotalSize = totalSize;
    h.ArchiveType = archiveType;
    h.Reserved = 0;
    h.KeyFlag = keyFlag;
    uint8_t image[kArchiveHeaderSize];
    EncodeArchiveHeader(h, image);
    archive.insert(archive.end(), image, image + kArchiveHeaderSize);
}

std::vector<uint8_t> WriteArchive(const std::string& methodId, int32_t key, const std::vector<TWriterEntry>& entries) {
    const int method = MethodIndexOfId(methodId);
    if (method < 0) throw Exception("Unknown method " + methodId);
    uint64_t total = 0;
    for (const TWriterEntry& e : entries) total += e.Data.size();
    // TotalSize is an int32_t, so the sum of expanded sizes must fit below 2^31.
    if (total > 0x7FFFFFFFu) throw Exception("Archive too large");
    std::vector<uint8_t> archive;
    // Only a positive key sets the locked flag, while any nonzero key still locks and mixes
    // entries.
    AppendArchiveHeader(archive, methodId, static_cast<int32_t>(total), key > 0 ? kKeyFlagLocked : 0);
    for (const TWriterEntry& e : entries) {
        if (e.Data.size() > 0x7FFFFFFFu || e.Name.size() > 0x7FFFu) throw Exception("Entry too large: " + e.Name);
        std::vector<uint8_t> stored = EncodeMethod(method, e.Data);
        if (stored.size() > 0x7FFFFFFFu) throw Exception("Entry too large: " + e.Name);
        // Method 0 data stays unmixed even with a key.
        if (key != 0 && method != 0) MixWithKey(stored, key);
        TEntryHeader h;
        h.NameLength = static_cast<int16_t>(e.Name.size());
        h.FileDate = e.FileDate;
        h.Attributes = e.Attributes;
        h.ExpandedSize = static_cast<int32_t>(e.Data.size());
        h.StoredSize = static_cast<int32_t>(stored.size());
        h.Method = static_cast<uint8_t>(method);
        // The sum wraps in unsigned arithmetic; bytes {1, 2} with key 5 give 8.
        h.Checksum = static_cast<int32_t>(ByteSum(e.Data.data(), e.Data.size()) + static_cast<uint32_t>(key));
        h.Lock = key != 0 ? 2 : 0;
        AppendEntry(archive, h, e.Name, stored);
    }
    return archive;
}
