// LZH compression as the classic LZHUF compressor makes it: LZSS with a
// binary-tree match finder over a 4096-byte ring whose first 4036 positions
// are spaces, literals and match lengths in an adaptive Huffman code, match
// distances as a fixed prefix code for the upper 6 bits and 6 plain bits.
// The stream carries no size; it ends with the byte holding its last bit.
#include <cstring>
#include <memory>

#include "tools/writer/BitWriter.h"
#include "tools/writer/Encoders.h"

namespace {

constexpr int N = 4096;         // ring size
constexpr int F = 60;           // longest match
constexpr int kThreshold = 2;   // a match is longer than this
constexpr int kNil = N;         // no node
constexpr int kChars = 256 - kThreshold + F;  // 314 symbols
constexpr int T = 2 * kChars - 1;             // nodes
constexpr int R = T - 1;                      // root
constexpr unsigned kMaxFreq = 0x8000;

// The adaptive code shared in lockstep with the expander: every symbol is
// sent with the tree as it stands, then counted.
struct AdaptiveTree {
    uint16_t freq[T + 1];
    int16_t parent[T + kChars];  // [T + c]: the leaf of symbol c
    int16_t son[T];              // internal: first child; leaf: T + symbol

    void Start() {
        for (int i = 0; i < kChars; ++i) {
            freq[i] = 1;
            son[i] = static_cast<int16_t>(i + T);
            parent[i + T] = static_cast<int16_t>(i);
        }
        for (int i = 0, j = kChars; j <= R; i += 2, ++j) {
            freq[j] = static_cast<uint16_t>(freq[i] + freq[i + 1]);
            son[j] = static_cast<int16_t>(i);
            parent[i] = parent[i + 1] = static_cast<int16_t>(j);
        }
        freq[T] = 0xFFFF;
        parent[R] = 0;
    }

    void Reconstruct() {
        int j = 0;
        for (int i = 0; i < T; ++i)
            if (son[i] >= T) {
                freq[j] = static_cast<uint16_t>((freq[i] + 1) / 2);
                son[j] = son[i];
                ++j;
            }
        for (int i = 0, j2 = kChars; j2 < T; i += 2, ++j2) {
            unsigned f = freq[i] + freq[i + 1];
            int k = j2 - 1;
            while (f < freq[k]) --k;
            ++k;
            for (int m = j2; m > k; --m) {
                freq[m] = freq[m - 1];
                son[m] = son[m - 1];
            }
            freq[k] = static_cast<uint16_t>(f);
            son[k] = static_cast<int16_t>(i);
        }
        for (int i = 0; i < T; ++i) {
            int k = son[i];
            parent[k] = static_cast<int16_t>(i);
            if (k < T) parent[k + 1] = static_cast<int16_t>(i);
        }
    }

    void Update(int c) {
        if (freq[R] == kMaxFreq) Reconstruct();
        c = parent[c + T];
        do {
            unsigned k = ++freq[c];
            if (k > freq[c + 1]) {
                int l = c + 1;
                while (k > freq[l + 1]) ++l;
                freq[c] = freq[l];
                freq[l] = static_cast<uint16_t>(k);
                int i = son[c];
                parent[i] = static_cast<int16_t>(l);
                if (i < T) parent[i + 1] = static_cast<int16_t>(l);
                int j = son[l];
                son[l] = static_cast<int16_t>(i);
                parent[j] = static_cast<int16_t>(c);
                if (j < T) parent[j + 1] = static_cast<int16_t>(c);
                son[c] = static_cast<int16_t>(j);
                c = l;
            }
            c = parent[c];
        } while (c != 0);
    }

    // Sends the path from the root to the leaf of c, then counts c. Paths can
    // be longer than 16 bits; they are gathered leaf first and sent root first.
    void Encode(BitWriter& out, int c) {
        uint8_t path[T];
        int depth = 0;
        for (int k = parent[c + T]; k != R; k = parent[k])
            path[depth++] = static_cast<uint8_t>(k - son[parent[k]]);
        while (depth > 0) out.Put(path[--depth], 1);
        Update(c);
    }
};

// The upper 6 distance bits: value 0 in 3 bits, then 3, 8, 12, 24 and 16
// values in 4 to 8 bits, as a canonical code from all zeros.
struct PositionCode {
    uint8_t length[64];
    uint8_t code[64];
    PositionCode() {
        const int counts[6] = {1, 3, 8, 12, 24, 16};
        unsigned next = 0;
        int v = 0;
        for (int g = 0; g < 6; ++g) {
            if (g > 0) next <<= 1;
            for (int i = 0; i < counts[g]; ++i, ++v, ++next) {
                length[v] = static_cast<uint8_t>(3 + g);
                code[v] = static_cast<uint8_t>(next);
            }
        }
    }
    void Encode(BitWriter& out, unsigned d) const {
        out.Put(code[d >> 6], length[d >> 6]);
        out.Put(d & 63, 6);
    }
};

// Ring of N bytes plus a copy of its first F - 1 behind the end, so that a
// match can be compared without wrapping, and a binary search tree of the
// strings that start at the last N - F positions (roots N + 1 + first byte).
struct MatchFinder {
    uint8_t text[N + F - 1];
    int left[N + 1], right[N + 257], up[N + 1];
    int matchPosition = 0, matchLength = 0;

