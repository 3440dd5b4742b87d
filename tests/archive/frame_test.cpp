// The codec frame under the decoders, driven through RunCodec and RLE.
#include "tests/archive/ArchiveTestSupport.h"

namespace {

// Records the size of every read and write that reaches it.
class TRecordingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Logs the count the memory stream actually delivered rather than the count asked for, so
    // tests can see the short last read of an entry.
    int32_t Read(void* buffer, int32_t count) override {
        int32_t n = TMemoryStream::Read(buffer, count);
        Reads.push_back(n);
        return n;
    }
    // Logs the requested size before deciding whether to fail, so a refused write is still
    // recorded. With FailWrites set, it reports 0 bytes written and leaves the memory unchanged.
    int32_t Write(const void* buffer, int32_t count) override {
        Writes.push_back(count);
        return FailWrites ? 0 : TMemoryStream::Write(buffer, count);
    }
    std::vector<int32_t> Reads, Writes;
    bool FailWrites = false;
};

// Holds everything one RunCodec call leaves behind. The checksum starts at -1 so that it can be
// told apart from the 0 an empty entry produces.
struct CodecRun {
    Bytes out;
    int32_t checksum = -1;
    std::vector<int32_t> reads, writes, progress;
};

// Expands stored as one whole entry whose stored size is the full buffer. A progress handler is
// installed only when withProgress is set, so the frame's progress path runs only on demand.
CodecRun RunRle(const Bytes& stored, int32_t key = 0, bool mixed = false, bool withProgress = false) {
    TRecordingStream in(stored), out;
    CodecRun r;
    TShowProgressEvent progress;
    // The lambda captures r by reference. It is called only inside RunCodec below, while r is
    // still alive.
    if (withProgress) progress = [&r](int32_t& p) { r.progress.push_back(p); };
    RunCodec(out, in, mixed, 1, 0, static_cast<int32_t>(stored.size()), key, progress, r.checksum);
    r.out = out.Data();
    r.reads = in.Reads;
    r.writes = out.Writes;
    return r;
}

// Worked case: {0x41, 0x94, 0x05} writes A, and then the marker with count 5 brings the total to
// five A's, because the count includes the literal already written. So count 1 adds nothing, count
// 0 escapes the marker itself, and a run before any literal repeats byte 0.
TEST(Rle, StepsExpandAsTheFormatDefines) {
    const Bytes A5(5, 0x41);
    const struct {
        const char* what;
        Bytes stored, expanded;
    } cases[] = {
        {"run of five", {0x41, 0x94, 0x05}, A5},
        {"escaped marker", {0x94, 0x00}, {0x94}},
        {"count one adds nothing", {0x41, 0x94, 0x01}, {0x41}},
        {"count two", {0x41, 0x94, 0x02}, {0x41, 0x41}},
        {"run before any literal repeats zero", {0x94, 0x03}, {0, 0}},
        {"marker after marker repeats the marker", {0x41, 0x94, 0x03, 0x94, 0x03}, {0x41, 0x41, 0x41, 0x94, 0x94}},
        {"lone marker at the end", {0x41, 0x94}, {0x41, 0x94}},
        {"literals", {1, 2, 3}, {1, 2, 3}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CodecRun r = RunRle(c.stored);
        EXPECT_EQ(r.out, c.expanded);
        // The checksum is the plain byte sum of the expanded output, compared as unsigned so that
        // wraparound matches.
        EXPECT_EQ(static_cast<uint32_t>(r.checksum), ByteSum(c.expanded.data(), c.expanded.size()));
    }
}

// The data mixes long marker runs, a run over 255, short runs, pseudo-random bytes, and runs of
// 256 and 257, so the encoder's splitting cases all come up.
TEST(Rle, EncoderRoundTrips) {
    Bytes data;
    for (int i = 0; i < 700; ++i) data.push_back(0x94);
    data.insert(data.end(), 600, 'x');
    data.insert(data.end(), {'a', 'a', 'b', 'b', 'b', 0, 0, 0, 0});
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<uint8_t>((i * 7919) >> 3));
    data.insert(data.end(), 256, 'z');
    data.insert(data.end(), 257, 'y');
    Bytes stored = RleEncode(data.data(), data.size());
    EXPECT_EQ(RunRle(stored).out, data);
    // Runs are a literal, the marker and a count that includes the literal.
    EXPECT_EQ(RleEncode(Bytes(4, 'c').data(), 4), (Bytes{'c', 0x94, 4}));
    EXPECT_EQ(RleEncode(Bytes(2, 'c').data(), 2), (Bytes{'c', 'c'}));
    // A one-byte count cannot hold 256, so the run splits into a run of 255 plus one trailing
    // literal.
    EXPECT_EQ(RleEncode(Bytes(256, 'c').data(), 256), (Bytes{'c', 0x94, 255, 'c'}));
    // Marker bytes are not run-coded. Each one is escaped as the marker followed by 0.
    EXPECT_EQ(RleEncode(Bytes(2, 0x94).data(), 2), (Bytes{0x94, 0, 0x94, 0}));
}

