// Every sample through our encoders and back through the decoders.
#include "tests/codecs/CodecTestSupport.h"

namespace {

struct Sample {
    const char* name;
    Bytes data;
};

std::vector<Sample> Samples() {
    Bytes mixed = TextSample(60000);
    Bytes binary = BinarySample(60000), noise = RandomSample(45000, 7);
    mixed.insert(mixed.end(), binary.begin(), binary.end());
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    // The empty, one-byte, 8192-byte and 8193-byte samples cover the edges of the input size.
    return {
        {"text", TextSample(20000)},
        {"binary", BinarySample(20000)},
        {"zeros", Bytes(10000, 0)},
        {"random", RandomSample(5000)},
        {"long runs", RunsSample(30000)},
        {"empty", Bytes()},
        {"one byte", Bytes{0x5A}},
        {"8192 bytes", TextSample(8192)},
        {"8193 bytes", BinarySample(8193)},
        // Over 32,454 LZH symbols (the adaptive tree is rebuilt) and many LH5 blocks.
        {"mixed 165 KB", mixed},
    };
}

TEST(RoundTrip, EveryMethodReproducesEverySample) {
    for (Method m : {Method::Lzh, Method::Lh5}) {
        for (const Sample& s : Samples()) {
            SCOPED_TRACE(std::string(NameOf(m)) + " " + s.name);
            Bytes stored = Encode(m, s.data);
            // Expanding with the exact original size as the count is what lets the output's size
            // be checked exactly.
            Expanded e = Expand(m, stored, static_cast<int32_t>(s.data.size()));
            ASSERT_EQ(e.data.size(), s.data.size());
            EXPECT_TRUE(e.data == s.data);
            // The decoder's output checksum must equal the byte sum of the original.
            EXPECT_EQ(e.checksum, SumOf(s.data));
        }
    }
}

TEST(RoundTrip, CompressionIsWorthHaving) {
    Bytes text = TextSample(50000);
    for (Method m : {Method::Lzh, Method::Lh5}) {
        SCOPED_TRACE(NameOf(m));
        // Text must shrink below a third of its size, and 50000 repeated bytes below 1250.
        EXPECT_LT(Encode(m, text).size(), text.size() / 3);
        EXPECT_LT(Encode(m, Bytes(50000, 'x')).size(), 50000u / 40);
    }
}

}  // namespace
