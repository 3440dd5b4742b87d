// -lh5- compression as the LHA archivers make it: LZ77 over an 8192-byte
// window with matches of 3 to 256 bytes (hash chains, one step of lazy
// evaluation), sent in blocks that each carry three canonical Huffman codes
// limited to 16 bits: literals and lengths, the code that sends their
// lengths, and the distance slots.
#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

#include "tools/writer/BitWriter.h"
#include "tools/writer/Encoders.h"

namespace {

constexpr int kWindow = 8192;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kSymbols = 510;       // 0..255 literals, 256..509 lengths 3..256
constexpr int kSlots = 14;          // distance slots
constexpr int kLengthSymbols = 19;  // 0..2 zero runs, 3..18 lengths 1..16
constexpr int kMaxCodeLength = 16;
constexpr size_t kBlockSymbols = 32768;
constexpr int kHashBits = 15;
constexpr int kMaxChain = 128;
constexpr size_t kChainRing = 32768;  // chain links of the last positions (more than a window)

struct Token {
    uint16_t symbol;    // literal byte or 253 + match length
    uint16_t distance;  // match: back distance - 1
};

unsigned SlotOf(unsigned d) {
    unsigned j = 0;
    while (d >> j) ++j;
    return j;  // 0 for d = 0, else the bit length of d
}

// Huffman code lengths of at most maxLength bits for freq (symbols of
// frequency 0 get 0). Needs at least two used symbols.
std::vector<uint8_t> CodeLengths(const std::vector<uint32_t>& freq, int maxLength) {
    const int n = static_cast<int>(freq.size());
    struct Node {
        uint64_t weight;
        int left, right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int s = 0; s < n; ++s)
        if (freq[s] > 0) {
            nodes.push_back({freq[s], -1, s});
            heap.push({freq[s], static_cast<int>(nodes.size()) - 1});
        }
    while (heap.size() > 1) {
        Item a = heap.top(); heap.pop();
        Item b = heap.top(); heap.pop();
        nodes.push_back({a.first + b.first, a.second, b.second});
        heap.push({a.first + b.first, static_cast<int>(nodes.size()) - 1});
    }
    // Depths by walking down from the root (last node).
    std::vector<int> depth(nodes.size(), 0);
    std::vector<int> bitLengthCount(64, 0);
    for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
        if (nodes[i].left >= 0) {
            depth[nodes[i].left] = depth[nodes[i].right] = depth[i] + 1;
        } else {
            ++bitLengthCount[std::min(depth[i], 63)];
        }
    }
    // Longer codes than allowed: move leaves up as JPEG's encoders do, which
    // keeps the code complete.
    for (int len = 63; len > maxLength; --len) {
        while (bitLengthCount[len] > 0) {
            int j = len - 2;
            while (bitLengthCount[j] == 0) --j;
            bitLengthCount[len] -= 2;
            bitLengthCount[len - 1] += 1;
            bitLengthCount[j + 1] += 2;
            bitLengthCount[j] -= 1;
        }
    }
    // The most frequent symbols get the shortest lengths.
    std::vector<int> order;
    for (int s = 0; s < n; ++s)
        if (freq[s] > 0) order.push_back(s);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] > freq[b]; });
    std::vector<uint8_t> lengths(n, 0);
    size_t next = 0;
    for (int len = 1; len <= maxLength; ++len)
        for (int k = 0; k < bitLengthCount[len]; ++k) lengths[order[next++]] = static_cast<uint8_t>(len);
    return lengths;
}

// Canonical codes: shorter codes first, equal lengths in symbol order.
std::vector<uint16_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    unsigned count[kMaxCodeLength + 2] = {}, next[kMaxCodeLength + 2] = {};
    for (uint8_t len : lengths) ++count[len];
    count[0] = 0;
    unsigned code = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] > 0) codes[s] = static_cast<uint16_t>(next[lengths[s]]++);
    return codes;
}

