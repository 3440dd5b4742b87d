// A deterministic stand-in for a product's files, about 3 MB: prose and
// configuration text, x86-like machine code, data tables, UTF-16 strings, a
// bitmap and some incompressible bytes, in file-sized pieces. Built from a
// fixed seed with our own generator, so every run and compiler sees the same
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mixed_input {

// A splitmix64 generator: the state advances by a fixed step and each output is a mixed copy of
// it, so a given seed always yields the same sequence.
struct Rng {
    uint64_t state;
    uint64_t Next() {  // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be nonzero, since the modulo divides by it.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // Index in [0, n) with small values far more likely (roughly Zipf-like).
    uint32_t Skewed(uint32_t n) {
        // The top 53 bits of a draw, scaled to a fraction u in [0, 1).
        double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        // Cubing skews the result toward 0: any u below 0.5 (half the draws) gives an index below
        // n/8, and the result always stays below n.
        return static_cast<uint32_t>(u * u * u * n);
    }
};

inline std::vector<std::string> Vocabulary(Rng& rng, int count) {
    static const char* const syllables[] = {
        "the", "in", "con", "fi", "le", "ser", "ver", "ra", "tion", "di", "rec", "to",
        "ry", "pro", "gram", "net", "work", "da", "ta", "up", "load", "set", "ting",
        "a", "e", "o", "is", "an", "ex", "port", "im", "sys", "tem", "wor", "ld", "ing"};
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        std::string w;
        // One to four syllables. u^3 * 4 < 1 whenever u < 0.63, so about 63 % of words get a
        // single syllable; repeated words are possible.
        int n = 1 + static_cast<int>(rng.Skewed(4));
        for (int k = 0; k < n; ++k) w += syllables[rng.Below(sizeof syllables / sizeof *syllables)];
        words.push_back(w);
    }
    return words;
}

inline void Prose(Rng& rng, const std::vector<std::string>& words, size_t size, std::vector<uint8_t>& out) {
    size_t end = out.size() + size, column = 0;
    bool capital = true;
    while (out.size() < end) {
        std::string w = words[rng.Skewed(static_cast<uint32_t>(words.size()))];
        // Every syllable starts with a lowercase ASCII letter, so subtracting 32 capitalizes it.
        if (capital) w[0] = static_cast<char>(w[0] - 32);
        capital = false;
        uint32_t p = rng.Below(100);
        // 8 % of words end a sentence, which makes the next word capital, and 6 % take a comma.
        if (p < 8) { w += '.'; capital = true; } else if (p < 14) w += ',';
        // Lines wrap before passing 72 columns, with CR LF line ends.
        if (column + w.size() > 72) { out.push_back('\r'); out.push_back('\n'); column = 0; }
        else if (column > 0) { out.push_back(' '); ++column; }
        out.insert(out.end(), w.begin(), w.end());
        column += w.size();
        // About one sentence in six ends its paragraph with a blank line.
        if (capital && rng.Below(6) == 0) {
            const char para[] = "\r\n\r\n";
            out.insert(out.end(), para, para + 4);
            column = 0;
        }
    }
    // The last word can overshoot; trimming makes the piece exactly size bytes.
    out.resize(end);
}

inline void Config(Rng& rng, const std::vector<std::string>& words, size_t size, std::vector<uint8_t>& out) {
    size_t end = out.size() + size;
    while (out.size() < end) {
        std::string line;
        // One line in twelve opens a bracketed section; the rest are key=value pairs whose value
        // is a number, a DLL path or two words.
        if (rng.Below(12) == 0) line = "\r\n[" + words[rng.Skewed(200)] + "]";
        else {
            line = words[rng.Skewed(300)] + words[rng.Skewed(300)] + "=";
            switch (rng.Below(3)) {
            case 0: line += std::to_string(rng.Skewed(100000)); break;
            case 1: line += "C:\\Program Files\\TanduFTP\\" + words[rng.Skewed(400)] + ".dll"; break;
            default: line += words[rng.Skewed(2000)] + " " + words[rng.Skewed(2000)]; break;
            }
        }
        line += "\r\n";
        out.insert(out.end(), line.begin(), line.end());
    }
    out.resize(end);
}

// Instruction-like byte patterns with operands drawn from a few addresses and
// small constants, as compiled code looks to a compressor.
inline void Code(Rng& rng, size_t size, std::vector<uint8_t>& out) {
    // Builds 160 random opcode patterns of 1 to 3 bytes, with short ones most often, and reuses
    // them throughout so they repeat like instructions.
    std::vector<std::vector<uint8_t>> patterns;
    for (int i = 0; i < 160; ++i) {
        std::vector<uint8_t> p(1 + rng.Skewed(3));
        for (auto& b : p) b = static_cast<uint8_t>(rng.Next());
        patterns.push_back(p);
    }
    std::vector<uint32_t> addresses;
    // 300 four-byte-aligned addresses above a fixed base, so absolute operands repeat.
    for (int i = 0; i < 300; ++i) addresses.push_back(0x00401000u + rng.Below(0x60000) * 4);
    size_t end = out.size() + size;
    while (out.size() < end) {
        const auto& p = patterns[rng.Skewed(160)];
        out.insert(out.end(), p.begin(), p.end());
        switch (rng.Below(4)) {
        case 0: out.push_back(static_cast<uint8_t>(rng.Skewed(64))); break;
        case 1: {
            uint32_t a = addresses[rng.Skewed(300)];
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(a >> (8 * k)));
            break;
        }
        case 2: {
            // Unsigned wraparound gives a relative operand from -2048 to 2047, stored
            // little-endian.
            uint32_t rel = rng.Below(4096) - 2048;
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(rel >> (8 * k)));
            break;
        }
        default: break;
        }
    }
    out.resize(end);
}

