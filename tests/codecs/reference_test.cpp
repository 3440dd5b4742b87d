// The decoders against plain byte-at-a-time versions of the same methods, on
// sound, damaged and random streams: the same bytes, checksums and errors,
// and the same order of stream reads, stream writes and progress calls. The
// decoders take input ahead, write output a span at a time and look codes up
// in tables; none of that may show from outside.
#include <climits>
#include <functional>
#include <string>

#include "tests/codecs/CodecTestSupport.h"

namespace {

// ---- LZH, one bit and one byte at a time --------------------------------

struct RefLzh {
    // Adaptive Huffman LZH decoder that reads one bit per tree step and writes one byte per call.
    explicit RefLzh(CodecFrame& frame) : f(frame) {}
    CodecFrame& f;
    std::vector<int64_t>* ends = nullptr;  // receives the output size after each symbol
    // `weight[627]` = 0xFFFF is a sentinel that stops Update's scan. A `child` value of 627 or
    // more is a leaf for symbol child - 627; otherwise it is the left child and child + 1 the
    // right. `parent` is indexed by node, and by 627 + symbol for leaves, which gives 941 entries.
    uint16_t weight[628];
    int16_t child[627], parent[941];
    uint8_t window[4096];
    uint16_t bitBuffer = 0;
    unsigned bitCount = 0;