// A code over n symbols, or a single symbol sent without bits.
struct Code {
    std::vector<uint8_t> lengths;
    std::vector<uint16_t> codes;
    int single = -1;  // the only symbol, when fewer than two are used

    explicit Code(const std::vector<uint32_t>& freq) {
        int used = 0;
        for (size_t s = 0; s < freq.size(); ++s)
            if (freq[s] > 0) {
                ++used;
                single = static_cast<int>(s);
            }
        if (used < 2) {
            if (single < 0) single = 0;
            lengths.assign(freq.size(), 0);
            codes.assign(freq.size(), 0);
            return;
        }
        single = -1;
        lengths = CodeLengths(freq, kMaxCodeLength);
        codes = CanonicalCodes(lengths);
    }
    void Put(BitWriter& out, unsigned s) const {
        if (single < 0) out.Put(codes[s], lengths[s]);
    }
};

// Lengths of a small code: 3 bits up to 6, else 111, (length - 7) ones and a
// zero; after the special index, 2 bits of further zero lengths (0..3).
void WriteSmallCode(BitWriter& out, const Code& code, unsigned countBits, int special) {
    if (code.single >= 0) {
        out.Put(0, countBits);
        out.Put(static_cast<unsigned>(code.single), countBits);
        return;
    }
    int n = static_cast<int>(code.lengths.size());
    while (n > 0 && code.lengths[n - 1] == 0) --n;
    out.Put(static_cast<unsigned>(n), countBits);
    int i = 0;
    while (i < n) {
        unsigned k = code.lengths[i++];
        if (k <= 6) out.Put(k, 3);
        else out.Put((1u << (k - 3)) - 2, k - 3);
        if (i == special) {
            while (i < 6 && code.lengths[i] == 0) ++i;
            out.Put(static_cast<unsigned>(i - special) & 3, 2);
        }
    }
}

// Walks the symbol lengths as they are sent in the length code: each entry is
// (length-code symbol, extra bits, extra value).
template <typename Visit>
void ForEachLengthItem(const std::vector<uint8_t>& lengths, int n, Visit visit) {
    int i = 0;
    while (i < n) {
        unsigned k = lengths[i++];
        if (k != 0) {
            visit(k + 2, 0, 0);
            continue;
        }
        unsigned run = 1;
        while (i < n && lengths[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (unsigned j = 0; j < run; ++j) visit(0, 0, 0);
        } else if (run <= 18) {
            visit(1, 4, run - 3);
        } else if (run == 19) {
            visit(0, 0, 0);
            visit(1, 4, 15);
        } else {
            visit(2, 9, run - 20);
        }
    }
}

void WriteBlock(BitWriter& out, const std::vector<Token>& tokens) {
    std::vector<uint32_t> symbolFreq(kSymbols, 0), slotFreq(kSlots, 0);
    for (const Token& t : tokens) {
        ++symbolFreq[t.symbol];
        if (t.symbol > 255) ++slotFreq[SlotOf(t.distance)];
    }
    Code symbols(symbolFreq), slots(slotFreq);

    out.Put(static_cast<unsigned>(tokens.size()), 16);
    if (symbols.single >= 0) {
        // Both the length code and the symbol code hold one symbol.
        out.Put(0, 5);
        out.Put(0, 5);
        out.Put(0, 9);
        out.Put(static_cast<unsigned>(symbols.single), 9);
    } else {
        int n = kSymbols;
        while (n > 0 && symbols.lengths[n - 1] == 0) --n;
        std::vector<uint32_t> lengthFreq(kLengthSymbols, 0);
        ForEachLengthItem(symbols.lengths, n, [&](unsigned s, unsigned, unsigned) { ++lengthFreq[s]; });
        Code lengthCode(lengthFreq);
        WriteSmallCode(out, lengthCode, 5, 3);
        out.Put(static_cast<unsigned>(n), 9);
        ForEachLengthItem(symbols.lengths, n, [&](unsigned s, unsigned bits, unsigned value) {
            lengthCode.Put(out, s);
            out.Put(value, bits);
        });
    }
    WriteSmallCode(out, slots, 4, -1);

    for (const Token& t : tokens) {
        symbols.Put(out, t.symbol);
        if (t.symbol > 255) {
            unsigned j = SlotOf(t.distance);
            slots.Put(out, j);
            if (j > 1) out.Put(t.distance - (1u << (j - 1)), j - 1);
        }
    }
}

class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size)
        : data_(data), size_(size), head_(size_t{1} << kHashBits, -1), prev_(kChainRing, -1) {}

    // Inserts every position before pos that is not yet in the chains.
    void InsertUpTo(size_t pos) {
        for (; inserted_ < pos; ++inserted_) {
            if (inserted_ + kMinMatch > size_) continue;
            unsigned h = Hash(inserted_);
            prev_[inserted_ % kChainRing] = head_[h];
            head_[h] = static_cast<int64_t>(inserted_);
        }
    }

    // The longest match for pos among earlier positions within the window
    // (the nearest on ties); length 0 when there is none of 3 bytes or more.
    void Find(size_t pos, int& length, int& distance) const {
        length = 0;
        distance = 0;
        if (pos + kMinMatch > size_) return;
        int limit = static_cast<int>(std::min<size_t>(kMaxMatch, size_ - pos));
        // Links of positions a window back or more may be overwritten; the
        // walk stops before it would follow one.
        int64_t p = head_[Hash(pos)];
        for (int chain = 0; p >= 0 && chain < kMaxChain; ++chain, p = prev_[static_cast<size_t>(p) % kChainRing]) {
            if (pos - static_cast<size_t>(p) > static_cast<size_t>(kWindow)) break;
            const uint8_t* a = data_ + pos;
            const uint8_t* b = data_ + p;
            if (b[length] != a[length] && length > 0) continue;
            int len = 0;
            while (len < limit && a[len] == b[len]) ++len;
            if (len > length) {
                length = len;
                distance = static_cast<int>(pos - static_cast<size_t>(p)) - 1;
                if (len == limit) break;
            }
        }
        if (length < kMinMatch) length = 0;
    }

