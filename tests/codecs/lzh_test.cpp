// The LZH decoder on hand-made streams and on the edges of its input.
#include <climits>

#include "tests/codecs/CodecTestSupport.h"

namespace {

// The code of a symbol in the starting tree, where node i (below the root)
// hangs under node 314 + i / 2 as its bit i & 1.
std::string InitialCode(int symbol) {
    std::string bits;
    for (int node = symbol; node != 626; node = 314 + node / 2) bits.insert(bits.begin(), (node & 1) ? '1' : '0');
    return bits;
}

// A distance: the code of its upper 6 bits (by their first byte b), then its
// lower 6 bits.
void PutDistance(TestBits& bits, unsigned d) {
    unsigned upper = d >> 6, b, length;
    if (upper == 0) { b = 0; length = 3; }
    else if (upper <= 3) { b = 32 + (upper - 1) * 16; length = 4; }
    else if (upper <= 11) { b = 80 + (upper - 4) * 8; length = 5; }
    else if (upper <= 23) { b = 144 + (upper - 12) * 4; length = 6; }
    else if (upper <= 47) { b = 192 + (upper - 24) * 2; length = 7; }
    else { b = 240 + (upper - 48); length = 8; }
    bits.Put(b >> (8 - length), length).Put(d & 63, 6);
}

Bytes FirstMatch(unsigned distance, unsigned length) {
    TestBits bits;
    bits.Code(InitialCode(static_cast<int>(253 + length)));
    PutDistance(bits, distance);
    return bits.Done();
}

TEST(Lzh, CountOfZeroOrBelowReadsAndWritesNothing) {
    Bytes stored = LzhEncode(reinterpret_cast<const uint8_t*>("abcabc"), 6);
    for (int32_t count : {0, -1, INT_MIN}) {
        TMemoryStream in(stored), out;
        CodecFrame frame(in, out, nullptr, false, 0, static_cast<int32_t>(stored.size()));
        LzhExpand(frame, count);
        frame.Flush();
        EXPECT_EQ(in.Position(), 0) << count;
        EXPECT_TRUE(out.Data().empty()) << count;
        EXPECT_EQ(frame.OutputChecksum(), 0u) << count;
    }
}

TEST(Lzh, FirstLiteralsUseTheStartingTree) {
    TestBits bits;
    bits.Code(InitialCode('H'));
    Expanded e = Expand(Method::Lzh, bits.Done(), 1);
    EXPECT_EQ(e.data, Bytes{'H'});
}

TEST(Lzh, FirstMatchReadsTheStartingWindow) {
    struct Case {
        unsigned distance, length;
    } cases[] = {
        {100, 3},    // inside the spaces the compressor starts from
        {30, 60},    // from the spaces into its own output
        {4095, 60},  // positions 4036..4095, which start as spaces here
        {0, 5},      // repeats position 4035
    };
    for (const Case& c : cases) {
        Expanded e = Expand(Method::Lzh, FirstMatch(c.distance, c.length), static_cast<int32_t>(c.length));
        EXPECT_EQ(e.data, Bytes(c.length, 0x20)) << c.distance;
    }
}

TEST(Lzh, LastMatchIsCopiedWholeAndSummed) {
    // A literal and a match of distance 0, length 60.
    Bytes data(61, 'Q');
    Bytes stored = LzhEncode(data.data(), data.size());
    EXPECT_LE(stored.size(), 6u);
    Expanded e = Expand(Method::Lzh, stored, 2);
    EXPECT_EQ(e.data, data);
    EXPECT_EQ(e.checksum, 61u * 'Q');
}

TEST(Lzh, InputThatEndsTooSoonStillYieldsCountBytes) {
    // No input at all: every bit is 0. The all-zero path of the starting tree
    // runs 626, 624, 620, 612, 596, 564, 500, 372 to the leaf of 116 ('t').
    Expanded empty = Expand(Method::Lzh, Bytes(), 1000);
    ASSERT_GE(empty.data.size(), 1000u);
    ASSERT_LE(empty.data.size(), 1000u + 59);
    EXPECT_EQ(InitialCode('t'), "00000000");
    EXPECT_EQ(empty.data[0], 't');
    EXPECT_EQ(empty.checksum, SumOf(empty.data));

    Bytes data = TextSample(20000);
    Bytes stored = LzhEncode(data.data(), data.size());
    stored.resize(stored.size() / 2);
    Expanded cut = Expand(Method::Lzh, stored, 20000);
    ASSERT_GE(cut.data.size(), 20000u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 6000, cut.data.begin()));
}

}  // namespace
