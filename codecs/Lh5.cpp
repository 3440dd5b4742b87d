// LH5 expansion (the -lh5- method of LHA): LZSS over an 8192-byte window in
// blocks, each with three static canonical Huffman codes: literals and match
// lengths (510 symbols), distance slots (14) and, to send the first code's
// lengths, a code of 19 symbols. Codes of up to 12 bits (8 for the small
// codes) are found with one table lookup; longer ones walk a tree from there.
#include <cstring>
#include <memory>

#include "codecs/Decoders.h"
#include "codecs/OutputWindow.h"

namespace {

constexpr unsigned kWindowSize = 8192;
constexpr unsigned kSymbols = 510;       // 0..255 literals, 256..509 lengths 3..256
constexpr unsigned kSlots = 14;          // distance slots
constexpr unsigned kLengthSymbols = 19;  // the code that sends the symbol lengths
constexpr unsigned kSymbolTableBits = 12;
constexpr unsigned kAuxTableBits = 8;
constexpr unsigned kTreeNodes = 1020;
constexpr unsigned kAuxLengthRoom = 31;

// A table entry holds a symbol or tree node in its low 10 bits and, for a
// symbol, its code length above them, so that the hot path needs one lookup.
constexpr unsigned kValueMask = 0x3FF;
constexpr unsigned kLengthShift = 10;

[[noreturn]] void RaiseBadDecodeTable() { throw ELZHBadDecodeTable("Bad decode table in archive!"); }

struct Lh5State {
    uint8_t Lh5Window[kWindowSize];
    uint8_t SymbolLength[kSymbols];
    uint8_t AuxLength[kAuxLengthRoom];
    uint16_t SymbolTable[1u << kSymbolTableBits];
    uint16_t AuxTable[1u << kAuxTableBits];
    uint16_t TreeLeft[kTreeNodes];
    uint16_t TreeRight[kTreeNodes];
    unsigned pending;  // window bytes from here on are not yet with the frame
};

#if defined(__GNUC__)
#define LH5_INLINE inline __attribute__((always_inline))
#else
#define LH5_INLINE inline
#endif

// The bit input sits at the top of a 64-bit word: the top 16 bits are
// Lh5BitBuffer, the bits below them the pending bits of the bytes taken so
// far (avail counts both); with the window's write position, the state that
// moves with every symbol.
struct Cursor {
    uint64_t acc;
    unsigned avail;
    unsigned pos;
};

// What Lh5Need changes, small enough to come back in registers.
struct Refilled {
    uint64_t acc;
    unsigned avail;
};

// Brings avail to at least need. Bytes the frame already holds are taken
// ahead, so a refill still happens exactly when a byte-wise reader would first
// ask for the byte after them; waiting window bytes go to the frame before
// it. Once the input is exhausted no byte is asked for and every bit is 0.
Refilled Lh5Need(CodecFrame& frame, Lh5State& st, uint64_t acc, unsigned avail, unsigned pos, unsigned need) {
    while (avail < need) {
        if (frame.InputExhausted()) {
            avail = 64;  // zeros from here on
            break;
        }
        size_t buffered = frame.BufferedInput();
        if (buffered == 0) {
            FlushWindow(frame, st.Lh5Window, st.pending, pos);
            acc |= static_cast<uint64_t>(frame.CodecReadByte()) << (56 - avail);
            avail += 8;
            continue;
        }
        unsigned k = (64 - avail) / 8;
        if (k > buffered) k = static_cast<unsigned>(buffered);
        acc |= frame.TakeBufferedInput(0, k) << (64 - avail - 8 * k);
        avail += 8 * k;
    }
    return {acc, avail};
}

LH5_INLINE void Lh5Ensure(CodecFrame& frame, Lh5State& st, uint64_t& acc, unsigned& avail, unsigned pos,
                          unsigned need) {
    if (avail >= need) return;
    if (frame.BufferedInput() >= 8 && !frame.InputExhausted()) {
        unsigned k = (64 - avail) / 8;
        acc |= frame.TakeBufferedInput(0, k) << (64 - avail - 8 * k);
        avail += 8 * k;
    } else {
        Refilled r = Lh5Need(frame, st, acc, avail, pos, need);
        acc = r.acc;
        avail = r.avail;
    }
}

// The bit operations of the block headers, which are rare enough to go
// through memory.
struct Lh5BitReader {
    CodecFrame& frame;
    Lh5State& st;
    Cursor c;

