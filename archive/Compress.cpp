/*
 * Reads the archive's fixed little-endian records: a 21-byte archive header, then for each entry a
 * 25-byte header, the name and the stored data, walked in order by ListArchive and ExpandArchive.
 * ExpandArchive turns each name into a path and checks it against the target directory and free
 * space. It then creates the file and passes the data to ExpandEntry, which copies it, decodes it
 * through RunCodec or calls OnExpand, then checks the checksum.
 */
#include "archive/Compress.h"

#include <cstring>
#include <vector>

#include "framework/core/FileSystem.h"

#ifdef _WIN32
#include <windows.h>
#endif

// Position is the method number ExpandEntry switches on: 0 copies stored data, 1, 2 and 4 go to
// RunCodec, and 3 goes to OnExpand.
const char* const MethodIds[5] = {"NON", "RLE", "LZH", "CUS", "LH5"};

// First five bytes of every archive; ReadArchiveHeader throws EInvalidHeader on any other.
static const uint8_t kMagic[5] = {'Z', 'O', 'A', 'K', 0x1A};
static constexpr int32_t kMaxInt32 = 2147483647;

static const char kInvalidKeyMessage[] = "File locked -- valid key required";

// ---- Record images ----------------------------------------------------------

static void Put16(uint8_t* p, int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}
static void Put32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
// p[1] << 8 is promoted to int, and the cast back to int16_t restores the sign, so bytes FF FF
// read as -1.
static int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
static int32_t Get32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Offsets are magic 0-4, method id 5-7, total size 8-11, type 12, reserved 13-16 and key flag
// 17-20; writing field by field keeps struct padding out of the image.
void EncodeArchiveHeader(const TArchiveHeader& h, uint8_t out[kArchiveHeaderSize]) {
    std::memcpy(out, h.Magic, 5);
    std::memcpy(out + 5, h.MethodId, 3);
    Put32(out + 8, h.TotalSize);
    out[12] = h.ArchiveType;
    Put32(out + 13, h.Reserved);
    Put32(out + 17, h.KeyFlag);
}

TArchiveHeader DecodeArchiveHeader(const uint8_t in[kArchiveHeaderSize]) {
    TArchiveHeader h;
    std::memcpy(h.Magic, in, 5);
    std::memcpy(h.MethodId, in + 5, 3);
    h.TotalSize = Get32(in + 8);
    h.ArchiveType = in[12];
    h.Reserved = Get32(in + 13);
    h.KeyFlag = Get32(in + 17);
    return h;
}

// Offsets are name length 0-1, date 2-5, attributes 6-7, expanded size 8-11, stored size 12-15,
// method 16, checksum 17-20 and lock 21-24; the name follows.
void EncodeEntryHeader(const TEntryHeader& h, uint8_t out[kEntryHeaderSize]) {
    Put16(out, h.NameLength);
    Put32(out + 2, h.FileDate);
    Put16(out + 6, h.Attributes);
    Put32(out + 8, h.ExpandedSize);
    Put32(out + 12, h.StoredSize);
    out[16] = h.Method;
    Put32(out + 17, h.Checksum);
    Put32(out + 21, h.Lock);
}

TEntryHeader DecodeEntryHeader(const uint8_t in[kEntryHeaderSize]) {
    TEntryHeader h;
    h.NameLength = Get16(in);
    h.FileDate = Get32(in + 2);
    h.Attributes = Get16(in + 6);
    h.ExpandedSize = Get32(in + 8);
    h.StoredSize = Get32(in + 12);
    h.Method = in[16];
    h.Checksum = Get32(in + 17);
    h.Lock = Get32(in + 21);
    return h;
}

// ---- Helpers ----------------------------------------------------------------

// Seeks past an entry's stored data. A negative size is no data: seeking
// back would let a hostile archive walk in circles.
static void SkipStored(TStream& stream, int32_t storedSize) {
    if (storedSize > 0) stream.Seek(storedSize, TSeekOrigin::Current);
}

static int64_t BytesLeft(TStream& stream) { return stream.Size() - stream.Position(); }

static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "..", and what Windows trims to it (trailing dots and spaces), is a parent.
static bool IsParentComponent(const std::string& name, size_t begin, size_t end) {
    // Counts dots and allows spaces, so "..", "..." and ". ." all count as parents; any other
    // character makes it a normal name.
    size_t dots = 0;
    for (size_t i = begin; i < end; ++i) {
        if (name[i] == '.') ++dots;
        else if (name[i] != ' ') return false;
    }
    return dots >= 2;
}

static bool IsCurrentComponent(const std::string& name, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
        if (name[i] != '.' && name[i] != ' ') return false;
    return true;  // empty, "." or "." with trailing spaces
}