private:
    unsigned Hash(size_t i) const {
        uint32_t v = data_[i] | (data_[i + 1] << 8) | (data_[i + 2] << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    const uint8_t* data_;
    size_t size_;
    std::vector<int64_t> head_, prev_;
    size_t inserted_ = 0;
};

}  // namespace

std::vector<uint8_t> Lh5Encode(const uint8_t* data, size_t size) {
    std::vector<uint8_t> result;
    if (size == 0) return result;
    BitWriter out(result);
    MatchFinder finder(data, size);
    std::vector<Token> tokens;
    tokens.reserve(kBlockSymbols);
    auto emit = [&](Token t) {
        tokens.push_back(t);
        if (tokens.size() == kBlockSymbols) {
            WriteBlock(out, tokens);
            tokens.clear();
        }
    };

    size_t pos = 0;
    int length = 0, distance = 0;
    finder.InsertUpTo(pos);
    finder.Find(pos, length, distance);
    while (pos < size) {
        if (length == 0) {
            emit({data[pos], 0});
            ++pos;
            finder.InsertUpTo(pos);
            finder.Find(pos, length, distance);
            continue;
        }
        // One step of lazy evaluation: a longer match at the next byte wins.
        finder.InsertUpTo(pos + 1);
        int nextLength, nextDistance;
        finder.Find(pos + 1, nextLength, nextDistance);
        if (nextLength > length) {
            emit({data[pos], 0});
            ++pos;
            length = nextLength;
            distance = nextDistance;
            continue;
        }
        emit({static_cast<uint16_t>(253 + length), static_cast<uint16_t>(distance)});
        pos += static_cast<size_t>(length);
        finder.InsertUpTo(pos);
        finder.Find(pos, length, distance);
    }
    if (!tokens.empty()) WriteBlock(out, tokens);
    out.Flush();
    return result;
}