// Input is read in pieces of 8192 bytes, with one progress call per piece. For 20000 bytes the
// reads are 8192, 8192 and 3616, and progress is 8192*100/20000 = 40, then 16384 gives 81, then
// 100.
TEST(Frame, ReadsInPiecesAndReportsTheShareRead) {
    const struct {
        int32_t size;
        size_t reads;
        std::vector<int32_t> firstProgress;
        int32_t lastRead;
    } cases[] = {
        {20000, 3, {40, 81, 100}, 3616},
        {397732, 49, {2, 4, 6}, 397732 - 48 * 8192},
        {8192, 1, {100}, 8192},
        {1, 1, {100}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CodecRun r = RunRle(Bytes(static_cast<size_t>(c.size), 1), 0, false, true);
        ASSERT_EQ(r.reads.size(), c.reads);
        // The first read is a full buffer, or the whole entry if it is smaller.
        EXPECT_EQ(r.reads.front(), std::min(c.size, 8192));
        EXPECT_EQ(r.reads.back(), c.lastRead);
        ASSERT_EQ(r.progress.size(), c.reads);
        EXPECT_TRUE(std::equal(c.firstProgress.begin(), c.firstProgress.end(), r.progress.begin()));
        EXPECT_EQ(r.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
    }
}

// With a stored size of 0, the frame touches neither stream nor the handler, yet it still sets the
// checksum to 0.
TEST(Frame, EmptyEntryReadsNothing) {
    CodecRun r = RunRle({}, 0, false, true);
    EXPECT_TRUE(r.reads.empty());
    EXPECT_TRUE(r.progress.empty());
    EXPECT_TRUE(r.writes.empty());
    EXPECT_EQ(r.checksum, 0);
}

// Output goes out in 8192-byte buffers as they fill, then one write for the remainder; 8193 bytes
// give 8192 and 1.
TEST(Frame, WritesWholeBuffersThenTheRest) {
    const struct {
        size_t size;
        std::vector<int32_t> writes;
    } cases[] = {
        {8192, {8192}},
        {8193, {8192, 1}},
        {3 * 8192 + 5, {8192, 8192, 8192, 5}},
    };
    for (const auto& c : cases) {
        CodecRun r = RunRle(Bytes(c.size, 3));
        EXPECT_EQ(r.writes, c.writes) << c.size;
        EXPECT_EQ(r.out.size(), c.size);
    }
}

TEST(Frame, StopsAtTheEntrysStoredSize) {
    // The stream holds more than the entry: the frame must not read past it.
    Bytes stored = {1, 2, 3, 4, 5};
    TRecordingStream in(Bytes{1, 2, 3, 4, 5, 6, 7}), out;
    int32_t sum = 0;
    RunCodec(out, in, false, 1, 0, 5, 0, nullptr, sum);
    EXPECT_EQ(out.Data(), stored);
    // Position 5 shows that bytes 6 and 7 were left unread.
    EXPECT_EQ(in.Position(), 5);
    // 1+2+3+4+5 = 15.
    EXPECT_EQ(sum, 15);
}

TEST(Frame, UnmixesLockedDataOnlyWithAKey) {
    const Bytes data = BytesOf("locked data, locked data, locked data!!!");
    Bytes stored = RleEncode(data.data(), data.size());
    const int32_t key = static_cast<int32_t>(0xA1B2C3D4u);
    Bytes mixed = stored;
    MixWithKey(mixed, key);
    // Byte i is XORed with key byte i mod 4, lowest byte first: index 0 uses 0xD4, and index 5 (5
    // mod 4 = 1) uses 0xC3.
    EXPECT_EQ(mixed[0], stored[0] ^ 0xD4);
    EXPECT_EQ(mixed[5], stored[5] ^ 0xC3);
    EXPECT_EQ(RunRle(mixed, key, true).out, data);
    EXPECT_EQ(RunRle(stored, key, false).out, data);  // Lock other than 2: not mixed
    EXPECT_EQ(RunRle(stored, 0, true).out, data);     // no key: no unmixing
    Bytes negMixed = stored;
    MixWithKey(negMixed, -3);
    // A negative key unmixes the same way.
    EXPECT_EQ(RunRle(negMixed, -3, true).out, data);
    // Every entry starts at key byte 0.
    EXPECT_EQ(RunRle(mixed, key, true).out, RunRle(mixed, key, true).out);
}

TEST(Frame, ProgressAnswerMinusOneEndsRleAtOnce) {
    Bytes stored(20000, 'q');
    TMemoryStream in(stored), out;
    int calls = 0;
    int32_t sum = 0;
    // The second call comes once the second chunk has been read, and it answers -1. That chunk is
    // then dropped unexpanded, so only the first 8192 bytes reach the output and the sum.
    TShowProgressEvent stop = [&](int32_t& p) {
        if (++calls == 2) p = -1;
    };
    RunCodec(out, in, false, 1, 0, 20000, 0, stop, sum);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(out.Data().size(), 8192u);  // the second chunk and the third are not expanded
    EXPECT_EQ(sum, 8192 * 'q');
}

// A refused write raises EWriteError and leaves the checksum argument at -1. Even a 100-byte
// entry, written only when the buffer is flushed at the end, raises the same message.
TEST(Frame, WriteFailuresRaiseAndDecoderErrorsDropTheBuffer) {
    TRecordingStream in(Bytes(9000, 1)), out;
    out.FailWrites = true;
    int32_t sum = -1;
    EXPECT_THROW(RunCodec(out, in, false, 1, 0, 9000, 0, nullptr, sum), EWriteError);
    EXPECT_EQ(sum, -1);
    TRecordingStream in2(Bytes(100, 1)), out2;
    out2.FailWrites = true;
    EXPECT_EQ(MessageOf([&] { RunCodec(out2, in2, false, 1, 0, 100, 0, nullptr, sum); }), "Stream write error");

    TMemoryStream in3(Bytes(9000, 1)), out3;
    // An exception from the progress handler passes out of RunCodec, and the buffered output is
    // dropped rather than written, so out3 stays empty.
    TShowProgressEvent boom = [](int32_t&) { throw EBadChecksum("handler"); };
    EXPECT_THROW(RunCodec(out3, in3, false, 1, 0, 9000, 0, boom, sum), EBadChecksum);
    EXPECT_TRUE(out3.Data().empty());
}

// The result truncates part*100/whole, so 16384*100/20000 = 81.92 gives 81. The cases at
// 2147483647 show that the product does not overflow.
TEST(Frame, PercentOf) {
    EXPECT_EQ(PercentOf(8192, 20000), 40);
    EXPECT_EQ(PercentOf(16384, 20000), 81);
    EXPECT_EQ(PercentOf(100000, 100000), 100);
    EXPECT_EQ(PercentOf(8192, 397732), 2);
    EXPECT_EQ(PercentOf(397732, 397732), 100);
    EXPECT_EQ(PercentOf(2147483647, 2147483647), 100);
    EXPECT_EQ(PercentOf(1, 2147483647), 0);
}

}  // namespace
