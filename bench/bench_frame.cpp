// Expansion throughput of the codec frame with RLE, and of stored entries,
// in bytes of output per second (target: RLE at least 300 MB/s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "archive/Compress.h"
#include "tools/writer/Encoders.h"

namespace {

// About 4 MB of text-like bytes with the occasional run and marker byte.
std::vector<uint8_t> MixedInput() {
    std::vector<uint8_t> data;
    uint32_t x = 12345;
    // Fixed seed and linear congruential step: each call advances x and returns its upper 16 bits,
    // so the input is identical on every run.
    auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 16; };
    // Stops at 4 MiB (4194304 bytes) or slightly past it, since the last run or word is appended
    // whole.
    while (data.size() < (4u << 20)) {
        uint32_t r = next() % 100;
        // With r in 0..99: 3% are runs of 3..202 copies of one byte, 1% the single byte 0x94, and
        // the rest words of 2..10 lowercase letters plus a space.
        if (r < 3) {
            data.insert(data.end(), 3 + next() % 200, static_cast<uint8_t>(next()));
        } else if (r < 4) {
            data.push_back(0x94);
        } else {
            for (int i = 0, n = 2 + static_cast<int>(next() % 9); i < n; ++i)
                data.push_back(static_cast<uint8_t>('a' + next() % 26));
            data.push_back(' ');
        }
    }
    return data;
}

const std::vector<uint8_t>& Input() {
    // Built once on first use and shared by both benchmarks.
    static const std::vector<uint8_t> data = MixedInput();
    return data;
}

void BM_RleExpand(benchmark::State& state) {
    const std::vector<uint8_t>& data = Input();
    TMemoryStream in(RleEncode(data.data(), data.size()));
    TMemoryStream out(std::vector<uint8_t>(data.size()));
    const int32_t stored = static_cast<int32_t>(in.Size());
    int32_t checksum = 0;
    for (auto _ : state) {
        // Both positions go back to 0, so each pass decodes the whole stream into the same output
        // bytes.
        in.SetPosition(0);
        out.SetPosition(0);
        RunCodec(out, in, false, 1, static_cast<int32_t>(data.size()), stored, 0, nullptr, checksum);
        benchmark::DoNotOptimize(checksum);
    }
    // Only the last pass's output is compared with the input.
    if (out.Data() != data) state.SkipWithError("RLE output differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_RleExpand)->Unit(benchmark::kMillisecond);

void BM_StoredExpand(benchmark::State& state) {
    const std::vector<uint8_t>& data = Input();
    TMemoryStream in(data);
    TMemoryStream out(std::vector<uint8_t>(data.size()));
    TArchiveExpander comp;
    const int32_t size = static_cast<int32_t>(data.size());
    for (auto _ : state) {
        in.SetPosition(0);
        out.SetPosition(0);
        // Stored and expanded sizes are equal; this benchmark does not check the output.
        comp.ExpandEntry(out, in, size, size, 0, 0, "NON", 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_StoredExpand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