    // Keeps the next bits left-aligned in a 16-bit buffer and adds a byte below them whenever 8 or
    // fewer remain; from an empty buffer, byte 0xA5 gives 0xA500 and Bits(1) returns 1. Once input
    // is exhausted the added bits are zeros. Every caller asks for at most 8 bits.
    unsigned Bits(unsigned n) {
        if (bitCount <= 8) {
            unsigned b = f.CodecReadByte();
            if (f.InputExhausted()) b = 0;
            bitBuffer = static_cast<uint16_t>(bitBuffer | b << (8 - bitCount));
            bitCount += 8;
        }
        unsigned v = bitBuffer >> (16 - n);
        bitBuffer = static_cast<uint16_t>(bitBuffer << n);
        bitCount -= n;
        return v;
    }
    // Runs when the root weight reaches 32768. It halves each leaf weight, rounding up, and packs
    // the leaves into the first slots. It then pairs nodes i and i+1 into new internal nodes,
    // inserting each sum where it keeps the weights non-decreasing, and finally recomputes every
    // parent.
    void Rebuild() {
        int j = 0;
        for (int i = 0; i < 627; ++i)
            if (child[i] >= 627) {
                weight[j] = static_cast<uint16_t>((weight[i] + 1) / 2);
                child[j++] = child[i];
            }
        for (int i = 0, k; j < 627; i += 2, ++j) {
            uint16_t w = static_cast<uint16_t>(weight[i] + weight[i + 1]);
            // Finds the last node whose weight is not above `w`, so the new node goes after any
            // equal weights, and shifts the rest up one slot.
            for (k = j - 1; weight[k] > w; --k) {}
            ++k;
            for (int m = j; m > k; --m) {
                weight[m] = weight[m - 1];
                child[m] = child[m - 1];
            }
            weight[k] = w;
            child[k] = static_cast<int16_t>(i);
        }
        for (int i = 0; i < 627; ++i) {
            parent[child[i]] = static_cast<int16_t>(i);
            // An internal node is the parent of both its children; a leaf's entry lands at 627 +
            // symbol.
            if (child[i] < 627) parent[child[i] + 1] = static_cast<int16_t>(i);
        }
    }
    // Adds one to each weight on the path from the leaf of `s` to the root. When a node outgrows
    // its right neighbour, it swaps places with the last node of lower weight, which keeps the
    // weights sorted, and the climb continues from the new place.
    void Update(int s) {
        if (weight[626] == 32768) Rebuild();
        int n = parent[627 + s];
        do {
            uint16_t w = ++weight[n];
            if (w > weight[n + 1]) {
                int l = n + 1;
                while (weight[l + 1] < w) ++l;
                weight[n] = weight[l];
                weight[l] = w;
                int a = child[n], b = child[l];
                parent[a] = static_cast<int16_t>(l);
                if (a < 627) parent[a + 1] = static_cast<int16_t>(l);
                child[l] = static_cast<int16_t>(a);
                parent[b] = static_cast<int16_t>(n);
                if (b < 627) parent[b + 1] = static_cast<int16_t>(n);
                child[n] = static_cast<int16_t>(b);
                n = l;
            }
            n = parent[n];
        } while (n != 0);
    }
    // A zero or negative count returns before any input is read or output written.
    void Expand(int32_t count) {
        if (count <= 0) return;
        // The starting tree has leaves 0..313 of weight 1 for symbols 0..313. Internal nodes
        // 314..626 each join nodes i and i+1, so node 626 is the root.
        for (int i = 0; i < 314; ++i) {
            weight[i] = 1;
            child[i] = static_cast<int16_t>(i + 627);
            parent[i + 627] = static_cast<int16_t>(i);
        }
        for (int j = 314, i = 0; j < 627; ++j, i += 2) {
            weight[j] = static_cast<uint16_t>(weight[i] + weight[i + 1]);
            child[j] = static_cast<int16_t>(i);
            parent[i] = parent[i + 1] = static_cast<int16_t>(j);
        }
        weight[627] = 0xFFFF;
        // Setting the root's parent to 0 makes Update's climb stop after the root.
        parent[626] = 0;
        for (auto& b : window) b = 0x20;
        // The window starts as all spaces, with writing at 4036 = 4096 - 60.
        unsigned r = 4036;
        for (int64_t written = 0; written < count;) {
            int n = child[626];
            while (n < 627) n = child[n + static_cast<int>(Bits(1))];
            int c = n - 627;
            Update(c);
            // Symbols below 256 are literals; symbols 256..313 are matches of length c - 253,
            // which is 3..60.
            if (c < 256) {
                f.CodecWriteByte(static_cast<uint8_t>(c));
                window[r] = static_cast<uint8_t>(c);
                r = (r + 1) & 4095;
                ++written;
                if (ends) ends->push_back(written);
                continue;
            }
            // The first 8 bits pick the upper 6 distance bits and the code length, and length - 2
            // more bits finish the low 6. For example, b = 40 gives length 4 and upper 1; with 2
            // more bits v, the low bits are ((160 + v) & 63) = 32 + v, so d = 96 + v.
            unsigned b = Bits(8), length, upper;
            if (b < 32) { length = 3; upper = 0; }
            else if (b < 80) { length = 4; upper = 1 + (b - 32) / 16; }
            else if (b < 144) { length = 5; upper = 4 + (b - 80) / 8; }
            else if (b < 192) { length = 6; upper = 12 + (b - 144) / 4; }
            else if (b < 240) { length = 7; upper = 24 + (b - 192) / 2; }
            else { length = 8; upper = 48 + (b - 240); }
            unsigned d = upper * 64 + (((b << (length - 2)) + Bits(length - 2)) & 63);
            // Distance 0 repeats the byte just before `r`.
            unsigned start = (r - d - 1) & 4095;
            // Copying byte by byte lets a match overlap its own output.
            for (int k = 0; k < c - 253; ++k) {
                uint8_t x = window[(start + k) & 4095];
                f.CodecWriteByte(x);
                window[r] = x;
                r = (r + 1) & 4095;
                ++written;
            }
            // A whole match is always written, so the output can exceed `count` by up to 59 bytes.
            if (ends) ends->push_back(written);
        }
    }
};

// ---- LH5, with the 16-bit buffer and the pending byte -------------------

struct RefLh5 {
    explicit RefLh5(CodecFrame& frame) : f(frame) {}
    CodecFrame& f;
    std::vector<int64_t>* ends = nullptr;  // receives the output size after each symbol
    // 510 symbols: 256 literals plus lengths c - 253 from 3 to 256. auxLength and auxTable serve
    // first the 19-entry code-length code, then the 14-entry distance code. Tree nodes for codes
    // longer than the table width are numbered from the table's symbol count upward in left/right.
    uint8_t window[8192], symbolLength[510], auxLength[31];
    uint16_t symbolTable[4096], auxTable[256], left[1020], right[1020];
    // `bitBuffer` holds the next 16 bits. `pendingByte` holds `pendingCount` further bits at its
    // top, not yet shifted in.
    uint16_t bitBuffer = 0, blockRemaining = 0;
    uint8_t pendingByte = 0;
    unsigned pendingCount = 0;

