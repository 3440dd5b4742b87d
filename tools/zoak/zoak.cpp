// zoak: lists, tests, extracts and packs ZOAK archives.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/Compress.h"
#include "framework/core/FileSystem.h"
#include "tools/writer/ArchiveWriter.h"

#ifdef _WIN32
#include <io.h>
// The Windows runtime spells these with a leading underscore; the progress bar uses them to ask
// whether stderr is a terminal.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// Printed by main for every UsageError, after which the process exits with status 2.
const char kUsage[] =
    "usage: zoak list ARCHIVE\n"
    "       zoak test ARCHIVE [--key N]\n"
    "       zoak extract ARCHIVE DIR [--key N]\n"
    "       zoak pack [--method non|rle|lzh|lh5] [--key N] ARCHIVE FILE...\n"
    "N is decimal or 0x-prefixed hexadecimal; pack's method defaults to lzh.\n";

// Carries no data: its type alone marks a command-line error, whether from option parsing or from
// a command's argument count.
struct UsageError {};

// Filled by ParseOptions from the words after the command: positional arguments in order, the
// method (only pack may change it), and the key, which stays 0 without --key.
struct Options {
    std::vector<std::string> args;
    std::string method = "lzh";
    int32_t key = 0;
};

// Accepts decimal from -2147483648 to 4294967295, or hex up to 0xFFFFFFFF, and keeps the low 32
// bits, so -1 and 0xFFFFFFFF give the same key. Empty text, a bare 0x, trailing characters or an
// out-of-range value return false and leave key untouched.
bool ParseKey(const char* text, int32_t& key) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!*text || (hex && !text[2])) return false;
    char* end = nullptr;
    errno = 0;
    long long v = hex ? static_cast<long long>(std::strtoull(text + 2, &end, 16)) : std::strtoll(text, &end, 10);
    if (errno || *end || (hex && text[2] == '-') || v < -2147483648LL || v > 0xFFFFFFFFLL) return false;
    key = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

// Scans from argv[2], past the command word. --key and --method take the next word; either flag as
// the last word, any other word starting with --, or a method outside non, rle, lzh and lh5 throws
// UsageError. A repeated flag keeps its last value.
Options ParseOptions(int argc, char** argv, bool allowMethod) {
    Options o;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--key" && i + 1 < argc) {
            if (!ParseKey(argv[++i], o.key)) throw UsageError();
        } else if (allowMethod && a == "--method" && i + 1 < argc) {
            o.method = argv[++i];
            if (o.method != "non" && o.method != "rle" && o.method != "lzh" && o.method != "lh5") throw UsageError();
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            throw UsageError();
        } else {
            o.args.push_back(a);
        }
    }
    return o;
}

// ---- Progress bar -------------------------------------------------------------

struct ProgressBar {
    // Only a terminal gets the bar, so redirected stderr holds no carriage-return redraws.
    bool enabled = isatty(fileno(stderr)) != 0;
    std::string label;
    bool shown = false;

    // The bar is clamped but the number is printed as given: 50 fills 15 of 30 cells, and the
    // label is cut to 40 characters so the line stays under 80 columns.
    void Show(int32_t percent) {
        if (!enabled) return;
        int filled = percent < 0 ? 0 : percent > 100 ? 30 : percent * 30 / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%% %.40s", filled, "##############################", 30 - filled, "",
                     static_cast<int>(percent), label.c_str());
        shown = true;
    }
    // Blanks 80 columns and returns to column 0, only once Show has drawn, so the next printed
    // result starts on a clean line.
    void Clear() {
        if (shown) std::fprintf(stderr, "\r%*s\r", 80, "");
        shown = false;
    }
};

// ---- list ------------------------------------------------------------------------

std::string MethodName(uint8_t method) {
    // Codes 0 to 4 come from MethodIds; any other code prints as its number, so 7 gives #7.
    if (method < 5) return MethodIds[method];
    return "#" + std::to_string(method);
}