// Tracks depth per component and splits on either slash. "a\..\b" goes 1, 0, 1 and stays inside,
// while "a\..\..\b" reaches -1 at the second ".." and returns true. Empty and "." components leave
// the depth alone.
bool NameClimbsAboveTarget(const std::string& name) {
    int depth = 0;
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (IsParentComponent(name, begin, end)) {
            if (--depth < 0) return true;
        } else if (!IsCurrentComponent(name, begin, end)) {
            ++depth;
        }
        begin = end + 1;
    }
    return false;
}

bool NameInList(const TStringList& list, const std::string& name) { return list.IndexOf(name) >= 0; }

void CreateDirectoryChain(const std::string& dir) {
    // Walks up to the first existing directory, then creates downwards; a loop
    // rather than recursion, as a hostile name can hold thousands of levels.
    std::vector<size_t> missing;
    // Trace for "C:\a\b\": it strips to "C:\a\b" (missing, records 6), cuts back and strips to
    // "C:\a" (missing, records 4), then "C:" has length 2 and stops the walk. Creation then runs
    // "C:\a" first and "C:\a\b" second.
    size_t len = dir.size();
    while (len > 0) {
        if (dir[len - 1] == '\\') --len;
        // A length under 3 is a bare drive such as "C:" or nothing at all, and the walk stops
        // there.
        if (len < 3 || IsExistingDirectory(dir.substr(0, len))) break;
        missing.push_back(len);
        size_t p = dir.find_last_of("\\:", len - 1);
        // "x\name:" would be its own parent; its parent is "x\".
        if (p == len - 1) p = dir.find_last_of("\\:", len - 2);
        len = p == std::string::npos ? 0 : p + 1;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) CreateDir(dir.substr(0, *it));
}

// ---- The component ----------------------------------------------------------

void TArchiveExpander::SetTargetPath(const std::string& value) {
    // The trailing backslash lets ExpandArchive append entry names directly; an empty target stays
    // empty, so names are used as given.
    targetPath_ = value;
    if (!targetPath_.empty() && targetPath_.back() != '\\') targetPath_ += '\\';
}

void TArchiveExpander::FillDefaultHeader(TArchiveHeader& header, const std::string& id, int32_t totalSize,
                                         uint8_t archiveType) {
    std::memcpy(header.Magic, kMagic, 5);
    for (int i = 0; i < 3; ++i) header.MethodId[i] = i < static_cast<int>(id.size()) ? id[i] : ' ';
    header.TotalSize = totalSize;
    header.ArchiveType = archiveType;
    header.Reserved = 0;
    header.KeyFlag = Key > 0 ? kKeyFlagLocked : 0;
}

// Built-in ids give their index. An id that OnRecognize accepts is treated like "CUS" (3), which
// ExpandEntry hands to OnExpand; anything else throws.
int TArchiveExpander::MethodIndexOf(const std::string& id) {
    for (int i = 0; i < 5; ++i)
        if (id == MethodIds[i]) return i;
    if (OnRecognize) {
        bool recognized = false;
        OnRecognize(id, recognized);
        if (recognized) return 3;
    }
    throw EUnrecognizedCompressionMethod("Unrecognized compression method: \"" + id + "\" in header");
}

void TArchiveExpander::ReadArchiveHeader(TStream& stream, TArchiveHeader& header, std::string& MethodId) {
    MethodId.assign(3, ' ');
    // With too few bytes for a header, nothing is read, and a default header with total size 0 is
    // returned instead of an error.
    if (BytesLeft(stream) < kArchiveHeaderSize) {
        FillDefaultHeader(header, MethodId, 0, caMulti);
        return;
    }
    uint8_t image[kArchiveHeaderSize];
    stream.ReadBuffer(image, kArchiveHeaderSize);
    header = DecodeArchiveHeader(image);
    if (std::memcmp(header.Magic, kMagic, 5) != 0) throw EInvalidHeader("Can't recognize compressed file header");
    if (header.ArchiveType != caMulti) throw EInvalidHeaderArchiveType("Archive type must be caMulti");
    MethodId.assign(header.MethodId, 3);
    // Called only for its check: an unknown id throws here, before any entry is read.
    MethodIndexOf(MethodId);
}

bool TArchiveExpander::ReadEntryHeader(TStream& stream, TEntryHeader& header, std::string& Name) {
    uint8_t image[kEntryHeaderSize];
    if (stream.Read(image, kEntryHeaderSize) != kEntryHeaderSize) return false;
    header = DecodeEntryHeader(image);
    // A negative name length, like a short read, ends the listing or expansion loop as if the
    // archive ended.
    if (header.NameLength < 0) return false;
    Name.assign(static_cast<size_t>(header.NameLength), '\0');
    return header.NameLength == 0 || stream.Read(&Name[0], header.NameLength) == header.NameLength;
}

