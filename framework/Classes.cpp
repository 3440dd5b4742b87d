/*
 * Stream helpers built on the virtual Read, Write and Seek, a growable and a read-only memory
 * stream, a string list that owns an optional object per line, and case helpers that touch only
 * the ASCII letters. ReadBuffer and WriteBuffer turn a short transfer into an exception, and
 * CopyFrom moves data through them in 8192-byte chunks. Both memory streams place the position
 * through NewPosition, so a seek that would land before the start leaves the position where it
 * was, while a seek past the end is allowed.
 */
#include "framework/Classes.h"

#include <algorithm>
#include <cstring>

// Seeking to the end gives the size; the position is then put back, so a caller sees it unchanged.
int64_t TStream::Size() {
    int64_t pos = Seek(0, TSeekOrigin::Current);
    int64_t end = Seek(0, TSeekOrigin::End);
    Seek(pos, TSeekOrigin::Beginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
    // A zero or negative count does nothing; a short read throws after the bytes that did arrive
    // are consumed.
    if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

void TStream::CopyFrom(TStream& source, int64_t count) {
    uint8_t buffer[8192];
    while (count > 0) {
        // A count of 20000 goes over as 8192, 8192 and 3616 bytes; any short transfer throws and
        // stops the copy midway.
        int32_t n = static_cast<int32_t>(std::min<int64_t>(count, sizeof buffer));
        source.ReadBuffer(buffer, n);
        WriteBuffer(buffer, n);
        count -= n;
    }
}

static int64_t NewPosition(int64_t pos, int64_t size, int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? pos : size;
    int64_t p = base + offset;
    // Position 5 with Seek(-10, Current) stays at 5, and Seek returns 5.
    return p < 0 ? pos : p;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    int64_t size = Size();
    // A position at or past the end, which a seek can leave, reads nothing.
    if (count <= 0 || pos_ >= size) return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size - pos_));
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    // The buffer grows to end exactly at the last byte written; it never shrinks.
    if (pos_ + count > Size()) data_.resize(static_cast<size_t>(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    pos_ = NewPosition(pos_, Size(), offset, origin);
    return pos_;
}

int32_t TReadOnlyMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || pos_ >= size_) return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size_ - pos_));
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
}

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    pos_ = NewPosition(pos_, size_, offset, origin);
    return pos_;
}

// The list owns the object; the result is the new line's index.
int TStringList::AddObject(std::string s, std::unique_ptr<TObject> object) {
    items_.push_back(Item{std::move(s), std::move(object)});
    return Count() - 1;
}

// The index must lie from 0 to Count; the new line has no object.
void TStringList::Insert(int index, std::string s) {
    items_.insert(items_.begin() + index, Item{std::move(s), nullptr});
}

void TStringList::Delete(int index) { items_.erase(items_.begin() + index); }

// The first line that matches with ASCII case ignored, or -1 when none does.
int TStringList::IndexOf(const std::string& s) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[i].text, s)) return i;
    return -1;
}

// Every line, the last included, ends with CR LF; an empty list gives "".
std::string TStringList::Text() const {
    std::string out;
    for (const Item& item : items_) {
        out += item.text;
        out += "\r\n";
    }
    return out;
}

// Splits on LF and drops one CR before each LF, so a trailing line break adds no empty line:
// "a\r\nb\n" gives "a" and "b", and "a\n\nb" gives "a", "" and "b". Text followed by SetText gives
// back the same lines unless a line holds an LF or ends with a CR.
void TStringList::SetText(const std::string& text) {
    Clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        Add(text.substr(start, stop - start));
        start = end + 1;
    }
}

std::string UpperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Strings of different lengths never match; only a to z are folded, other bytes must be equal.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}
