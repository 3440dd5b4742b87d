// Expansion and compression speed of the LZH and LH5 methods on a mixed
// input of about 3 MB (text, machine code, tables, a bitmap, incompressible
// bytes), in MB/s (10^6 bytes per second) of expanded data. The expansions
// run through the codec frame as an install does, into a sink that drops
// the bytes. Targets on the reference machine: LZH expansion 80 MB/s, LH5
// expansion 250 MB/s.
#include <benchmark/benchmark.h>

#include "bench/MixedInput.h"
#include "codecs/Decoders.h"
#include "tools/writer/Encoders.h"

namespace {

const std::vector<uint8_t>& Input() {
    static const std::vector<uint8_t> input = mixed_input::Build();
    return input;
}

const std::vector<uint8_t>& Stored(bool lh5) {
    static const std::vector<uint8_t> lzh = LzhEncode(Input().data(), Input().size());
    static const std::vector<uint8_t> lh5Stream = Lh5Encode(Input().data(), Input().size());
    return lh5 ? lh5Stream : lzh;
}

// An output file that keeps nothing.
class NullStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override { return count; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

// "bytes=85.2M/s": expanded bytes per second of CPU time, M meaning 10^6.
void Report(benchmark::State& state, size_t stored, const char* target) {
    const double size = static_cast<double>(Input().size());
    state.counters["bytes"] = benchmark::Counter(size * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
    state.counters["stored%"] = 100.0 * static_cast<double>(stored) / size;
    if (*target) state.SetLabel(target);
}

template <bool Lh5>
void BM_Expand(benchmark::State& state) {
    const std::vector<uint8_t>& stored = Stored(Lh5);
    const int32_t count = static_cast<int32_t>(Input().size());
    uint32_t checksum = 0;
    for (auto _ : state) {
        TReadOnlyMemoryStream in(stored.data(), static_cast<int64_t>(stored.size()));
        NullStream out;
        CodecFrame frame(in, out, nullptr, false, 0, static_cast<int32_t>(stored.size()));
        if (Lh5) Lh5Expand(frame, count);
        else LzhExpand(frame, count);
        frame.Flush();
        checksum = frame.OutputChecksum();
        benchmark::DoNotOptimize(checksum);
    }
    uint32_t expected = 0;
    for (uint8_t b : Input()) expected += b;
    if (checksum != expected) state.SkipWithError("expanded data differ from the input");
    Report(state, stored.size(), Lh5 ? "target 250M/s" : "target 80M/s");
}

template <bool Lh5>
void BM_Compress(benchmark::State& state) {
    size_t stored = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out = Lh5 ? Lh5Encode(Input().data(), Input().size())
                                       : LzhEncode(Input().data(), Input().size());
        stored = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, stored, "");
}

void BM_LzhExpand(benchmark::State& state) { BM_Expand<false>(state); }
void BM_Lh5Expand(benchmark::State& state) { BM_Expand<true>(state); }
void BM_LzhCompress(benchmark::State& state) { BM_Compress<false>(state); }
void BM_Lh5Compress(benchmark::State& state) { BM_Compress<true>(state); }

BENCHMARK(BM_LzhExpand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lh5Expand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LzhCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lh5Compress)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