    void Lh5FillBits(unsigned n) {
        Lh5Ensure(frame, st, c.acc, c.avail, c.pos, 16 + n);
        c.acc <<= n;
        c.avail -= n;
    }
    unsigned Lh5TakeBits(unsigned n) {
        unsigned v = n == 0 ? 0u : static_cast<unsigned>(c.acc >> (64 - n));
        Lh5FillBits(n);
        return v;
    }
    unsigned Buffer() const { return static_cast<unsigned>(c.acc >> 48); }  // Lh5BitBuffer
    unsigned Peek(unsigned n) const { return static_cast<unsigned>(c.acc >> (64 - n)); }
};

// Builds the lookup table of bits wide entries (and the tree beyond it) of the
// canonical code with the given n lengths. Nodes are numbered from n upward.
void BuildDecodeTable(Lh5State& st, unsigned n, const uint8_t* length, unsigned bits, uint16_t* table) {
    unsigned count[17] = {};
    for (unsigned s = 0; s < n; ++s) {
        if (length[s] > 16) RaiseBadDecodeTable();
        ++count[length[s]];
    }
    unsigned start[18], weight[17];
    start[1] = 0;
    for (unsigned len = 1; len <= 16; ++len) start[len + 1] = start[len] + (count[len] << (16 - len));
    if (start[17] != 65536) RaiseBadDecodeTable();

    const unsigned shift = 16 - bits;
    for (unsigned len = 1; len <= 16; ++len) {
        weight[len] = 1u << (16 - len);
        if (len <= bits) {
            start[len] >>= shift;
            weight[len] >>= shift;
        }
    }
    const unsigned tableSize = 1u << bits;
    if (start[bits + 1] < 65536)
        for (unsigned i = start[bits + 1] >> shift; i < tableSize; ++i) table[i] = 0;

    unsigned freeNode = n;
    for (unsigned s = 0; s < n; ++s) {
        unsigned len = length[s];
        if (len == 0) continue;
        if (len <= bits) {
            uint16_t entry = static_cast<uint16_t>(s | len << kLengthShift);
            for (unsigned i = start[len]; i < start[len] + weight[len]; ++i) table[i] = entry;
        } else {
            unsigned k = start[len];
            uint16_t* slot = &table[k >> shift];
            for (unsigned mask = 1u << (15 - bits), i = bits; i < len; ++i, mask >>= 1) {
                if (*slot == 0) {
                    // Unreachable for a complete code, whose nodes always fit.
                    if (freeNode >= kTreeNodes) RaiseBadDecodeTable();
                    st.TreeLeft[freeNode] = st.TreeRight[freeNode] = 0;
                    *slot = static_cast<uint16_t>(freeNode++);
                }
                slot = (k & mask) ? &st.TreeRight[*slot] : &st.TreeLeft[*slot];
            }
            *slot = static_cast<uint16_t>(s);
        }
        start[len] += weight[len];
    }
}

// Follows the tree from node c with the buffer's bits from mask downward.
inline unsigned WalkTree(const Lh5State& st, unsigned c, unsigned limit, unsigned buffer, unsigned mask) {
    do {
        c = (buffer & mask) ? st.TreeRight[c] : st.TreeLeft[c];
        mask >>= 1;
    } while (c >= limit);
    return c;
}

// A code that holds a single symbol: every lookup gives it, taking no bits.
void FillSingle(uint8_t* lengths, unsigned n, uint16_t* table, unsigned tableSize, unsigned symbol) {
    std::memset(lengths, 0, n);
    for (unsigned i = 0; i < tableSize; ++i) table[i] = static_cast<uint16_t>(symbol);
}

// The length code (n 19, width 5, special 3) or the distance code (14, 4, none).
void Lh5ReadAuxLengths(Lh5State& st, Lh5BitReader& in, unsigned n, unsigned width, int special) {
    unsigned sent = in.Lh5TakeBits(width);
    if (sent == 0) {
        unsigned c = in.Lh5TakeBits(width);
        if (c >= n) RaiseBadDecodeTable();  // a single symbol outside the code
        FillSingle(st.AuxLength, n, st.AuxTable, 1u << kAuxTableBits, c);
        return;
    }
    unsigned i = 0;
    while (i < sent) {
        unsigned c = in.Peek(3);
        if (c == 7)
            for (unsigned mask = 1u << 12; in.Buffer() & mask; mask >>= 1) ++c;
        in.Lh5FillBits(c < 7 ? 3 : c - 3);
        st.AuxLength[i++] = static_cast<uint8_t>(c);
        if (static_cast<int>(i) == special)
            for (unsigned k = in.Lh5TakeBits(2); k > 0; --k) st.AuxLength[i++] = 0;
    }
    for (; i < n; ++i) st.AuxLength[i] = 0;
    BuildDecodeTable(st, n, st.AuxLength, kAuxTableBits, st.AuxTable);
}

void Lh5ReadSymbolLengths(Lh5State& st, Lh5BitReader& in) {
    unsigned sent = in.Lh5TakeBits(9);
    if (sent == 0) {
        unsigned c = in.Lh5TakeBits(9);
        if (c >= kSymbols) RaiseBadDecodeTable();  // a single symbol outside the code
        FillSingle(st.SymbolLength, kSymbols, st.SymbolTable, 1u << kSymbolTableBits, c);
        return;
    }
    unsigned i = 0;
    while (i < sent) {
        unsigned c = st.AuxTable[in.Peek(kAuxTableBits)] & kValueMask;
        if (c >= kLengthSymbols) c = WalkTree(st, c, kLengthSymbols, in.Buffer(), 1u << 7);
        in.Lh5FillBits(st.AuxLength[c]);
        if (c <= 2) {
            unsigned run = c == 0 ? 1 : c == 1 ? in.Lh5TakeBits(4) + 3 : in.Lh5TakeBits(9) + 20;
            if (i + run > kSymbols) RaiseBadDecodeTable();  // zeros past the last symbol
            std::memset(st.SymbolLength + i, 0, run);
            i += run;
        } else {
            if (i >= kSymbols) RaiseBadDecodeTable();  // a count above 510
            st.SymbolLength[i++] = static_cast<uint8_t>(c - 2);
        }
    }
    std::memset(st.SymbolLength + i, 0, kSymbols - i);
    BuildDecodeTable(st, kSymbols, st.SymbolLength, kSymbolTableBits, st.SymbolTable);
}

// Reads a block header; gives the block's symbol count (0 meaning 65536).
unsigned ReadBlockHeaderBits(Lh5State& st, Lh5BitReader& in) {
    unsigned BlockRemaining = in.Lh5TakeBits(16);
    Lh5ReadAuxLengths(st, in, kLengthSymbols, 5, 3);
    Lh5ReadSymbolLengths(st, in);
    Lh5ReadAuxLengths(st, in, kSlots, 4, -1);
    return BlockRemaining;
}

struct BlockStart {
    uint64_t acc;
    unsigned avail;
    unsigned BlockRemaining;
};

// The block header, with the bit input passed in and out by value so that the
// caller's copy never leaves its registers. What the frame would have
// written before a bad table is written first.
BlockStart ReadBlockHeader(CodecFrame& frame, Lh5State& st, uint64_t acc, unsigned avail, unsigned pos) {
    FlushWindow(frame, st.Lh5Window, st.pending, pos);
    Lh5BitReader in{frame, st, Cursor{acc, avail, pos}};
    unsigned count = ReadBlockHeaderBits(st, in);
    return {in.c.acc, in.c.avail, count};
}

LH5_INLINE void Lh5FillBits(CodecFrame& frame, Lh5State& st, uint64_t& acc, unsigned& avail, unsigned pos,
                            unsigned n) {
    Lh5Ensure(frame, st, acc, avail, pos, 16 + n);
    acc <<= n;
    avail -= n;
}

// A code longer than its table is walked with the buffer bits that follow the
// table's bits, before any of the code is consumed; the whole code is then
// consumed at once, which takes the same bytes in the same order.
LH5_INLINE unsigned Lh5DecodeSymbol(Lh5State& st, CodecFrame& frame, uint64_t& acc, unsigned& avail, unsigned pos) {
    unsigned e = st.SymbolTable[acc >> (64 - kSymbolTableBits)];
    unsigned symbol = e & kValueMask, length = e >> kLengthShift;
    if (symbol >= kSymbols) {
        symbol = WalkTree(st, symbol, kSymbols, static_cast<unsigned>(acc >> 48), 1u << 3);
        length = st.SymbolLength[symbol];
    }
    Lh5FillBits(frame, st, acc, avail, pos, length);
    return symbol;
}

LH5_INLINE unsigned Lh5DecodeDistance(Lh5State& st, CodecFrame& frame, uint64_t& acc, unsigned& avail,
                                      unsigned pos) {
    unsigned e = st.AuxTable[acc >> (64 - kAuxTableBits)];
    unsigned j = e & kValueMask, length = e >> kLengthShift;
    if (j >= kSlots) {
        j = WalkTree(st, j, kSlots, static_cast<unsigned>(acc >> 48), 1u << 7);
        length = st.AuxLength[j];
    }
    if (j <= 1) {
        Lh5FillBits(frame, st, acc, avail, pos, length);
        return j;
    }
    // The slot's code and its j - 1 offset bits, taken together.
    unsigned total = length + j - 1;
    Lh5Ensure(frame, st, acc, avail, pos, 16 + total);
    unsigned offset = static_cast<unsigned>((acc << length) >> (64 - (j - 1)));
    acc <<= total;
    avail -= total;
    return (1u << (j - 1)) + offset;
}

}  // namespace

