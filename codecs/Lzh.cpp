// LZH expansion: LZSS over a 4096-byte window, literals and match lengths in
// one adaptive Huffman code of 314 symbols, match distances as a fixed prefix
// code for their upper 6 bits followed by 6 plain bits.
#include <array>
#include <cstring>
#include <memory>

#include "codecs/Decoders.h"
#include "codecs/OutputWindow.h"

namespace {

constexpr unsigned kWindowSize = 4096;
constexpr unsigned kMaxMatch = 60;
constexpr int kSymbols = 314;
constexpr int kNodes = 2 * kSymbols - 1;  // 627; a child value of kNodes or more is a leaf
constexpr int kRoot = kNodes - 1;
constexpr uint32_t kRebuildWeight = 0x8000;

struct UpperDistanceTables {
    std::array<uint8_t, 256> UpperDistance{};
    std::array<uint8_t, 256> UpperDistanceLength{};
};

// The canonical code of the upper 6 distance bits: value 0 in 3 bits, 1..3 in
// 4, 4..11 in 5, 12..23 in 6, 24..47 in 7, 48..63 in 8, indexed by the next byte.
constexpr UpperDistanceTables MakeUpperDistanceTables() {
    UpperDistanceTables t;
    const int lengths[6] = {3, 4, 5, 6, 7, 8};
    const int counts[6] = {1, 3, 8, 12, 24, 16};
    int value = 0, b = 0;
    for (int g = 0; g < 6; ++g) {
        int span = 256 >> lengths[g];
        for (int v = 0; v < counts[g]; ++v, ++value)
            for (int k = 0; k < span; ++k, ++b) {
                t.UpperDistance[b] = static_cast<uint8_t>(value);
                t.UpperDistanceLength[b] = static_cast<uint8_t>(lengths[g]);
            }
    }
    return t;
}
constexpr UpperDistanceTables kTables = MakeUpperDistanceTables();
constexpr const std::array<uint8_t, 256>& UpperDistance = kTables.UpperDistance;
constexpr const std::array<uint8_t, 256>& UpperDistanceLength = kTables.UpperDistanceLength;

// The first kTopBits bits of a code lead from the root through the top of
// the tree, which changes far less often than the rest: a table gives the
// node they reach (or the leaf on the way) in one lookup. It is built again
// once a swap touches a node whose child it read, or the tree is rebuilt.
constexpr unsigned kTopBits = 6;

struct TopEntry {
    int16_t node;  // the node reached
    uint8_t bits;  // after this many bits: kTopBits, or fewer at a leaf
};

// Weights never pass 32768 and node numbers never 940, so 16 bits would do;
// 32-bit entries are simply faster to load and store on the hot paths.
struct LzhState {
    uint32_t NodeWeight[kNodes + 1];       // [kNodes] = 0xFFFF stops the upward searches
    int32_t NodeChild[kNodes];
    int32_t NodeParent[kNodes + kSymbols]; // [kNodes + s]: the leaf of symbol s
    uint8_t LzhWindow[kWindowSize];
    TopEntry top[1u << kTopBits];
    uint8_t readByTop[kNodes];             // the table read this node's child
    bool topValid;
    unsigned pending;                      // window bytes from here on are not yet with the frame
};

#if defined(__GNUC__)
#define LZH_INLINE inline __attribute__((always_inline))
#else
#define LZH_INLINE inline
#endif

// The bit reader and the window's write position, kept by value so that the
// hot loop holds them in registers. The next LzhBitCount bits stand at the
// top of the 16-bit LzhBitBuffer.
struct Cursor {
    uint32_t LzhBitBuffer;
    uint32_t LzhBitCount;
    uint32_t pos;
};

// What a refilling load changes, small enough to come back in registers.
struct Loaded {
    uint32_t LzhBitBuffer;
    uint32_t LzhBitCount;
};

// A byte for the bit reader when the frame must refill first: the bytes
// waiting in the window go to the frame before that.
Loaded LzhLoadRefill(CodecFrame& frame, LzhState& s, uint32_t buffer, uint32_t count, unsigned pos) {
    FlushWindow(frame, s.LzhWindow, s.pending, pos);
    unsigned b = frame.CodecReadByte();
    if (frame.InputExhausted()) b = 0;
    return {buffer | b << (8 - count), count + 8};
}

// One byte into the bit reader; a byte that comes with InputExhausted set
// counts as 0.
LZH_INLINE void LoadByte(CodecFrame& frame, LzhState& s, Cursor& c) {
    if (frame.BufferedInput() == 0) {
        Loaded l = LzhLoadRefill(frame, s, c.LzhBitBuffer, c.LzhBitCount, c.pos);
        c.LzhBitBuffer = l.LzhBitBuffer;
        c.LzhBitCount = l.LzhBitCount;
        return;
    }
    unsigned b = frame.CodecReadByte();
    if (frame.InputExhausted()) b = 0;
    c.LzhBitBuffer |= b << (8 - c.LzhBitCount);
    c.LzhBitCount += 8;
}

// Before each take a byte is loaded whenever 8 bits or fewer are left, so the
// input is read in exactly the same steps whatever is done with the bits.
LZH_INLINE void Load(CodecFrame& frame, LzhState& s, Cursor& c) {
    if (c.LzhBitCount <= 8) LoadByte(frame, s, c);
}

LZH_INLINE unsigned TakeBits(CodecFrame& frame, LzhState& s, Cursor& c, unsigned n) {
    Load(frame, s, c);
    unsigned v = c.LzhBitBuffer >> (16 - n);
    c.LzhBitBuffer = (c.LzhBitBuffer << n) & 0xFFFF;
    c.LzhBitCount -= n;
    return v;
}

LZH_INLINE unsigned LzhNextBit(CodecFrame& frame, LzhState& s, Cursor& c) { return TakeBits(frame, s, c, 1); }
LZH_INLINE unsigned LzhNextByte(CodecFrame& frame, LzhState& s, Cursor& c) { return TakeBits(frame, s, c, 8); }
LZH_INLINE unsigned LzhNextBits(CodecFrame& frame, LzhState& s, Cursor& c, unsigned n) {
    return TakeBits(frame, s, c, n);
}

void LzhInitTree(LzhState& s) {
    for (int i = 0; i < kSymbols; ++i) {
        s.NodeWeight[i] = 1;
        s.NodeChild[i] = i + kNodes;
        s.NodeParent[i + kNodes] = i;
    }
    for (int j = kSymbols, i = 0; j < kNodes; ++j, i += 2) {
        s.NodeWeight[j] = s.NodeWeight[i] + s.NodeWeight[i + 1];
        s.NodeChild[j] = i;
        s.NodeParent[i] = s.NodeParent[i + 1] = j;
    }
    s.NodeWeight[kNodes] = 0xFFFF;
    s.NodeParent[kRoot] = 0;
}

// Halves the leaf weights and builds the tree anew from them.
void LzhRebuildTree(LzhState& s) {
    int free = 0;
    for (int i = 0; i < kNodes; ++i) {
        if (s.NodeChild[i] >= kNodes) {
            s.NodeWeight[free] = (s.NodeWeight[i] + 1) / 2;
            s.NodeChild[free] = s.NodeChild[i];
            ++free;
        }
    }
    for (int j = kSymbols, i = 0; j < kNodes; ++j, i += 2) {
        unsigned f = s.NodeWeight[i] + s.NodeWeight[i + 1];
        int k = j - 1;
        while (s.NodeWeight[k] > f) --k;
        ++k;
        size_t moved = static_cast<size_t>(j - k);
        std::memmove(&s.NodeWeight[k + 1], &s.NodeWeight[k], moved * sizeof s.NodeWeight[0]);
        std::memmove(&s.NodeChild[k + 1], &s.NodeChild[k], moved * sizeof s.NodeChild[0]);
        s.NodeWeight[k] = f;
        s.NodeChild[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
        int c = s.NodeChild[i];
        s.NodeParent[c] = i;
        if (c < kNodes) s.NodeParent[c + 1] = i;
    }
}

void FillTop(LzhState& s, int node, unsigned depth, unsigned prefix) {
    int x = kNodes;
    if (depth < kTopBits) {
        s.readByTop[node] = 1;
        x = s.NodeChild[node];
    }
    if (x >= kNodes) {
        TopEntry e{static_cast<int16_t>(node), static_cast<uint8_t>(depth)};
        unsigned first = prefix << (kTopBits - depth), span = 1u << (kTopBits - depth);
        for (unsigned i = 0; i < span; ++i) s.top[first + i] = e;
        return;
    }
    FillTop(s, x, depth + 1, prefix << 1);
    FillTop(s, x + 1, depth + 1, (prefix << 1) | 1);
}

void BuildTop(LzhState& s) {
    std::memset(s.readByTop, 0, sizeof s.readByTop);
    FillTop(s, kRoot, 0, 0);
    s.topValid = true;
}

LZH_INLINE void LzhUpdateTree(LzhState& s, int symbol) {
    if (s.NodeWeight[kRoot] == kRebuildWeight) {
        LzhRebuildTree(s);
        s.topValid = false;
    }
    int n = s.NodeParent[symbol + kNodes];
    do {
        unsigned w = ++s.NodeWeight[n];
        if (w > s.NodeWeight[n + 1]) {
            // Swap the subtrees at n and at the highest node still lighter than w.
            int l = n + 1;
            while (s.NodeWeight[l + 1] < w) ++l;
            if (s.readByTop[n] | s.readByTop[l]) s.topValid = false;
            s.NodeWeight[n] = s.NodeWeight[l];
            s.NodeWeight[l] = w;
            int a = s.NodeChild[n];
            s.NodeParent[a] = l;
            if (a < kNodes) s.NodeParent[a + 1] = l;
            int b = s.NodeChild[l];
            s.NodeChild[l] = a;
            s.NodeParent[b] = n;
            if (b < kNodes) s.NodeParent[b + 1] = n;
            s.NodeChild[n] = b;
            n = l;
        }
        n = s.NodeParent[n];
    } while (n != 0);
}

// The walk uses the tree as it stood before this symbol; the update follows.
// Its first bits go through the top table. The reader takes a byte before a
// bit whenever 8 or fewer are left: the byte for the first bit is taken
// first, and the one that a later bit of those consumed at once would have
// needed (8 or fewer left before it, so 7 or fewer after them all) right
// after them; between the two nothing else touches the frame.
LZH_INLINE int LzhDecodeSymbol(LzhState& s, CodecFrame& frame, Cursor& c) {
    if (!s.topValid) BuildTop(s);
    Load(frame, s, c);
    TopEntry e = s.top[c.LzhBitBuffer >> (16 - kTopBits)];
    c.LzhBitBuffer = (c.LzhBitBuffer << e.bits) & 0xFFFF;
    c.LzhBitCount -= e.bits;
    if (c.LzhBitCount <= 7) LoadByte(frame, s, c);
    const int32_t* child = s.NodeChild;
    int n = child[e.node];
    while (n < kNodes) n = child[n + static_cast<int>(LzhNextBit(frame, s, c))];
    int symbol = n - kNodes;
    LzhUpdateTree(s, symbol);
    return symbol;
}

LZH_INLINE unsigned LzhDecodeDistance(LzhState& s, CodecFrame& frame, Cursor& c) {
    unsigned b = LzhNextByte(frame, s, c);
    unsigned length = UpperDistanceLength[b];
    unsigned upper = UpperDistance[b];
    unsigned e = LzhNextBits(frame, s, c, length - 2);
    unsigned lower = ((b << (length - 2)) + e) & 63;
    return upper * 64 + lower;
}

}  // namespace

void LzhExpand(CodecFrame& frame, int32_t count) {
    if (count <= 0) return;
    auto state = std::make_unique<LzhState>();
    LzhState& s = *state;
    LzhInitTree(s);
    s.topValid = false;
    // Positions 0..4035 are the spaces that the compressor also starts from.
    // A sound stream never reads 4036..4095 before writing them; they start as
    // spaces too, so that any stream expands the same way on every run.
    std::memset(s.LzhWindow, 0x20, kWindowSize);
    s.pending = kWindowSize - kMaxMatch;
    Cursor c{0, 0, kWindowSize - kMaxMatch};
    for (int64_t remaining = count; remaining > 0;) {
        int symbol = LzhDecodeSymbol(s, frame, c);
        if (symbol < 256) {
            c.pos = PutByte<kWindowSize>(frame, s.LzhWindow, c.pos, s.pending, static_cast<uint8_t>(symbol));
            --remaining;
            continue;
        }
        unsigned d = LzhDecodeDistance(s, frame, c);
        unsigned length = static_cast<unsigned>(symbol - 253);
        c.pos = CopyMatch<kWindowSize>(frame, s.LzhWindow, c.pos, s.pending, d, length);
        remaining -= length;
    }
    FlushWindow(frame, s.LzhWindow, s.pending, c.pos);
}