// The high half holds years since 1980 in 7 bits, then month and day; the low half holds hour,
// minute and seconds halved, so a stored 5 prints as 10 seconds.
std::string DosDateText(int32_t dosDateTime) {
    uint32_t v = static_cast<uint32_t>(dosDateTime);
    unsigned date = v >> 16, time = v & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                  date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

// Prints one row per name from ListArchive, taking each entry's details from the
// TCompressedFileInfo stored as that name's object.
int List(const Options& o) {
    if (o.args.size() != 1) throw UsageError();
    TFileStream in(o.args[0], TFileMode::fmOpenRead);
    TArchiveExpander comp;
    TStringList list;
    comp.ListArchive(in, list);
    std::printf("%-32s %-6s %10s %10s %-19s %-6s %s\n", "Name", "Method", "Size", "Stored", "Date", "Attr",
                "Locked");
    for (int i = 0; i < list.Count(); ++i) {
        const auto* info = static_cast<const TCompressedFileInfo*>(list.Objects(i));
        std::printf("%-32s %-6s %10ld %10ld %-19s 0x%04X %s\n", list[i].c_str(), MethodName(info->Method).c_str(),
                    static_cast<long>(info->ExpandedSize), static_cast<long>(info->StoredSize),
                    DosDateText(info->FileDate).c_str(), static_cast<unsigned>(static_cast<uint16_t>(info->Attributes)),
                    info->Locked ? "yes" : "no");
    }
    return 0;
}

// ---- test ------------------------------------------------------------------------

// Keeps nothing: counts and sums what is written.
class TSumStream : public TStream {
public:
    // Read yields nothing and Seek ignores its arguments, returning the count written so far.
    int32_t Read(void*, int32_t) override { return 0; }
    // Non-positive counts are dropped; the rest are folded into Sum by ByteSum, which Test checks
    // for stored entries.
    int32_t Write(const void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        Sum += ByteSum(static_cast<const uint8_t*>(buffer), static_cast<size_t>(count));
        Count += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return Count; }
    uint32_t Sum = 0;
    int64_t Count = 0;
};

// Expands each entry into a TSumStream, so nothing reaches disk, and prints OK or FAILED per
// entry; a failure does not end the walk, and the result is 1 if any entry failed.
int Test(const Options& o) {
    if (o.args.size() != 1) throw UsageError();
    TFileStream in(o.args[0], TFileMode::fmOpenRead);
    ProgressBar bar;
    TArchiveExpander comp;
    comp.Key = o.key;
    comp.OnShowProgress = [&bar](int32_t& percent) { bar.Show(percent); };
    TArchiveHeader header;
    TEntryHeader entry;
    std::string id, name;
    comp.ReadArchiveHeader(in, header, id);
    // The same walk as an expansion: up to the header's total size.
    int64_t done = 0;
    int failed = 0, passed = 0;
    while (comp.ReadEntryHeader(in, entry, name)) {
        if (done >= header.TotalSize) break;
        const int64_t dataStart = in.Position();
        bar.label = name;
        TSumStream out;
        try {
            comp.ExpandEntry(out, in, entry.StoredSize, entry.ExpandedSize, entry.Checksum, entry.Method, id,
                             entry.Lock);
            // Stored entries carry a checksum too, which the expander does not
            // test; a locked one can be tested only with the key.
            const bool locked = entry.Lock > 0;
            // A locked entry's checksum has the key added, so it is taken back off with 32-bit
            // wrap: key 5 and stored checksum 105 expect a sum of 100.
            const uint32_t want = static_cast<uint32_t>(entry.Checksum) - (locked ? static_cast<uint32_t>(o.key) : 0u);
            if (entry.Method == 0 && (!locked || o.key != 0) && out.Sum != want)
                throw EBadChecksum("Bad checksum during expansion -- data may be invalid");
            bar.Clear();
            std::printf("OK      %s\n", name.c_str());
            ++passed;
        } catch (const Exception& e) {
            bar.Clear();
            std::printf("FAILED  %s\n", name.c_str());
            std::fprintf(stderr, "%s\n", e.Message().c_str());
            ++failed;
            // Moves to the end of the failed entry's stored data, counted from where it began, so
            // the next header is read in step; a negative stored size counts as zero.
            in.SetPosition(dataStart + (entry.StoredSize > 0 ? entry.StoredSize : 0));
        }
        // Failed entries count toward the total too, so the walk ends where an expansion would.
        done += entry.ExpandedSize;
    }
    std::printf("%d entries passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

// ---- extract ---------------------------------------------------------------------

int Extract(const Options& o) {
    if (o.args.size() != 2) throw UsageError();
    TFileStream in(o.args[0], TFileMode::fmOpenRead);
    ProgressBar bar;
    TArchiveExpander comp;
    std::string dir = o.args[1];
    // Forward slashes in DIR become backslashes before it is set as the target.
    for (char& c : dir)
        if (c == '/') c = '\\';
    comp.SetTargetPath(dir);
    comp.MakeDirectories = true;
    comp.ExceptionOnFileError = true;
    comp.Key = o.key;
    comp.OnShowProgress = [&bar](int32_t& percent) { bar.Show(percent); };
    // Taken back from the expander rather than dir, so the prefix test below uses the path as the
    // expander holds it.
    const std::string target = comp.TargetPath();
    // Names from the root of the drive, or climbing out, would land outside DIR: refused.
    comp.OnCheckFile = [&bar, &target](std::string& path, TProcessMode) {
        if (path.compare(0, target.size(), target) != 0 || NameClimbsAboveTarget(path.substr(target.size())))
            throw EFCreateError(FormatMessage1("Cannot create file %s", path));
        bar.label = path.substr(target.size());
    };
    // The target directory and any missing parents are made before expansion starts.
    CreateDirectoryChain(target);
    TStringList names;
    comp.ListArchive(in, names);
    // The listing pass comes first; the stream is then rewound so ExpandArchive starts at the
    // archive header with the collected names.
    in.SetPosition(0);
    try {
        comp.ExpandArchive(in, &names);
    } catch (...) {
        bar.Clear();
        throw;
    }
    bar.Clear();
    for (int i = 0; i < names.Count(); ++i) std::printf("%s\n", names[i].c_str());
    return 0;
}

// ---- pack ------------------------------------------------------------------------

// Relative, "\"-separated: no drive, no root, no "." or ".." components.
std::string EntryName(const std::string& path) {
    std::string rest = path;
    // A drive prefix goes first; then C:/a/./b\..\c gives a\b\c, since "." and ".." parts are
    // dropped, not resolved.
    if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
    std::string name, part;
    // The index runs one past the end so the last part is flushed like the others.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '/' || rest[i] == '\\') {
            if (!part.empty() && part != "." && part != "..") name += (name.empty() ? "" : "\\") + part;
            part.clear();
        } else {
            part += rest[i];
        }
    }
    return name;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    TFileStream file(path, TFileMode::fmOpenRead);
    int64_t size = file.Size();
    // ReadBuffer takes an int32_t count, so larger files are refused.
    if (size > 0x7FFFFFFF) throw EReadError("Stream read error");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    file.ReadBuffer(data.data(), static_cast<int32_t>(size));
    return data;
}

// Reads every file whole and builds the archive in memory before ARCHIVE is opened, so an
// unreadable input throws before that file is created or truncated.
int Pack(const Options& o) {
    if (o.args.size() < 2) throw UsageError();
    std::vector<TWriterEntry> entries;
    for (size_t i = 1; i < o.args.size(); ++i) {
        const std::string& path = o.args[i];
        TWriterEntry e;
        e.Name = EntryName(path);
        // A path of only a drive, separators, "." or ".." leaves no name and counts as a usage
        // error.
        if (e.Name.empty()) throw UsageError();
        e.Data = ReadWholeFile(path);
        e.FileDate = FileDosDate(path);
        e.Attributes = static_cast<int16_t>(GetFileAttrs(path) & 0x27);
        entries.push_back(std::move(e));
    }
    // The method id is stored upper-case, so lzh becomes LZH.
    const std::string id = UpperCase(o.method);
    std::vector<uint8_t> archive = WriteArchive(id, o.key, entries);
    TFileStream out(o.args[0], TFileMode::fmCreate);
    out.WriteBuffer(archive.data(), static_cast<int32_t>(archive.size()));
    std::printf("%s: %zu entries, %zu bytes\n", o.args[0].c_str(), entries.size(), archive.size());
    return 0;
}

}  // namespace

// Exits with 0 on success, 1 when Test finds a failed entry or any library or standard exception
// escapes, and 2 on usage errors; only pack accepts --method.
int main(int argc, char** argv) {
    try {
        if (argc < 2) throw UsageError();
        const std::string command = argv[1];
        if (command == "list") return List(ParseOptions(argc, argv, false));
        if (command == "test") return Test(ParseOptions(argc, argv, false));
        if (command == "extract") return Extract(ParseOptions(argc, argv, false));
        if (command == "pack") return Pack(ParseOptions(argc, argv, true));
        throw UsageError();
    } catch (const UsageError&) {
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