void TArchiveExpander::ListArchive(TStream& stream, TStringList& list) {
    // Needs room for both headers; otherwise list is left untouched.
    if (BytesLeft(stream) < kArchiveHeaderSize + kEntryHeaderSize) return;
    TArchiveHeader header;
    std::string id, name;
    ReadArchiveHeader(stream, header, id);
    TEntryHeader entry;
    while (ReadEntryHeader(stream, entry, name)) {
        auto info = std::make_unique<TCompressedFileInfo>();
        info->FileDate = entry.FileDate;
        info->Attributes = entry.Attributes;
        info->ExpandedSize = entry.ExpandedSize;
        info->StoredSize = entry.StoredSize;
        info->Method = entry.Method;
        info->Checksum = entry.Checksum;
        // Start of this entry's header, found by stepping back over the header and name just read.
        info->EntryOffset = static_cast<int32_t>(stream.Position() - kEntryHeaderSize - entry.NameLength);
        info->Locked = entry.Lock > 0;
        list.AddObject(name, std::move(info));
        SkipStored(stream, entry.StoredSize);
    }
}

int32_t TArchiveExpander::FreeSpaceFor(const std::string& path) {
    // With the check off, every path reports the largest int32_t value, so no entry size can
    // exceed it.
    if (!CheckSpaceBeforeExpand) return kMaxInt32;
    std::string upper = UpperCase(path);
    std::string root;
    // Only a path that starts with a drive letter gives a root such as "C:\"; otherwise an empty
    // root is passed.
    if (upper.size() >= 2 && upper[1] == ':') root = upper.substr(0, 2) + "\\";
    int64_t space = DiskFreeBytes(root);
    if (space < 0) return kMaxInt32;
    if (space > kMaxInt32) space = kMaxInt32;
    // The file about to be replaced gives its own room back.
    if (space < kMaxInt32 && IsExistingFile(path)) space = std::min<int64_t>(space + FileSizeOf(path), kMaxInt32);
    return static_cast<int32_t>(space);
}

void TArchiveExpander::ExpandEntry(TStream& dest, TStream& source, int32_t StoredSize, int32_t ExpandedSize,
                                   int32_t Checksum, uint8_t Method, const std::string& CompressID, int32_t Lock) {
    // Coded locked entries need a key before any data is read; method 0 copies whatever the lock
    // says.
    if (Method != 0 && Lock > 0 && Key == 0) throw EInvalidKey(kInvalidKeyMessage);
    int32_t computed = 0;
    switch (Method) {
    case 0:
        // Stored data are copied as they are and returned without a checksum check.
        if (StoredSize > 0) dest.CopyFrom(source, StoredSize);
        return;
    case 1:
    case 2:
    case 4:
        try {
            RunCodec(dest, source, Lock == 2, Method, ExpandedSize, StoredSize, Key, OnShowProgress, computed);
        } catch (const ELZHBadDecodeTable&) {
            // With a wrong key the tables come out garbled: say so.
            if (Lock > 0) throw EInvalidKey(kInvalidKeyMessage);
            throw;
        }
        break;
    case 3:
        if (OnExpand) OnExpand(dest, source, StoredSize, ExpandedSize, CompressID, computed);
        break;
    default:
        break;
    }
    if (computed == Checksum) return;
    if (Lock <= 0) throw EBadChecksum("Bad checksum during expansion -- data may be invalid");
    // A locked entry may store its checksum plus the key, added modulo 2^32. With Key 5 and
    // computed 100, a stored 105 passes; any other mismatch means the key is wrong.
    if (static_cast<uint32_t>(Key) + static_cast<uint32_t>(computed) == static_cast<uint32_t>(Checksum)) return;
    throw EInvalidKey(kInvalidKeyMessage);
}