inline void Tables(Rng& rng, size_t size, std::vector<uint8_t>& out) {
    size_t end = out.size() + size;
    uint32_t value = 1000;
    while (out.size() < end) {
        value += rng.Skewed(40);
        // 16-byte records made of a rising key, a small count, a small value with a fixed high
        // byte, and a zero word.
        uint32_t record[4] = {value, rng.Skewed(16), 0x01000000u | rng.Skewed(256), 0};
        for (uint32_t v : record)
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    out.resize(end);
}

inline void Utf16(Rng& rng, const std::vector<std::string>& words, size_t size, std::vector<uint8_t>& out) {
    std::vector<uint8_t> text;
    // Half the size in text, each character followed by a zero byte; an odd size loses its last
    // byte.
    Prose(rng, words, size / 2, text);
    for (uint8_t c : text) {
        out.push_back(c);
        out.push_back(0);
    }
}

inline void Bitmap(Rng& rng, size_t size, std::vector<uint8_t>& out) {
    const int width = 320;
    // Three bytes per pixel in rows of 320, so a size not divisible by 3 comes out up to 2 bytes
    // short. One pixel in eight gets noise in its first channel.
    for (size_t i = 0; i < size / 3; ++i) {
        int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        bool noisy = rng.Below(8) == 0;
        out.push_back(static_cast<uint8_t>(x / 2 + (noisy ? rng.Below(4) : 0)));
        out.push_back(static_cast<uint8_t>(y));
        out.push_back(static_cast<uint8_t>((x + y) / 4));
    }
}

inline void Random(Rng& rng, size_t size, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(rng.Next()));
}

// About 3 MB: 45 % text, 55 % binary, in pieces of 60 to 240 KB.
inline std::vector<uint8_t> Build() {
    // All pieces draw from one generator in this order, so adding, removing or reordering a call
    // changes every later byte.
    Rng rng{20240229};
    std::vector<std::string> words = Vocabulary(rng, 3000);
    std::vector<uint8_t> out;
    // The pieces add up to 3070 KB, or 3,143,679 bytes once the 100 KB bitmap loses one byte, so
    // this reservation holds all of it.
    out.reserve(3200000);
    const size_t K = 1024;
    Prose(rng, words, 240 * K, out);
    Code(rng, 200 * K, out);
    Config(rng, words, 60 * K, out);
    Tables(rng, 96 * K, out);
    Prose(rng, words, 220 * K, out);
    Code(rng, 220 * K, out);
    Bitmap(rng, 150 * K, out);
    Utf16(rng, words, 80 * K, out);
    Config(rng, words, 60 * K, out);
    Random(rng, 80 * K, out);
    Prose(rng, words, 240 * K, out);
    Code(rng, 200 * K, out);
    Tables(rng, 80 * K, out);
    Bitmap(rng, 100 * K, out);
    Prose(rng, words, 180 * K, out);
    Config(rng, words, 60 * K, out);
    Code(rng, 160 * K, out);
    Random(rng, 70 * K, out);
    Utf16(rng, words, 70 * K, out);
    Prose(rng, words, 180 * K, out);
    Code(rng, 120 * K, out);
    Tables(rng, 64 * K, out);
    Prose(rng, words, 140 * K, out);
    return out;
}

}  // namespace mixed_input