void Lh5Expand(CodecFrame& frame, int32_t count) {
    if (count == 0) return;
    auto state = std::make_unique<Lh5State>();
    Lh5State& st = *state;
    std::memset(st.Lh5Window, 0x20, kWindowSize);
    st.pending = 0;
    // The cursor's parts as plain locals: the hot loop keeps them in registers.
    uint64_t acc = 0;
    unsigned avail = 16, pos = 0;
    Lh5FillBits(frame, st, acc, avail, pos, 16);
    unsigned BlockRemaining = 0;
    for (int64_t remaining = count; remaining > 0;) {
        if (BlockRemaining == 0) {
            BlockStart b = ReadBlockHeader(frame, st, acc, avail, pos);
            acc = b.acc;
            avail = b.avail;
            BlockRemaining = b.BlockRemaining;
        }
        BlockRemaining = (BlockRemaining - 1) & 0xFFFF;  // 0 thus gives 65536 symbols
        unsigned symbol = Lh5DecodeSymbol(st, frame, acc, avail, pos);
        if (symbol <= 255) {
            pos = PutByte<kWindowSize>(frame, st.Lh5Window, pos, st.pending, static_cast<uint8_t>(symbol));
            --remaining;
            continue;
        }
        unsigned length = symbol - 253;
        unsigned d = Lh5DecodeDistance(st, frame, acc, avail, pos);
        pos = CopyMatch<kWindowSize>(frame, st.Lh5Window, pos, st.pending, d, length);
        remaining -= length;
    }
    FlushWindow(frame, st.Lh5Window, st.pending, pos);
}