    MatchFinder() {
        for (int i = N + 1; i <= N + 256; ++i) right[i] = kNil;
        for (int i = 0; i < N; ++i) up[i] = kNil;
    }

    void Store(int s, uint8_t c) {
        text[s] = c;
        if (s < F - 1) text[s + N] = c;
    }

    // Inserts the string at r; leaves the longest match among the tree's
    // strings (the nearest on ties) in matchLength and matchPosition.
    void Insert(int r) {
        const uint8_t* key = &text[r];
        int p = N + 1 + key[0];
        int cmp = 1;
        left[r] = right[r] = kNil;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (right[p] == kNil) { right[p] = r; up[r] = p; return; }
                p = right[p];
            } else {
                if (left[p] == kNil) { left[p] = r; up[r] = p; return; }
                p = left[p];
            }
            int i = 1;
            for (; i < F; ++i)
                if ((cmp = key[i] - text[p + i]) != 0) break;
            if (i > kThreshold) {
                int distance = ((r - p) & (N - 1)) - 1;
                if (i > matchLength) {
                    matchPosition = distance;
                    matchLength = i;
                    if (i >= F) break;
                } else if (i == matchLength && distance < matchPosition) {
                    matchPosition = distance;
                }
            }
        }
        // A whole match: r takes p's place in the tree.
        up[r] = up[p];
        left[r] = left[p];
        right[r] = right[p];
        up[left[p]] = r;
        up[right[p]] = r;
        if (right[up[p]] == p) right[up[p]] = r; else left[up[p]] = r;
        up[p] = kNil;
    }

    void Delete(int p) {
        if (up[p] == kNil) return;
        int q;
        if (right[p] == kNil) {
            q = left[p];
        } else if (left[p] == kNil) {
            q = right[p];
        } else {
            q = left[p];
            if (right[q] != kNil) {
                do q = right[q]; while (right[q] != kNil);
                right[up[q]] = left[q];
                up[left[q]] = up[q];
                left[q] = left[p];
                up[left[p]] = q;
            }
            right[q] = right[p];
            up[right[p]] = q;
        }
        up[q] = up[p];
        if (right[up[p]] == p) right[up[p]] = q; else left[up[p]] = q;
        up[p] = kNil;
    }
};

}  // namespace

std::vector<uint8_t> LzhEncode(const uint8_t* data, size_t size) {
    std::vector<uint8_t> result;
    if (size == 0) return result;
    BitWriter out(result);
    auto tree = std::make_unique<AdaptiveTree>();
    tree->Start();
    static const PositionCode positions;
    auto finder = std::make_unique<MatchFinder>();
    MatchFinder& m = *finder;

    int s = 0, r = N - F;
    std::memset(m.text, ' ', sizeof m.text);
    size_t next = 0;  // the next input byte to enter the look-ahead
    int len = 0;      // bytes in the look-ahead
    for (; len < F && next < size; ++len) m.Store(r + len, data[next++]);
    for (int i = 1; i <= F; ++i) m.Insert(r - i);
    m.Insert(r);
    do {
        if (m.matchLength > len) m.matchLength = len;
        int advance;
        if (m.matchLength <= kThreshold) {
            advance = 1;
            tree->Encode(out, m.text[r]);
        } else {
            advance = m.matchLength;
            tree->Encode(out, 255 - kThreshold + m.matchLength);
            positions.Encode(out, static_cast<unsigned>(m.matchPosition));
        }
        for (int i = 0; i < advance; ++i) {
            m.Delete(s);
            if (next < size) m.Store(s, data[next++]);
            else --len;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (len > 0) m.Insert(r);
        }
    } while (len > 0);
    out.Flush();
    return result;
}
