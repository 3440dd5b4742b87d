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
// The root's parent here is an end node that is its own parent, whose weight
// is reset for every symbol and never reaches its neighbour's: the update can
// run a fixed number of levels without testing for the root.
constexpr int kEnd = kNodes + kSymbols;
constexpr int kScratch = kEnd + 1;  // takes the parent stores that a leaf has no use for
constexpr int kUnrolledLevels = 8;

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
constexpr unsigned kTopBits = 7;

struct TopEntry {
    int16_t node;  // the node reached
    uint8_t bits;  // after this many bits: kTopBits, or fewer at a leaf
};

// Weights never pass 32768 and node numbers never 942, so 16 bits would do;
// 32-bit entries are simply faster to load and store on the hot paths.
struct LzhState {
    uint32_t NodeWeight[kEnd + 2];  // from [kNodes] on 0xFFFF, which stops the upward searches
    int32_t NodeChild[kNodes];
    int32_t NodeParent[kEnd + 2];   // [kNodes + s]: the leaf of symbol s
    uint8_t LzhWindow[kWindowSize];
    TopEntry top[1u << kTopBits];
    uint8_t readByTop[kNodes];      // the table read this node's child
    uint8_t topDepth[kNodes];       // where readByTop: the node's depth
    uint16_t topPrefix[kNodes];     // and the bits that lead to it
    bool topValid;
    unsigned pending;               // window bytes from here on are not yet with the frame
};

#if defined(__GNUC__)
#define LZH_INLINE inline __attribute__((always_inline))
#define LZH_NOINLINE __attribute__((noinline))
#else
#define LZH_INLINE inline
#define LZH_NOINLINE
#endif

// The bit input and the window's write position, kept by value so that the
// hot loop holds them in registers. The next `count` bits of the stream stand
// at the top of `acc`.
struct Cursor {
    uint64_t acc;
    unsigned count;
    unsigned pos;
};

// A symbol is decoded in one go from bits already taken when its code is at
// most kMaxFastCode bits (the tree's weights keep codes far shorter), and it
// then takes at most kMaxFastCode + 14 bits with its distance. With 8 more
// bits in hand, a byte-wise reader, which asks for a byte whenever 8 or fewer
// are left, would not reach past the frame's buffered input within the
// symbol: no refill, and so nothing the outside sees, can fall inside it.
constexpr unsigned kMaxFastCode = 26;
constexpr unsigned kFastNeed = kMaxFastCode + 14 + 8;

// Tops the bits up from the frame's buffered input unless it is flagged
// exhausted; true when a whole symbol can be decoded from them.
LZH_INLINE bool LzhFastReady(CodecFrame& frame, Cursor& c) {
    if (frame.BufferedInput() >= 8 && !frame.InputExhausted()) {
        c.count = frame.TopUpBits(c.acc, c.count);
        return true;
    }
    return c.count >= kFastNeed;
}

// The byte-wise reader, for symbols near the end of the buffered input: a
// byte whenever 8 or fewer bits are left, through CodecReadByte, so that
// refills, their progress calls and the InputExhausted flag fall exactly where
// they would. Window bytes waiting go to the frame before a refill. A top-up
// may have left this byte's first bits below count already: a byte from the
// same buffer, never one flagged exhausted, so ORing it in again is harmless.
LZH_NOINLINE void LzhLoadByte(CodecFrame& frame, LzhState& s, Cursor& c) {
    if (frame.BufferedInput() == 0) FlushWindow(frame, s.LzhWindow, s.pending, c.pos);
    unsigned b = frame.CodecReadByte();
    if (frame.InputExhausted()) b = 0;
    c.acc |= static_cast<uint64_t>(b) << (56 - c.count);
    c.count += 8;
}