    static void Bad() { throw ELZHBadDecodeTable("Bad decode table in archive!"); }
    // Shifts `n` bits out of `bitBuffer` and in from `pendingByte`, taking a new byte whenever the
    // pending bits run out, or 0 once input is exhausted. With 3 pending bits, Fill(5) shifts in
    // those 3, loads a byte and takes 2 more, leaving 6 pending.
    void Fill(unsigned n) {
        while (n > pendingCount) {
            n -= pendingCount;
            bitBuffer = static_cast<uint16_t>((bitBuffer << pendingCount) | (pendingByte >> (8 - pendingCount)));
            pendingByte = f.InputExhausted() ? 0 : f.CodecReadByte();
            pendingCount = 8;
        }
        bitBuffer = static_cast<uint16_t>((bitBuffer << n) | (pendingByte >> (8 - n)));
        pendingByte = static_cast<uint8_t>(pendingByte << n);
        pendingCount -= n;
    }
    // Returns the top `n` bits and then consumes them; n = 0 gives 0.
    unsigned Take(unsigned n) {
        unsigned v = n ? bitBuffer >> (16 - n) : 0;
        Fill(n);
        return v;
    }
    // Builds a canonical-code lookup. Lengths over 16, and lengths that do not fill the 16-bit
    // code space exactly, are rejected. A code of at most `bits` bits fills its run of table
    // slots. A longer code starts at the slot of its first `bits` bits and descends a tree with
    // one node per extra bit. For example, lengths 1, 2, 2 start at 0, 32768 and 49152.
    void Build(unsigned n, const uint8_t* len, unsigned bits, uint16_t* table) {
        unsigned count[17] = {}, start[18] = {}, weight[17];
        for (unsigned s = 0; s < n; ++s) {
            if (len[s] > 16) Bad();
            ++count[len[s]];
        }
        for (unsigned l = 1; l <= 16; ++l) start[l + 1] = start[l] + (count[l] << (16 - l));
        if (start[17] != 65536) Bad();
        for (unsigned l = 1; l <= 16; ++l) {
            weight[l] = 1u << (16 - l);
            if (l <= bits) {
                start[l] >>= 16 - bits;
                weight[l] >>= 16 - bits;
            }
        }
        // If longer codes exist, their table slots are cleared first, because 0 marks a slot that
        // has no tree node yet.
        if (start[bits + 1] < 65536)
            for (unsigned i = start[bits + 1] >> (16 - bits); i < (1u << bits); ++i) table[i] = 0;
        unsigned next = n;
        for (unsigned s = 0; s < n; ++s) {
            unsigned l = len[s];
            if (l == 0) continue;
            if (l <= bits) {
                for (unsigned i = start[l]; i < start[l] + weight[l]; ++i) table[i] = static_cast<uint16_t>(s);
            } else {
                unsigned k = start[l];
                uint16_t* slot = &table[k >> (16 - bits)];
                for (unsigned i = 0; i < l - bits; ++i) {
                    if (*slot == 0) {
                        left[next] = right[next] = 0;
                        *slot = static_cast<uint16_t>(next++);
                    }
                    slot = (k & (0x8000u >> (bits + i))) ? &right[*slot] : &left[*slot];
                }
                *slot = static_cast<uint16_t>(s);
            }
            start[l] += weight[l];
        }
    }
    // Follows right on a 1 bit and left on a 0 bit, testing `bitBuffer` from `mask` downward until
    // the value drops below `limit`, which is a symbol.
    unsigned Walk(unsigned c, unsigned limit, unsigned mask) {
        while (c >= limit) {
            c = (bitBuffer & mask) ? right[c] : left[c];
            mask >>= 1;
        }
        return c;
    }
    // A count of 0 means a single code: the next value fills the whole table and every length
    // becomes 0, so a lookup consumes no bits. Otherwise each length is 3 bits, and 7 grows by one
    // per following 1 bit. After entry `special`, 2 bits give 0 to 3 zero lengths; -1 never
    // matches.
    void AuxLengths(unsigned n, unsigned width, int special) {
        unsigned sent = Take(width);
        if (sent == 0) {
            unsigned c = Take(width);
            if (c >= n) Bad();
            for (unsigned i = 0; i < n; ++i) auxLength[i] = 0;
            for (auto& e : auxTable) e = static_cast<uint16_t>(c);
            return;
        }
        unsigned i = 0;
        while (i < sent) {
            unsigned c = bitBuffer >> 13;
            if (c == 7)
                for (unsigned mask = 1u << 12; bitBuffer & mask; mask >>= 1) ++c;
            // A value of 7 or more spends 3 bits, c - 7 ones and a closing zero, which is c - 3
            // bits; for c = 9 that is 3 + 2 + 1 = 6.
            Fill(c < 7 ? 3 : c - 3);
            auxLength[i++] = static_cast<uint8_t>(c);
            if (static_cast<int>(i) == special)
                for (unsigned k = Take(2); k > 0; --k) auxLength[i++] = 0;
        }
        for (; i < n; ++i) auxLength[i] = 0;
        Build(n, auxLength, 8, auxTable);
    }
    void SymbolLengths() {
        unsigned sent = Take(9);
        if (sent == 0) {
            unsigned c = Take(9);
            if (c >= 510) Bad();
            for (auto& l : symbolLength) l = 0;
            for (auto& e : symbolTable) e = static_cast<uint16_t>(c);
            return;
        }
        unsigned i = 0;
        while (i < sent) {
            unsigned c = Walk(auxTable[bitBuffer >> 8], 19, 0x80);
            Fill(auxLength[c]);
            if (c <= 2) {
                // Code 0 is one zero length, code 1 gives 3..18 zeros from 4 bits, code 2 gives
                // 20..531 zeros from 9 bits, and any other code c is length c - 2.
                unsigned run = c == 0 ? 1 : c == 1 ? Take(4) + 3 : Take(9) + 20;
                for (unsigned k = 0; k < run; ++k) {
                    if (i >= 510) Bad();
                    symbolLength[i++] = 0;
                }
            } else {
                if (i >= 510) Bad();
                symbolLength[i++] = static_cast<uint8_t>(c - 2);
            }
        }
        for (; i < 510; ++i) symbolLength[i] = 0;
        Build(510, symbolLength, 12, symbolTable);
    }
    unsigned Symbol() {
        // Each block begins with a 16-bit symbol count, then the code-length code, the symbol
        // lengths and the distance lengths. The distance lengths overwrite the code-length code's
        // table.
        if (blockRemaining == 0) {
            blockRemaining = static_cast<uint16_t>(Take(16));
            AuxLengths(19, 5, 3);
            SymbolLengths();
            AuxLengths(14, 4, -1);
        }
        --blockRemaining;
        // Looks up the top 12 bits; a value of 510 or more is a tree node, so those 12 bits are
        // consumed and the walk continues from the next bit.
        unsigned c = symbolTable[bitBuffer >> 4];
        if (c < 510) {
            Fill(symbolLength[c]);
        } else {
            Fill(12);
            c = Walk(c, 510, 0x8000);
            Fill(symbolLength[c] - 12);
        }
        return c;
    }
    unsigned Distance() {
        unsigned j = auxTable[bitBuffer >> 8];
        if (j < 14) {
            Fill(auxLength[j]);
        } else {
            Fill(8);
            j = Walk(j, 14, 0x8000);
            Fill(auxLength[j] - 8);
        }
        // Code 0 is distance 0; code j otherwise gives 2^(j-1) plus j - 1 extra bits. For example,
        // j = 5 with bits 0110 gives 22, and j = 13 reaches 8191.
        return j == 0 ? 0 : (1u << (j - 1)) + Take(j - 1);
    }
    void Expand(int32_t count) {
        // Only a zero count returns at once; a negative count still reads the first 16 bits and
        // then writes nothing.
        if (count == 0) return;
        Fill(16);
        for (auto& b : window) b = 0x20;
        unsigned r = 0;
        for (int64_t written = 0; written < count;) {
            unsigned c = Symbol();
            if (c <= 255) {
                window[r] = static_cast<uint8_t>(c);
                r = (r + 1) & 8191;
                f.CodecWriteByte(static_cast<uint8_t>(c));
                ++written;
                if (ends) ends->push_back(written);
                continue;
            }
            // As in LZH, distance 0 repeats the previous byte, and the match length is c - 253.
            unsigned start = (r - Distance() - 1) & 8191;
            for (unsigned k = 0; k < c - 253; ++k) {
                uint8_t x = window[(start + k) & 8191];
                window[r] = x;
                r = (r + 1) & 8191;
                f.CodecWriteByte(x);
                ++written;
            }
            if (ends) ends->push_back(written);
        }
    }
};

// ---- Running both with one record of what the outside sees -------------

// What the outside sees, in order: stream reads and writes (with their
// sizes), progress calls (with the value passed), and how the run ended.
enum EventKind : int64_t { kRead = 1, kWrite, kProgress, kEnd, kError };
using Events = std::vector<int64_t>;
// The kind goes above bit 40 and the low 40 bits of the value below it; a write of 8192 bytes is
// recorded as 2 << 40 | 8192.
inline void Note(Events& e, EventKind kind, int64_t value) { e.push_back(kind << 40 | (value & 0xFFFFFFFFFF)); }

// Between trickleFrom and trickleUntil, each read gives 1 to 3 bytes, so that
// every refill of the frame, and with it every byte a decoder takes, shows in
// the record. (Every refill also yields the processor: the tests trickle
// sparingly.)
struct LoggedInput : TReadOnlyMemoryStream {
    Events& events;
    int64_t trickleFrom, trickleUntil;
    TestRng rng{99};
    LoggedInput(const Bytes& b, Events& e, int64_t from, int64_t until)
        : TReadOnlyMemoryStream(b.data(), static_cast<int64_t>(b.size())), events(e), trickleFrom(from),
          trickleUntil(until) {}
    int32_t Read(void* buffer, int32_t count) override {
        int64_t at = Position();
        // Reads before `trickleFrom` are cut to end exactly there, so both decoders enter the
        // trickle at the same byte. A negative `trickleFrom` leaves every read whole.
        if (trickleFrom >= 0 && at < trickleUntil) {
            count = at < trickleFrom ? static_cast<int32_t>(std::min<int64_t>(count, trickleFrom - at))
                                     : std::min<int32_t>(count, 1 + static_cast<int32_t>(rng.Next() % 3));
        }
        int32_t n = TReadOnlyMemoryStream::Read(buffer, count);
        // The record holds the bytes actually returned, 0 included, not the bytes asked for.
        Note(events, kRead, n);
        return n;
    }
};

struct LoggedOutput : TMemoryStream {
    Events& events;
    explicit LoggedOutput(Events& e) : events(e) {}
    int32_t Write(const void* buffer, int32_t count) override {
        // Records the requested size before the write itself.
        Note(events, kWrite, count);
        return TMemoryStream::Write(buffer, count);
    }
};

struct Run {
    Events events;
    Bytes data;
    std::string error;
};

struct Options {
    bool mixed = false;
    int stopAtProgressCall = 0;  // the progress call that answers -1; 0: none
    int64_t trickleFrom = -1;    // see LoggedInput; -1: whole pieces throughout
    int64_t trickleUntil = INT64_MAX;
};

using Decoder = std::function<void(CodecFrame&, int32_t)>;

// Gives both decoders identical streams, frame arguments and progress handling. On success the end
// is recorded with the output checksum before Flush, so the writes Flush makes follow it. An
// exception ends the run with kError and keeps its message; the output is kept in either case.
Run Drive(const Decoder& decode, const Bytes& stored, int32_t count, const Options& o) {
    Run run;
    run.events.reserve(4096);
    LoggedInput in(stored, run.events, o.trickleFrom, o.trickleUntil);
    LoggedOutput out(run.events);
    int calls = 0;
    TShowProgressEvent progress = [&](int32_t& percent) {
        Note(run.events, kProgress, percent);
        // Progress calls are numbered from 1, and only the call whose number is
        // `stopAtProgressCall` answers -1.
        if (++calls == o.stopAtProgressCall) percent = -1;
    };
    CodecFrame frame(in, out, progress, o.mixed, 0x1F2E3D4C, static_cast<int32_t>(stored.size()));
    try {
        decode(frame, count);
        Note(run.events, kEnd, frame.OutputChecksum());
        frame.Flush();
    } catch (const Exception& e) {
        Note(run.events, kError, 0);
        run.error = e.Message();
    }
    run.data = out.Data();
    return run;
}

Decoder Reference(Method m) {
    return m == Method::Lzh ? Decoder([](CodecFrame& f, int32_t n) { RefLzh(f).Expand(n); })
                            : Decoder([](CodecFrame& f, int32_t n) { RefLh5(f).Expand(n); });
}

void ExpectSame(Method m, const Bytes& stored, int32_t count, const Options& o, const std::string& what) {
    Decoder reference = Reference(m);
    Decoder ours = m == Method::Lzh ? Decoder(LzhExpand) : Decoder(Lh5Expand);
    // Events are compared up to the first difference, and the message shows the kind codes found
    // there; error messages and output bytes are then compared as well.
    Run a = Drive(reference, stored, count, o), b = Drive(ours, stored, count, o);
    size_t at = 0;
    while (at < a.events.size() && at < b.events.size() && a.events[at] == b.events[at]) ++at;
    EXPECT_TRUE(at == a.events.size() && at == b.events.size())
        << NameOf(m) << " " << what << ": event " << at << " of " << a.events.size() << " differs ("
        << (at < a.events.size() ? a.events[at] >> 40 : 0) << " vs " << (at < b.events.size() ? b.events[at] >> 40 : 0)
        << "; 1 read, 2 write, 3 progress, 4 end, 5 error)";
    EXPECT_EQ(a.error, b.error) << NameOf(m) << " " << what;
    EXPECT_TRUE(a.data == b.data) << NameOf(m) << " " << what;
}

TEST(AgainstReference, SoundStreamsAndTheirDamage) {
    TestRng rng{31337};
    Bytes mixed = TextSample(30000), binary = BinarySample(30000), runs = RunsSample(40000);
    mixed.insert(mixed.end(), binary.begin(), binary.end());
    mixed.insert(mixed.end(), runs.begin(), runs.end());
    for (Method m : {Method::Lzh, Method::Lh5}) {
        Bytes stored = Encode(m, mixed);
        int32_t size = static_cast<int32_t>(mixed.size());
        ExpectSame(m, stored, size, {}, "sound");
        // Counts below and above the true size test stopping early and decoding past the stream's
        // end.
        ExpectSame(m, stored, size / 3, {}, "shorter count");
        ExpectSame(m, stored, size + 5000, {}, "longer count");
        Bytes cut(stored.begin(), stored.begin() + static_cast<long>(stored.size() / 2));
        ExpectSame(m, cut, size, {}, "cut in half");
        ExpectSame(m, stored, size, {true, 0}, "mixed");
        ExpectSame(m, stored, size, {false, 2}, "progress answers -1");
        for (int i = 0; i < 12; ++i) {
            Bytes damaged = stored;
            // 1 to 3 random bytes are XORed with non-zero values, so each one really changes.
            for (int k = 0; k < 1 + i % 3; ++k) damaged[rng.Next() % damaged.size()] ^= static_cast<uint8_t>(1 + rng.Next() % 255);
            // Odd runs use mixed mode, and every fourth run also stops at the first progress call.
            ExpectSame(m, damaged, size, {i % 2 == 1, i % 4 == 3 ? 1 : 0}, "damaged " + std::to_string(i));
        }
    }
}

// How many stored bytes the byte-wise decoder takes for count.
int64_t BytesTaken(Method m, const Bytes& stored, int32_t count) {
    // The stream position minus what the frame still holds unused is the number of bytes the
    // decoder consumed.
    TMemoryStream in(stored), out;
    CodecFrame f(in, out, nullptr, false, 0, static_cast<int32_t>(stored.size()));
    if (m == Method::Lzh) RefLzh(f).Expand(count);
    else RefLh5(f).Expand(count);
    return in.Position() - static_cast<int64_t>(f.BufferedInput());
}

// Input that comes a few bytes per read shows when each byte is taken; here
// around the output's first two flushes, whose place among the reads and
// progress calls must not move.
TEST(AgainstReference, BytesTakenAroundEachFlush) {
    Bytes data = TextSample(12000), binary = BinarySample(12000);
    data.insert(data.end(), binary.begin(), binary.end());
    for (Method m : {Method::Lzh, Method::Lh5}) {
        Bytes stored = Encode(m, data);
        // Counts one byte past 8192 and past 16384.
        for (int32_t flushAt : {8193, 16385}) {
            int64_t taken = BytesTaken(m, stored, flushAt);
            // Trickles across 200 bytes on either side of the point where the reference has
            // consumed its input.
            Options o{false, 0, std::max<int64_t>(0, taken - 200), taken + 200};
            for (int32_t count : {flushAt - 1, flushAt, static_cast<int32_t>(data.size())})
                ExpectSame(m, stored, count, o, "count " + std::to_string(count));
            o.mixed = true;
            ExpectSame(m, stored, static_cast<int32_t>(data.size()), o, "mixed");
        }
    }
}

// Where each symbol of a sound stream ends in the output.
std::vector<int64_t> SymbolEnds(Method m, const Bytes& stored, int32_t count) {
    std::vector<int64_t> ends;
    TMemoryStream in(stored), out;
    CodecFrame f(in, out, nullptr, false, 0, static_cast<int32_t>(stored.size()));
    if (m == Method::Lzh) {
        RefLzh r(f);
        r.ends = &ends;
        r.Expand(count);
    } else {
        RefLh5 r(f);
        r.ends = &ends;
        r.Expand(count);
    }
    return ends;
}

// Ending after any symbol, the decoders have taken the same bytes. Every
// Count up to a symbol's end stops after that symbol, so each end is tried.
TEST(AgainstReference, EveryEndTakesTheSameBytes) {
    Bytes data = TextSample(1500), binary = BinarySample(1500);
    data.insert(data.end(), binary.begin(), binary.end());
    for (Method m : {Method::Lzh, Method::Lh5}) {
        Bytes stored = Encode(m, data);
        for (int64_t end : SymbolEnds(m, stored, static_cast<int32_t>(data.size()))) {
            int32_t count = static_cast<int32_t>(end);
            // Trickles from 6 bytes before the reference's stopping point to the end.
            int64_t from = std::max<int64_t>(0, BytesTaken(m, stored, count) - 6);
            ExpectSame(m, stored, count, {false, 0, from}, "count " + std::to_string(end));
        }
    }
}

TEST(AgainstReference, RandomStreams) {
    TestRng rng{4711};
    for (int i = 0; i < 150; ++i) {
        Bytes stored = RandomSample(rng.Next() % 12000, rng.Next());
        // Counts run from -100 to 39899, so zero and negative counts are included.
        int32_t count = static_cast<int32_t>(rng.Next() % 40000) - 100;
        // A third of the runs trickle over the first 1500 bytes; the progress call that answers -1
        // ranges from none to the third.
        Options o{rng.Next() % 2 == 0, static_cast<int>(rng.Next() % 4), rng.Next() % 3 == 0 ? 0 : -1, 1500};
        for (Method m : {Method::Lzh, Method::Lh5}) ExpectSame(m, stored, count, o, "random " + std::to_string(i));
    }
}

}  // namespace
