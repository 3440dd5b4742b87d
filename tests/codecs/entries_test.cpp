// LZH and LH5 entries through the archive engine: locked entries with the
// right key, no key and a wrong key, damaged data, and whole archives.
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/codecs/CodecTestSupport.h"

namespace {

constexpr int32_t kKey = 0x5EED1234;

struct Outcome {
    std::string error;  // empty when the entry expanded
    Bytes data;
    int64_t consumed = 0;
};

// One entry of the method (2 or 4) through ExpandEntry. Lock 2 mixes the
// stored data with kKey; any Lock above 0 adds kKey to the checksum.
Outcome ExpandOne(int method, const Bytes& data, int32_t lock, int32_t key, size_t damageAt = 0) {
    Bytes stored = EncodeMethod(method, data);
    if (damageAt > 0) stored[damageAt] ^= 0x10;
    if (lock == 2) MixWithKey(stored, kKey);
    uint32_t checksum = SumOf(data) + (lock > 0 ? static_cast<uint32_t>(kKey) : 0u);
    TMemoryStream source(stored), dest;
    TArchiveExpander expander;
    expander.Key = key;
    Outcome o;
    try {
        expander.ExpandEntry(dest, source, static_cast<int32_t>(stored.size()), static_cast<int32_t>(data.size()),
                             static_cast<int32_t>(checksum), static_cast<uint8_t>(method), method == 2 ? "LZH" : "LH5",
                             lock);
        o.data = dest.Data();
    } catch (const Exception& e) {
        o.error = e.Message();
    }
    o.consumed = source.Position();
    return o;
}

const char* const kInvalidKey = "File locked -- valid key required";
const char* const kBadChecksum = "Bad checksum during expansion -- data may be invalid";

TEST(CodedEntries, LockedEntriesNeedTheirKey) {
    Bytes data = TextSample(30000);
    for (int method : {2, 4}) {
        SCOPED_TRACE(method);
        Outcome right = ExpandOne(method, data, 2, kKey);
        EXPECT_EQ(right.error, "");
        EXPECT_TRUE(right.data == data);

        Outcome none = ExpandOne(method, data, 2, 0);
        EXPECT_EQ(none.error, kInvalidKey);
        EXPECT_EQ(none.consumed, 0);  // refused before anything is read

        EXPECT_EQ(ExpandOne(method, data, 2, kKey + 1).error, kInvalidKey);
        EXPECT_EQ(ExpandOne(method, data, 2, -kKey).error, kInvalidKey);

        // Locked but not mixed: only the checksum carries the key.
        Outcome plain = ExpandOne(method, data, 1, kKey);
        EXPECT_EQ(plain.error, "");
        EXPECT_TRUE(plain.data == data);
    }
}

TEST(CodedEntries, DamagedDataEndsInTheChecksumError) {
    Bytes data = TextSample(30000);
    for (int method : {2, 4}) {
        SCOPED_TRACE(method);
        size_t size = EncodeMethod(method, data).size();
        for (size_t at : {size / 2, size - 3}) EXPECT_EQ(ExpandOne(method, data, 0, 0, at).error, kBadChecksum) << at;
    }
}

TEST(CodedEntries, WholeArchivesExpandWithAndWithoutAKey) {
    std::vector<TWriterEntry> entries = {Entry("readme.txt", TextSample(12000)),
                                         Entry("bin\\tandu.exe", BinarySample(40000)),
                                         Entry("empty.dat", Bytes()),
                                         Entry("noise.bin", RandomSample(3000)),
                                         Entry("runs.bmp", RunsSample(20000))};
    for (const char* method : {"LZH", "LH5"}) {
        for (int32_t key : {0, kKey}) {
            SCOPED_TRACE(std::string(method) + (key ? " with key" : ""));
            Bytes archive = WriteArchive(method, key, entries);
            TempDir dir;
            TArchiveExpander expander;
            expander.SetTargetPath(dir.Dir());
            expander.MakeDirectories = true;
            expander.Key = key;
            TMemoryStream stream(archive);
            expander.ExpandArchive(stream, nullptr);
            for (const TWriterEntry& e : entries) EXPECT_TRUE(ReadFileBytes(dir.Path(e.Name)) == e.Data) << e.Name;
        }
    }
}

}  // namespace