LZH_INLINE unsigned TakeBits(CodecFrame& frame, LzhState& s, Cursor& c, unsigned n) {
    if (c.count <= 8) LzhLoadByte(frame, s, c);
    unsigned v = static_cast<unsigned>(c.acc >> (64 - n));
    c.acc <<= n;
    c.count -= n;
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
    for (int i = kNodes; i < kEnd; ++i) s.NodeWeight[i] = 0xFFFF;
    s.NodeParent[kRoot] = kEnd;
    s.NodeParent[kEnd] = kEnd;
    s.NodeWeight[kEnd] = 0;
    s.NodeWeight[kEnd + 1] = 0xFFFFFFFF;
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
        s.topDepth[node] = static_cast<uint8_t>(depth);
        s.topPrefix[node] = static_cast<uint16_t>(prefix);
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

// Unmarks node and what hangs below it within the table's reach.
void ClearTop(LzhState& s, int node) {
    if (!s.readByTop[node]) return;
    s.readByTop[node] = 0;
    int x = s.NodeChild[node];
    if (x >= kNodes) return;
    ClearTop(s, x);
    ClearTop(s, x + 1);
}

// A swap that the table read: the subtrees at n and l leave their marks, and
// the entries below the two places (which keep their depth and bits) are
// filled anew after it.
struct TopSwap {
    bool atN, atL;
};

LZH_NOINLINE TopSwap LzhTopBeforeSwap(LzhState& s, int n, int l) {
    TopSwap t{s.readByTop[n] != 0, s.readByTop[l] != 0};
    ClearTop(s, n);
    ClearTop(s, l);
    return t;
}

LZH_NOINLINE void LzhTopAfterSwap(LzhState& s, int n, int l, TopSwap t) {
    if (t.atN) FillTop(s, n, s.topDepth[n], s.topPrefix[n]);
    if (t.atL) FillTop(s, l, s.topDepth[l], s.topPrefix[l]);
}

void BuildTop(LzhState& s) {
    std::memset(s.readByTop, 0, sizeof s.readByTop);
    FillTop(s, kRoot, 0, 0);
    s.topValid = true;
}

// Exchanges the subtrees at n and at the highest node still lighter than w,
// n's new weight, and gives that node, which now holds the symbol's side.
LZH_INLINE int LzhSwap(LzhState& s, int n, unsigned w) {
    // The weights are sorted, so how many of the next four are lighter than
    // w says how far the run goes, when it ends among them.
    int l = n + 1;
    for (;;) {
        const uint32_t* p = s.NodeWeight + l + 1;
        int k = (p[0] < w) + (p[1] < w) + (p[2] < w) + (p[3] < w);
        l += k;
        if (k < 4) break;
    }
    bool top = s.readByTop[n] | s.readByTop[l];
    TopSwap t{};
    if (top) t = LzhTopBeforeSwap(s, n, l);
    s.NodeWeight[n] = s.NodeWeight[l];
    s.NodeWeight[l] = w;
    int a = s.NodeChild[n];
    s.NodeParent[a] = l;
    s.NodeParent[a < kNodes ? a + 1 : kScratch] = l;
    int b = s.NodeChild[l];
    s.NodeChild[l] = a;
    s.NodeParent[b] = n;
    s.NodeParent[b < kNodes ? b + 1 : kScratch] = n;
    s.NodeChild[n] = b;
    if (top) LzhTopAfterSwap(s, n, l, t);
    return l;
}

LZH_INLINE int LzhUpdateLevel(LzhState& s, int n) {
    unsigned w = s.NodeWeight[n] + 1;
    if (w > s.NodeWeight[n + 1]) n = LzhSwap(s, n, w);
    else s.NodeWeight[n] = w;
    return s.NodeParent[n];
}

LZH_INLINE void LzhUpdateTree(LzhState& s, int symbol) {
    if (s.NodeWeight[kRoot] == kRebuildWeight) {
        LzhRebuildTree(s);
        s.topValid = false;
    }
    s.NodeWeight[kEnd] = 0;
    int n = s.NodeParent[symbol + kNodes];
    // Most codes are shorter than the unrolled levels; the rest of those then
    // step on the end node, which costs no branch that could be mispredicted.
#pragma GCC unroll 8
    for (int i = 0; i < kUnrolledLevels; ++i) n = LzhUpdateLevel(s, n);
    while (n != kEnd) n = LzhUpdateLevel(s, n);
}

// The walk uses the tree as it stood before this symbol; the update follows.
// From bits in hand: the first through the top table, the rest one per
// level. Gives -1, taking nothing, for a code longer than kMaxFastCode.
LZH_INLINE int LzhDecodeSymbolFast(LzhState& s, Cursor& c) {
    if (!s.topValid) BuildTop(s);
    uint64_t acc = c.acc;
    TopEntry e = s.top[acc >> (64 - kTopBits)];
    acc <<= e.bits;
    unsigned length = e.bits;
    const int32_t* child = s.NodeChild;
    int n = child[e.node];
    while (n < kNodes) {
        n = child[n + static_cast<int>(acc >> 63)];
        acc <<= 1;
        ++length;
    }
    if (length > kMaxFastCode) return -1;
    c.acc = acc;
    c.count -= length;
    return n - kNodes;
}

// A distance's L + 6 bits at once: the first byte gives L and the upper 6
// bits, and the last 6 of the L + 6 are the lower ones.
LZH_INLINE unsigned LzhDecodeDistanceFast(Cursor& c) {
    unsigned b = static_cast<unsigned>(c.acc >> 56);
    unsigned bits = UpperDistanceLength[b] + 6u;
    unsigned v = static_cast<unsigned>(c.acc >> (64 - bits));
    c.acc <<= bits;
    c.count -= bits;
    return UpperDistance[b] * 64u + (v & 63u);
}

// The same bit by bit, with the byte-wise reader's steps.
int LzhDecodeSymbol(LzhState& s, CodecFrame& frame, Cursor& c) {
    const int32_t* child = s.NodeChild;
    int n = child[kRoot];
    while (n < kNodes) n = child[n + static_cast<int>(LzhNextBit(frame, s, c))];
    return n - kNodes;
}

unsigned LzhDecodeDistance(LzhState& s, CodecFrame& frame, Cursor& c) {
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
        bool fast = LzhFastReady(frame, c);
        int symbol = fast ? LzhDecodeSymbolFast(s, c) : -1;
        if (symbol < 0) {
            fast = false;
            symbol = LzhDecodeSymbol(s, frame, c);
        }
        LzhUpdateTree(s, symbol);
        if (symbol < 256) {
            c.pos = PutByte<kWindowSize>(frame, s.LzhWindow, c.pos, s.pending, static_cast<uint8_t>(symbol));
            --remaining;
            continue;
        }
        unsigned d = fast ? LzhDecodeDistanceFast(c) : LzhDecodeDistance(s, frame, c);
        unsigned length = static_cast<unsigned>(symbol - 253);
        c.pos = CopyMatch<kWindowSize>(frame, s.LzhWindow, c.pos, s.pending, d, length);
        remaining -= length;
    }
    FlushWindow(frame, s.LzhWindow, s.pending, c.pos);
}
