// The LH5 decoder on hand-made blocks: code descriptions, block sizes, long
// codes, and descriptions it must refuse.
#include "tests/codecs/CodecTestSupport.h"

namespace {

// One length of a small code: 3 bits up to 6, else 111, a 1 for each step
// above 7, and a 0.
void PutAuxLength(TestBits& b, int length) {
    if (length <= 6) {
        b.Put(static_cast<uint32_t>(length), 3);
        return;
    }
    b.Put(7, 3);
    for (int i = 7; i < length; ++i) b.Bit(1);
    b.Bit(0);
}

// A small code's list of lengths; the length code (special) sends, after its
// third length, 2 bits of further zero lengths.
void PutSmallList(TestBits& b, const std::vector<int>& lengths, unsigned countBits, bool special) {
    b.Put(static_cast<uint32_t>(lengths.size()), countBits);
    size_t i = 0;
    while (i < lengths.size()) {
        PutAuxLength(b, lengths[i++]);
        if (special && i == 3) {
            unsigned zeros = 0;
            for (; i < 6 && i < lengths.size() && lengths[i] == 0; ++i) ++zeros;
            b.Put(zeros, 2);
        }
    }
}

void PutSingleLengthCode(TestBits& b, unsigned symbol = 0) { b.Put(0, 5).Put(symbol, 5); }
void PutSingleSymbol(TestBits& b, unsigned symbol) { b.Put(0, 9).Put(symbol, 9); }
void PutSingleSlot(TestBits& b, unsigned slot) { b.Put(0, 4).Put(slot, 4); }

// A block whose three codes each hold one symbol: its symbols take no bits.
void PutSingleBlock(TestBits& b, unsigned size, unsigned symbol, unsigned slot = 0) {
    b.Put(size, 16);
    PutSingleLengthCode(b);
    PutSingleSymbol(b, symbol);
    PutSingleSlot(b, slot);
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

constexpr const char* kBadTable = "Bad decode table in archive!";

std::string ErrorOf(const Bytes& stored, int32_t count) {
    try {
        Expand(Method::Lh5, stored, count);
    } catch (const ELZHBadDecodeTable& e) {
        return e.Message();
    }
    return "no error";
}

TEST(Lh5, CountOfZeroReadsNothingAndBelowZeroWritesNothing) {
    Bytes stored = Lh5Encode(reinterpret_cast<const uint8_t*>("abcabc"), 6);
    TMemoryStream in(stored), out;
    CodecFrame frame(in, out, nullptr, false, 0, static_cast<int32_t>(stored.size()));
    Lh5Expand(frame, 0);
    EXPECT_EQ(in.Position(), 0);
    EXPECT_TRUE(Expand(Method::Lh5, stored, -1).data.empty());
}

TEST(Lh5, HeaderSizeZeroMeans65536Symbols) {
    TestBits b;
    PutSingleBlock(b, 0, 'x');
    PutSingleBlock(b, 5, 'y');
    Bytes expected(65536, 'x');
    expected.insert(expected.end(), 5, 'y');
    EXPECT_EQ(Expand(Method::Lh5, b.Done(), 65541).data, expected);
}

// A literal 'a', a match of length 4 (symbol 257) and 'a' again, the
// symbols in one bit each; the distance code holds slot 3 alone, which still
// takes its 2 extra bits.
Bytes LiteralMatchLiteralBlock() {
    TestBits b;
    b.Put(3, 16);
    PutSmallList(b, {0, 0, 1, 1}, 5, true);  // length-code symbols 2 ("0") and 3 ("1")
    b.Put(258, 9);
    b.Code("0").Put(97 - 20, 9);             // 97 zero lengths
    b.Code("1");                             // 'a': length 1
    b.Code("0").Put(159 - 20, 9);            // 98..256
    b.Code("1");                             // 257: length 1
    PutSingleSlot(b, 3);
    b.Code("0");                             // 'a'
    b.Code("1").Put(3, 2);                   // match, distance 7: starting spaces
    b.Code("0");                             // 'a'
    return b.Done();
}

TEST(Lh5, SingleSlotCodeStillTakesItsExtraBits) {
    // Read without its extra bits, the match would be followed by two more.
    EXPECT_EQ(Expand(Method::Lh5, LiteralMatchLiteralBlock(), 6).data, Str("a    a"));
}

TEST(Lh5, LastMatchIsCopiedWholeAndSummed) {
    Expanded e = Expand(Method::Lh5, LiteralMatchLiteralBlock(), 2);
    EXPECT_EQ(e.data, Str("a    "));
    EXPECT_EQ(e.checksum, 'a' + 4u * ' ');
}

TEST(Lh5, ZeroRunsOfTheLengthCode) {
    TestBits b;
    b.Put(3, 16);
    // Length-code symbols 1 ("10"), 2 ("11") and 3 ("0").
    PutSmallList(b, {0, 2, 2, 1}, 5, true);
    b.Put(40, 9);
    b.Code("10").Put(15, 4);  // 18 zero lengths: 0..17
    b.Code("0");              // 18: length 1
    b.Code("11").Put(0, 9);   // 20 zero lengths: 19..38
    b.Code("0");              // 39: length 1
    PutSingleSlot(b, 0);
    b.Code("101");            // 39, 18, 39
    EXPECT_EQ(Expand(Method::Lh5, b.Done(), 3).data, (Bytes{39, 18, 39}));
}

TEST(Lh5, OnlyTheLengthCodeSkipsZerosAfterItsThirdLength) {
    TestBits b;
    b.Put(12, 16);
    // Symbols 0 ("0"), 5 ("10": length 3) and 6 ("11": length 4); the two
    // zeros after the third length go in the 2-bit field.
    PutSmallList(b, {1, 0, 0, 0, 0, 2, 2}, 5, true);
    b.Put(77, 9);
    for (int i = 0; i < 65; ++i) b.Code("0");
    for (int i = 0; i < 4; ++i) b.Code("10");  // 'A'..'D': 3 bits
    for (int i = 0; i < 8; ++i) b.Code("11");  // 'E'..'L': 4 bits
    PutSingleSlot(b, 0);
    std::vector<int> lengths(77, 0);
    for (int s = 'A'; s <= 'L'; ++s) lengths[s] = s <= 'D' ? 3 : 4;
    std::vector<std::string> codes = CanonicalCodes(lengths);
    for (int s = 'A'; s <= 'L'; ++s) b.Code(codes[s]);

    // The distance code has no such field: four lengths in a row.
    b.Put(1, 16);
    PutSingleLengthCode(b);
    PutSingleSymbol(b, 256);                // matches of length 3
    PutSmallList(b, {1, 0, 0, 1}, 4, false);
    b.Code("1").Put(3, 2);                  // slot 3, distance 7: "EFG"
    EXPECT_EQ(Expand(Method::Lh5, b.Done(), 15).data, Str("ABCDEFGHIJKLEFG"));
}

TEST(Lh5, CodesLongerThanTheTablesWalkTheTree) {
    TestBits b;
    // Length-code symbol 2 in 1 bit and 3..18 in 2..16, 16 bits.
    std::vector<int> lengthCode(19, 0);
    lengthCode[2] = 1;
    for (int s = 3; s <= 17; ++s) lengthCode[s] = s - 1;
    lengthCode[18] = 16;
    std::vector<std::string> lengthCodes = CanonicalCodes(lengthCode);
    // Symbols 'A'..'Q' in 1..16, 16 bits.
    std::vector<int> symbolLengths(82, 0);
    for (int s = 'A'; s <= 'P'; ++s) symbolLengths[s] = s - 'A' + 1;
    symbolLengths['Q'] = 16;
    std::vector<std::string> symbolCodes = CanonicalCodes(symbolLengths);

    b.Put(17, 16);
    PutSmallList(b, lengthCode, 5, true);
    b.Put(82, 9);
    b.Code(lengthCodes[2]).Put(65 - 20, 9);
    for (int s = 'A'; s <= 'Q'; ++s) b.Code(lengthCodes[symbolLengths[s] + 2]);
    PutSingleSlot(b, 0);
    for (int s = 'A'; s <= 'Q'; ++s) b.Code(symbolCodes[s]);

    // Distance slots 0..13 in 1..13, 13 bits; every symbol a match of 3.
    std::vector<int> slotLengths(14);
    for (int j = 0; j < 13; ++j) slotLengths[j] = j + 1;
    slotLengths[13] = 13;
    std::vector<std::string> slotCodes = CanonicalCodes(slotLengths);
    b.Put(3, 16);
    PutSingleLengthCode(b);
    PutSingleSymbol(b, 256);
    PutSmallList(b, slotLengths, 4, false);
    b.Code(slotCodes[13]).Put(0, 12);  // distance 4096: spaces
    b.Code(slotCodes[5]).Put(0, 4);    // distance 16 from position 20: "DEF"
    b.Code(slotCodes[12]).Put(0, 11);  // distance 2048: spaces

    EXPECT_EQ(Expand(Method::Lh5, b.Done(), 26).data, Str("ABCDEFGHIJKLMNOPQ   DEF   "));
}

TEST(Lh5, LengthsMustFillTheCodeSpaceExactly) {
    struct Case {
        std::vector<int> slots;
        bool complete;
    } cases[] = {
        {{1, 2, 2}, true},
        {{1, 2, 2, 2}, false},  // one length more
        {{1, 2}, false},        // one fewer
        {{0, 0, 0}, false},     // none at all
        {{1}, false},           // one symbol needs the count-0 form
    };
    for (const Case& c : cases) {
        TestBits b;
        b.Put(1, 16);
        PutSingleLengthCode(b);
        PutSingleSymbol(b, 256);
        PutSmallList(b, c.slots, 4, false);
        b.Code("0");  // slot 0: distance 0
        Bytes stored = b.Done();
        if (c.complete) EXPECT_EQ(Expand(Method::Lh5, stored, 3).data, Str("   "));
        else EXPECT_EQ(ErrorOf(stored, 3), kBadTable) << c.slots.size();
    }
    // The same test guards the other two codes.
    TestBits lengthCode;
    lengthCode.Put(1, 16);
    PutSmallList(lengthCode, {1, 1, 1}, 5, true);
    EXPECT_EQ(ErrorOf(lengthCode.Done(), 1), kBadTable);
    TestBits symbols;
    symbols.Put(1, 16);
    PutSingleLengthCode(symbols, 4);  // every length is 2
    symbols.Put(3, 9);                // three of them
    EXPECT_EQ(ErrorOf(symbols.Done(), 1), kBadTable);
}

TEST(Lh5, DescriptionsThatReachPastTheArraysAreRefused) {
    auto stream = [](const std::function<void(TestBits&)>& body) {
        TestBits b;
        b.Put(1, 16);
        body(b);
        return b.Done();
    };
    struct Case {
        const char* what;
        Bytes stored;
    } cases[] = {
        {"511 symbol lengths", stream([](TestBits& b) {
             PutSingleLengthCode(b, 3);  // every length is 1, sent in no bits
             b.Put(511, 9);
         })},
        {"zeros past symbol 509", stream([](TestBits& b) {
             PutSingleLengthCode(b, 2);  // every item is a run of 20 or more zeros
             b.Put(2, 9).Put(490, 9).Put(0, 9);
         })},
        {"single length-code symbol 19", stream([](TestBits& b) { PutSingleLengthCode(b, 19); })},
        {"single symbol 510", stream([](TestBits& b) {
             PutSingleLengthCode(b);
             PutSingleSymbol(b, 510);
         })},
        {"single slot 14", stream([](TestBits& b) {
             PutSingleLengthCode(b);
             PutSingleSymbol(b, 'a');
             PutSingleSlot(b, 14);
         })},
        {"length 17", stream([](TestBits& b) { PutSmallList(b, {17, 1, 1}, 5, true); })},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.stored, 10), kBadTable) << c.what;
}

TEST(Lh5, InputThatEndsTooSoonStillYieldsCountBytes) {
    // All zero bits: a block of 65536 symbols whose codes hold symbol 0 alone.
    EXPECT_EQ(Expand(Method::Lh5, Bytes(), 100).data, Bytes(100, 0));

    Bytes data = TextSample(20000);
    Bytes stored = Lh5Encode(data.data(), data.size());
    stored.resize(stored.size() / 2);
    Expanded cut = Expand(Method::Lh5, stored, 20000);
    ASSERT_GE(cut.data.size(), 20000u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 6000, cut.data.begin()));
}

}  // namespace
