// Writes the seed corpora of the fuzz targets, made by our encoders:
// seeds DIR writes DIR/fuzz_lzh, DIR/fuzz_lh5 and DIR/fuzz_archive.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/Encoders.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Succeeds only if every byte was written and fclose also succeeds, since buffered data may fail
// only on close.
bool WriteFile(const std::string& path, const Bytes& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// Six samples of different shape: repeated words, 4-byte values, byte runs, noise, one byte and an
// empty one. The fixed seed makes every run write the same corpus.
std::vector<Bytes> Samples() {
    Bytes text, binary, runs, noise;
    const char* words[] = {"setup ", "archive ", "the ", "file ", "key ", "ftp\r\n", "window "};
    uint32_t x = 2463534242u;
    // xorshift32 step with shifts 13, 17 and 5.
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    while (text.size() < 3000) {
        std::string w = words[next() % 7];
        text.insert(text.end(), w.begin(), w.end());
    }
    while (binary.size() < 3000) {
        // Two values in three are a single byte padded to 4 bytes; the rest are full 32-bit words.
        uint32_t v = next() % 3 ? next() % 256 : next();
        for (int k = 0; k < 4; ++k) binary.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    while (runs.size() < 3000) runs.insert(runs.end(), 1 + next() % 300, static_cast<uint8_t>(next()));
    for (int i = 0; i < 600; ++i) noise.push_back(static_cast<uint8_t>(next()));
    return {text, binary, runs, noise, Bytes{'a'}, Bytes()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::vector<Bytes> samples = Samples();
    int n = 0;
    bool ok = true;
    for (const Bytes& s : samples) {
        // Count is the expanded size; every sample is under 64 KiB, so ParseDecoderInput keeps it
        // unchanged.
        int32_t count = static_cast<int32_t>(s.size());
        Bytes lzh = LzhEncode(s.data(), s.size()), lh5 = Lh5Encode(s.data(), s.size());
        Bytes lzhMixed = lzh, lh5Mixed = lh5;
        MixWithKey(lzhMixed, kFuzzKey);
        MixWithKey(lh5Mixed, kFuzzKey);
        std::string id = std::to_string(n++);
        ok &= WriteFile(dir + "/fuzz_lzh/seed" + id, MakeDecoderInput(count, 0, lzh));
        // Option byte 1 sets the mixed bit, so the target undoes the mixing with the same
        // kFuzzKey; these seeds get a "k" suffix.
        ok &= WriteFile(dir + "/fuzz_lzh/seed" + id + "k", MakeDecoderInput(count, 1, lzhMixed));
        ok &= WriteFile(dir + "/fuzz_lh5/seed" + id, MakeDecoderInput(count, 0, lh5));
        ok &= WriteFile(dir + "/fuzz_lh5/seed" + id + "k", MakeDecoderInput(count, 1, lh5Mixed));
    }
    std::vector<TWriterEntry> entries;
    for (size_t i = 0; i < samples.size(); ++i) {
        TWriterEntry e;
        e.Name = "dir\\file" + std::to_string(i) + ".dat";
        e.Data = samples[i];
        entries.push_back(e);
    }
    // Eight archive seeds: each method with and without a key, each holding every sample as an
    // entry.
    for (const char* method : {"NON", "RLE", "LZH", "LH5"})
        for (int32_t key : {0, kFuzzKey})
            ok &= WriteFile(dir + "/fuzz_archive/" + method + (key ? "-key" : ""), WriteArchive(method, key, entries));
    // The run fails as a whole if any seed could not be written, for example when a target
    // subfolder is missing.
    if (!ok) std::fprintf(stderr, "seeds: cannot write below %s\n", dir.c_str());
    return ok ? 0 : 1;
}