void TArchiveExpander::ExpandArchive(TStream& stream, TStringList* list) {
    TStringList filesWritten;
    TArchiveHeader header;
    std::string id, name;
    ReadArchiveHeader(stream, header, id);
    // 64 bits: sizes from a hostile header must not wrap the total around.
    int64_t done = 0;
    TEntryHeader entry;
    while (ReadEntryHeader(stream, entry, name)) {
        // Checked after the header is read: once the counted expanded sizes reach the archive's
        // total, the remaining entries are left unread.
        if (done >= header.TotalSize) break;
        // Entries left out by the list still add their expanded size to done.
        if (list && !NameInList(*list, name)) {
            SkipStored(stream, entry.StoredSize);
            done += entry.ExpandedSize;
            continue;
        }
        // A name starting with a backslash is used as a full path; other names go below
        // TargetPath.
        std::string path = !name.empty() && name[0] == '\\' ? name : TargetPath() + name;
        if (OnCheckFile) {
            OnCheckFile(path, TProcessMode::pmExpand);
            // The handler may clear the path to skip this entry, or set it to "*" to stop the
            // whole expansion.
            if (path.empty()) {
                SkipStored(stream, entry.StoredSize);
                continue;
            }
            if (path == "*") break;
        }
        // Judged on the entry name, not on a path changed by OnCheckFile; full-path names are not
        // checked.
        const bool escapes = (name.empty() || name[0] != '\\') && NameClimbsAboveTarget(name);
        if (FreeSpaceFor(path) < entry.ExpandedSize)
            throw EInsufficientDiskSpace("Not enough disk space to expand " + path);
        std::unique_ptr<TFileStream> file;
        try {
            // A name that climbs out of the target is a file that cannot be created.
            if (escapes) throw EFCreateError(FormatMessage1("Cannot create file %s", path));
            if (MakeDirectories) {
                size_t p = path.find_last_of("\\:");
                CreateDirectoryChain(p == std::string::npos ? std::string() : path.substr(0, p + 1));
            }
            file = std::make_unique<TFileStream>(path, TFileMode::fmCreate);
        } catch (const EFCreateError&) {
            if (ExceptionOnFileError) throw;
            SkipStored(stream, entry.StoredSize);
            continue;
        }
        // Sign-extends the 16-bit field before widening: 0x0020 stays 0x20, while -32768 becomes
        // 0xFFFF8000.
        const uint32_t attributes = static_cast<uint32_t>(static_cast<int32_t>(entry.Attributes));
        try {
            ExpandEntry(*file, stream, entry.StoredSize, entry.ExpandedSize, entry.Checksum, entry.Method, id,
                        entry.Lock);
        } catch (const EInvalidKey&) {
            // A wrong key deletes the partial file; any other error closes it, keeps it and still
            // sets its attributes.
            file.reset();
            DeleteFileAt(path);
            throw;
        } catch (...) {
            file.reset();
            SetFileAttrs(path, attributes);
            throw;
        }
        file->SetDosDate(entry.FileDate);
        filesWritten.Add(path);
        file.reset();
        SetFileAttrs(path, attributes);
        done += entry.ExpandedSize;
    }
    // The caller's list ends up holding the full paths of the files written, not the entry names
    // it passed in.
    if (list) {
        list->Clear();
        for (int i = 0; i < filesWritten.Count(); ++i) list->Add(filesWritten[i]);
    }
}

// ---- Resources --------------------------------------------------------------

#ifdef _WIN32
namespace {
// Frees a loaded library on every exit from OpenArchiveResource, thrown exceptions included.
struct ModuleHolder {
    HMODULE module = nullptr;
    ~ModuleHolder() {
        if (module) FreeLibrary(module);
    }
};
}  // namespace

std::unique_ptr<TStream> OpenArchiveResource(const std::string& Name, const std::string& ModuleName) {
    ModuleHolder holder;
    if (!ModuleName.empty()) {
        holder.module = LoadLibraryA(ModuleName.c_str());
        if (!holder.module) throw Exception("Could not load " + ModuleName + " DLL");
    }
    HRSRC info = FindResourceA(holder.module, Name.c_str(), "ZOAK");
    HGLOBAL data = info ? LoadResource(holder.module, info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) throw EResNotFound(FormatMessage1("Resource %s not found", Name));
    const DWORD size = SizeofResource(holder.module, info);
    // Our own module stays loaded; another one is released, so copy its bytes.
    if (!holder.module) return std::make_unique<TReadOnlyMemoryStream>(bytes, size);
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    return std::make_unique<TMemoryStream>(std::vector<uint8_t>(p, p + size));
}
#else
std::unique_ptr<TStream> OpenArchiveResource(const std::string& Name, const std::string& ModuleName) {
    if (!ModuleName.empty()) throw Exception("Could not load " + ModuleName + " DLL");
    std::vector<uint8_t> bytes;
    try {
        TFileStream file(Name, TFileMode::fmOpenRead);
        int64_t size = file.Size();
        // A file larger than int32_t can hold is reported as a missing resource, as is a file that
        // fails to open.
        if (size < 0 || size > kMaxInt32) throw EResNotFound(FormatMessage1("Resource %s not found", Name));
        bytes.resize(static_cast<size_t>(size));
        file.ReadBuffer(bytes.data(), static_cast<int32_t>(size));
    } catch (const EFOpenError&) {
        throw EResNotFound(FormatMessage1("Resource %s not found", Name));
    }
    return std::make_unique<TMemoryStream>(std::move(bytes));
}
#endif
