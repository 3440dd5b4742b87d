// LH5 against independent LHA tools: our decoder reproduces the files of
// -lh5- archives that `lha` (jlha-utils) makes with each header level, and
// `lhasa` extracts the streams of our encoder. Skipped where a tool is missing.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/archive/ArchiveTestSupport.h"
#include "tests/codecs/CodecTestSupport.h"

namespace {

// Runs `command -v` through the shell with all output discarded, and counts the tool as present
// only when the exit status is 0.
bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Single quotes keep a temporary directory path that contains spaces as one shell word.
std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Reads `size` bytes little-endian by starting from the highest byte, so bytes 0x34 0x12 give
// 0x1234; `at` throws rather than reading past the archive.
uint32_t Le(const Bytes& b, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return v;
}

// `method` holds the five method characters such as "-lh5-", `stored` the compressed bytes, and
// `originalSize` the expanded size to pass as the decoder's count.
struct Member {
    std::string method, name;
    Bytes stored;
    uint32_t originalSize = 0;
};

// The members of an LHA archive with headers of level 0, 1 or 2.
std::vector<Member> ParseLha(const Bytes& a) {
    std::vector<Member> members;
    size_t pos = 0;
    // A zero header-size byte, or the end of the buffer, ends the archive.
    while (pos < a.size() && a[pos] != 0) {
        Member m;
        m.method.assign(a.begin() + static_cast<long>(pos) + 2, a.begin() + static_cast<long>(pos) + 7);
        // All levels share this layout: method at 2, packed size at 7, original size at 11 and
        // header level at 20.
        uint32_t packed = Le(a, pos + 7, 4);
        m.originalSize = Le(a, pos + 11, 4);
        int level = a.at(pos + 20);
        size_t data;
        if (level == 2) {
            // At level 2 the first two bytes give the whole header size, extended headers
            // included.
            size_t headerSize = Le(a, pos, 2);
            // Extended headers from offset 24: size (2), type, data; the name is type 1.
            for (size_t ext = pos + 24, size = Le(a, ext, 2); size != 0; ext += size, size = Le(a, ext, 2)) {
                if (a.at(ext + 2) == 1)
                    m.name.assign(a.begin() + static_cast<long>(ext) + 3, a.begin() + static_cast<long>(ext + size));
            }
            data = pos + headerSize;
        } else {
            // At levels 0 and 1 the first byte counts the header from offset 2, so `base` is the
            // first byte after it; the name length is at 21 and the name at 22.
            size_t base = pos + 2 + a.at(pos);
            m.name.assign(a.begin() + static_cast<long>(pos) + 22, a.begin() + static_cast<long>(pos) + 22 + a.at(pos + 21));
            data = base;
            if (level == 1) {
                // Extended headers (type, data, next size) count in the packed size.
                for (size_t size = Le(a, base - 2, 2); size != 0; size = Le(a, data - 2, 2)) {
                    data += size;
                    packed -= static_cast<uint32_t>(size);
                }
            }
        }
        // The next header follows straight after this member's packed data.
        m.stored.assign(a.begin() + static_cast<long>(data), a.begin() + static_cast<long>(data + packed));
        members.push_back(m);
        pos = data + packed;
    }
    return members;
}

// Bitwise CRC-16 with the reflected polynomial 0xA001 and a start value of 0, taken over the
// expanded data that the level-0 header records.
uint16_t Crc16(const Bytes& data) {
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// One -lh5- member behind a level-0 header.
void AppendLevel0(Bytes& archive, const std::string& name, const Bytes& data, const Bytes& stored) {
    // The first two bytes are placeholders for the header size and checksum, which are set once
    // the rest of the header is known.
    Bytes h = {0, 0, '-', 'l', 'h', '5', '-'};
    auto le = [&](uint32_t v, int size) {
        for (int i = 0; i < size; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    le(static_cast<uint32_t>(stored.size()), 4);
    le(static_cast<uint32_t>(data.size()), 4);
    le(0x28210000, 4);  // 2000-01-01 00:00
    h.push_back(0x20);
    // The header level, 0, lands at offset 20, where ParseLha reads it.
    h.push_back(0);
    h.push_back(static_cast<uint8_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    le(Crc16(data), 2);
    // Counts from offset 2: for a one-character name, 7+12+2+1+1+2 = 25 bytes give h[0] = 23.
    h[0] = static_cast<uint8_t>(h.size() - 2);
    uint8_t sum = 0;
    // The header checksum is the byte sum, mod 256, of everything after the first two bytes.
    for (size_t i = 2; i < h.size(); ++i) sum = static_cast<uint8_t>(sum + h[i]);
    h[1] = sum;
    archive.insert(archive.end(), h.begin(), h.end());
    archive.insert(archive.end(), stored.begin(), stored.end());
}

std::map<std::string, Bytes> Samples() {
    Bytes mixed = TextSample(50000), binary = BinarySample(60000), noise = RandomSample(20000);
    mixed.insert(mixed.end(), binary.begin(), binary.end());
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    return {{"text.txt", TextSample(30000)},  {"binary.exe", BinarySample(40000)},
            {"runs.bmp", RunsSample(50000)},  {"zeros.dat", Bytes(70000, 0)},
            {"mixed.bin", mixed},             {"small.txt", TextSample(300)}};
}

TEST(LhaCrossCheck, OurDecoderReproducesLhaArchives) {
    if (!HaveTool("lha")) GTEST_SKIP() << "lha (jlha-utils) is not installed";
    TempDir dir;
    std::map<std::string, Bytes> samples = Samples();
    std::string names;
    for (const auto& [name, data] : samples) {
        WriteFileBytes(dir.FsPath(name).string(), data);
        names += " " + name;
    }
    // One archive per header level; the level character goes into the `lha` command and into the
    // archive name.
    for (char level : {'0', '1', '2'}) {
        SCOPED_TRACE(std::string("header level ") + level);
        std::string archive = std::string("level") + level + ".lzh";
        // Runs inside the temporary directory so that the members are stored under the bare names
        // used as keys in `samples`.
        ASSERT_EQ(Shell("cd " + Quoted(dir.FsPath("")) + " && lha a" + level + "o5 " + archive + names +
                      " >/dev/null 2>&1"),
                  0);
        int decoded = 0;
        for (const Member& m : ParseLha(ReadFileBytes(dir.FsPath(archive).string()))) {
            SCOPED_TRACE(m.name);
            ASSERT_EQ(samples.count(m.name), 1u);
            if (m.method != "-lh5-") continue;  // stored when it would not shrink
            Expanded e = Expand(Method::Lh5, m.stored, static_cast<int32_t>(m.originalSize));
            EXPECT_TRUE(e.data == samples[m.name]);
            ++decoded;
        }
        // Of the six samples, at least five must come back as -lh5- members, so one may be stored.
        EXPECT_GE(decoded, 5);
    }
}

TEST(LhaCrossCheck, LhasaExtractsOurStreams) {
    if (!HaveTool("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    TempDir dir;
    std::map<std::string, Bytes> samples = Samples();
    // A one-byte file adds the shortest non-empty stream.
    samples["one.txt"] = Bytes{'z'};
    Bytes archive;
    for (const auto& [name, data] : samples) AppendLevel0(archive, name, data, Lh5Encode(data.data(), data.size()));
    // A trailing zero byte ends the archive, the same end that ParseLha looks for.
    archive.push_back(0);
    WriteFileBytes(dir.FsPath("ours.lzh").string(), archive);
    std::filesystem::create_directories(dir.FsPath("out"));
    // lhasa's t command must accept the whole archive before it is extracted.
    ASSERT_EQ(Shell("cd " + Quoted(dir.FsPath("")) + " && lhasa tq ours.lzh >/dev/null 2>&1"), 0);
    // Extracting from inside out/ puts each file at out/<name>, where it is compared with its
    // sample.
    ASSERT_EQ(Shell("cd " + Quoted(dir.FsPath("out")) + " && lhasa xfq ../ours.lzh >/dev/null 2>&1"), 0);
    for (const auto& [name, data] : samples)
        EXPECT_TRUE(ReadFileBytes(dir.FsPath("out/" + name).string()) == data) << name;
}

}  // namespace
