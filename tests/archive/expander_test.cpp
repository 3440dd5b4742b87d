// Expanding archives into a folder: the walk, the list, the events, the
// checks, and what hostile archives must not achieve.
#include "framework/core/FileSystem.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace {

// Each test expands into its own TempDir with MakeDirectories on, so names with folder parts can
// be created.
class Expand : public ::testing::Test {
protected:
    Expand() {
        // Dir() already ends in a backslash, which TargetPath keeps as one separator.
        comp.SetTargetPath(dir.Dir());
        comp.MakeDirectories = true;
    }
    // A null list expands every entry; a list both selects entries and is rewritten by the
    // expander.
    void Run(const Bytes& archive, TStringList* list = nullptr) {
        TMemoryStream s(archive);
        comp.ExpandArchive(s, list);
    }
    std::string Run(const Bytes& archive, TStringList* list, const std::function<void()>& check) {
        std::string m = MessageOf([&] { Run(archive, list); });
        check();
        return m;
    }
    Bytes File(const std::string& name) { return ReadFileBytes(dir.Path(name)); }
    bool Exists(const std::string& name) { return PathExists(dir.Path(name)); }

    TempDir dir;
    TArchiveExpander comp;
};

// Holds line breaks, a long run of one letter and a high byte, so the RLE coder meets both runs
// and non-ASCII data.
const Bytes kText = BytesOf("Some text\r\nwith a run: aaaaaaaaaaaaaaaaaaaaaa and a marker \x94.\r\n");

std::vector<TWriterEntry> ThreeFiles() {
    // The empty file first: once the sizes passed reach the total, the walk ends.
    return {Entry("EMPTY.DAT", {}), Entry("ONE.TXT", kText), Entry("sub\\dir\\TWO.BIN", Bytes(20000, 0x94))};
}

// Each method is tried with a zero, a positive and a negative key; comp.Key must equal the key the
// writer used, and each pass rewrites the same files in the same folder.
TEST_F(Expand, EveryMethodWeWriteComesBackWhole) {
    for (const char* method : {"NON", "RLE"}) {
        for (int32_t key : {0, 0x5EED, -1}) {
            SCOPED_TRACE(std::string(method) + " key " + std::to_string(key));
            comp.Key = key;
            Run(WriteArchive(method, key, ThreeFiles()));
            EXPECT_EQ(File("ONE.TXT"), kText);
            EXPECT_EQ(File("sub\\dir\\TWO.BIN"), Bytes(20000, 0x94));
            EXPECT_TRUE(Exists("EMPTY.DAT"));
            EXPECT_TRUE(File("EMPTY.DAT").empty());
        }
    }
}

// Names match case-insensitively ("empty.dat" selects EMPTY.DAT). The list comes back with full
// target paths in archive order, and the unselected TWO.BIN never creates its "sub" folder.
TEST_F(Expand, ListSelectsEntriesAndReceivesThePathsWritten) {
    Bytes a = WriteArchive("RLE", 0, ThreeFiles());
    TStringList list;
    list.Add("empty.dat");
    list.Add("one.txt");
    Run(a, &list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], dir.Path("EMPTY.DAT"));  // archive order, full paths
    EXPECT_EQ(list[1], dir.Path("ONE.TXT"));
    EXPECT_FALSE(Exists("sub"));

    // An empty list selects nothing, unlike a null list, which selects everything.
    TStringList none;
    Run(a, &none);
    EXPECT_EQ(none.Count(), 0);
}

// The handler receives the full target path and may change it. An empty string skips the entry and
// drops it from the list, and "*" ends the whole expansion.
TEST_F(Expand, CheckFileMayRedirectSkipOrStop) {
    Bytes a = WriteArchive("RLE", 0, ThreeFiles());
    std::vector<std::string> seen;
    comp.OnCheckFile = [&](std::string& path, TProcessMode mode) {
        EXPECT_EQ(static_cast<int>(mode), 1);
        seen.push_back(path);
        if (path == dir.Path("ONE.TXT")) path = dir.Path("renamed.txt");
        if (path == dir.Path("sub\\dir\\TWO.BIN")) path = "";
    };
    TStringList list;
    list.Add("ONE.TXT");
    list.Add("SUB\\DIR\\TWO.BIN");
    list.Add("EMPTY.DAT");
    Run(a, &list);
    // The handler runs once for each selected entry, including the one it then skips.
    EXPECT_EQ(seen.size(), 3u);
    // TWO.BIN was skipped and removed; the renamed file sits at index 1 because EMPTY.DAT precedes
    // it in the archive.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], dir.Path("renamed.txt"));
    EXPECT_EQ(File("renamed.txt"), kText);
    EXPECT_FALSE(Exists("sub"));

    // "*" on the first selected entry stops before anything is written, so the fresh folder stays
    // empty and the list is emptied.
    comp.OnCheckFile = [](std::string& path, TProcessMode) { path = "*"; };
    TStringList stopped;
    stopped.Add("ONE.TXT");
    TempDir other;
    comp.SetTargetPath(other.Dir());
    Run(a, &stopped);
    EXPECT_EQ(stopped.Count(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(other.FsPath("")));
}

// The walk stops once the expanded sizes so far reach the header's total; here 10 + 5 + 1 reaches
// the total of 16 before the zero-size last entry.
TEST_F(Expand, TotalSizeEndsTheWalk) {
    std::vector<TWriterEntry> e = {Entry("A", Bytes(10, 1)), Entry("B", Bytes(5, 2)), Entry("C", Bytes(1, 3)),
                                   Entry("LAST.EMPTY", {})};
    Bytes a = WriteArchive("NON", 0, e);
    Run(a);
    EXPECT_TRUE(Exists("C"));
    EXPECT_FALSE(Exists("LAST.EMPTY"));  // the total is reached before it
    // Byte 8 is the low byte of the little-endian total, and the other three bytes are already
    // zero. With a total of 15, A (10) and B (5) reach it, so C is never expanded.
    a[8] = 15;  // A and B fill the total
    std::filesystem::remove(dir.FsPath("C"));
    Run(a);
    EXPECT_TRUE(Exists("A") && Exists("B"));
    EXPECT_FALSE(Exists("C"));
    // Entries passed over for the list count too.
    TempDir other;
    comp.SetTargetPath(other.Dir());
    TStringList list;
    list.Add("C");
    // A and B are passed over for the list but still add to the sum, so the walk ends before C;
    // the unmatched name is then dropped from the list.
    Run(a, &list);
    EXPECT_EQ(list.Count(), 0);
    // A total of zero ends the walk before the first entry.
    a[8] = 0;
    Run(a);
    EXPECT_TRUE(std::filesystem::is_empty(other.FsPath("")));
    // A stream too short for a header expands nothing and raises nothing.
    Run(Bytes(20, 0));
}

// An entry checksum of sum plus entryKey is compared using comp.Key. Unlocked, a mismatch raises
// "bad checksum" and keeps the written file. Locked (1), a mismatch becomes a key error and the
// file is removed. Lock 2 also mixes the stored data with the key.
TEST_F(Expand, ChecksumAndKeyFailures) {
    const Bytes stored = RleEncode(kText.data(), kText.size());
    struct Case {
        const char* what;
        int32_t lock, entryKey, compKey;
        bool mix;
        std::string message;
        bool fileStays;
    } cases[] = {
        {"wrong sum, unlocked", 0, 1, 0, false, "Bad checksum during expansion -- data may be invalid", true},
        {"locked, no key", 1, 7, 0, false, "File locked -- valid key required", false},
        {"locked and mixed, wrong key", 2, 7, 8, true, "File locked -- valid key required", false},
        {"locked, wrong key", 1, 7, 8, false, "File locked -- valid key required", false},
        {"locked, right key", 1, 7, 7, false, "(no exception)", true},
        {"mixed, right key", 2, 7, 7, true, "(no exception)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        comp.SetTargetPath(d.Dir());
        comp.Key = c.compKey;
        Bytes data = stored;
        if (c.mix) MixWithKey(data, c.entryKey);
        Bytes a;
        // A total of 1000 is above the entry's size, so the walk reaches the single entry.
        AppendArchiveHeader(a, "RLE", 1000, 0);
        AppendEntry(a, EntryFor("F.TXT", kText, 1, data, c.lock, c.entryKey), "F.TXT", data);
        TStringList list;
        list.Add("F.TXT");
        std::string m = MessageOf([&] { Run(a, &list); });
        EXPECT_EQ(m, c.message);
        EXPECT_EQ(PathExists(d.Path("F.TXT")), c.fileStays);
        // The list entry becomes the full path only when expansion succeeds; on any failure it
        // keeps the archive name, even when the file stays.
        EXPECT_EQ(list[0], c.fileStays && m == "(no exception)" ? d.Path("F.TXT") : "F.TXT");
    }
}

// For a locked entry the decode-table error is reported as a key error and the file is removed;
// unlocked, the original message passes through and the file stays.
TEST_F(Expand, BadDecodeTableOfALockedEntryMeansAWrongKey) {
    // The decoders raise it deep inside the frame; a progress handler is
    // the simplest way to raise it from there.
    comp.OnShowProgress = [](int32_t&) { throw ELZHBadDecodeTable("Bad decode table in archive!"); };
    const Bytes stored = RleEncode(kText.data(), kText.size());
    for (int32_t lock : {0, 1, 2}) {
        SCOPED_TRACE(lock);
        comp.Key = 3;
        Bytes a;
        AppendArchiveHeader(a, "LH5", 1000, 0);
        AppendEntry(a, EntryFor("T", kText, 1, stored, lock, 3), "T", stored);
        std::string m = MessageOf([&] { Run(a); });
        EXPECT_EQ(m, lock ? "File locked -- valid key required" : "Bad decode table in archive!");
        EXPECT_EQ(Exists("T"), lock == 0);
    }
}

// A name starting with a backslash is used as given, so the target folder plays no part in where
// it lands.
TEST_F(Expand, RootedNamesIgnoreTheTarget) {
    // Test folders are rooted paths here ("\...\" without a drive).
    ASSERT_EQ(dir.Dir()[0], '\\');
    const std::string rooted = dir.Path("ROOTED.TXT");
    TempDir other;
    comp.SetTargetPath(other.Dir());
    Run(WriteArchive("NON", 0, {Entry(rooted, kText)}));
    EXPECT_EQ(File("ROOTED.TXT"), kText);
}

// For method 0 the data is copied as stored: the wrong checksum and lock 2 raise nothing.
TEST_F(Expand, StoredEntriesAreNeitherTestedNorLocked) {
    Bytes a;
    AppendArchiveHeader(a, "NON", 100, 2);
    TEntryHeader h = EntryFor("S", kText, 0, kText, 2, 0);
    h.Checksum = 12345;
    AppendEntry(a, h, "S", kText);
    Run(a);
    EXPECT_EQ(File("S"), kText);
}

// Method 3 with an id outside the table goes through OnRecognize and then OnExpand. The handler
// gets both streams, both sizes and the id, starts with a checksum of 0, and returns the sum of
// what it wrote, which is then compared with the header's sum for "xyz".
TEST_F(Expand, CustomMethodGoesToTheHandler) {
    Bytes a;
    AppendArchiveHeader(a, "ZIP", 100, 0);
    AppendEntry(a, EntryFor("C", BytesOf("xyz"), 3, BytesOf("XYZ")), "C", BytesOf("XYZ"));
    comp.OnRecognize = [](const std::string&, bool& ok) { ok = true; };
    comp.OnExpand = [](TStream& dest, TStream& src, int32_t srcSize, int32_t destSize, const std::string& id,
                       int32_t& checksum) {
        EXPECT_EQ(id, "ZIP");
        EXPECT_EQ(srcSize, 3);
        EXPECT_EQ(destSize, 3);
        EXPECT_EQ(checksum, 0);
        Bytes b(3);
        src.ReadBuffer(b.data(), 3);
        // Adding 32 turns the ASCII capitals back into the lower-case letters that were summed.
        for (uint8_t& c : b) c = static_cast<uint8_t>(c + 32);
        dest.WriteBuffer(b.data(), 3);
        checksum = static_cast<int32_t>(ByteSum(b.data(), 3));
    };
    Run(a);
    EXPECT_EQ(File("C"), BytesOf("xyz"));
}

// By default an existing read-only file is left untouched and dropped from the list, and the walk
// goes on to NEXT.TXT; with ExceptionOnFileError set, the same case raises EFCreateError naming
// the path.
TEST_F(Expand, ReadOnlyTargetIsSkippedOrRaises) {
    Bytes a = WriteArchive("NON", 0, {Entry("RO.TXT", kText), Entry("NEXT.TXT", kText)});
    WriteFileBytes(dir.Path("RO.TXT"), BytesOf("old"));
    ASSERT_TRUE(SetFileAttrs(dir.Path("RO.TXT"), kAttrReadOnly));
    TStringList list;
    list.Add("RO.TXT");
    list.Add("NEXT.TXT");
    Run(a, &list);
    EXPECT_EQ(File("RO.TXT"), BytesOf("old"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], dir.Path("NEXT.TXT"));

    comp.ExceptionOnFileError = true;
    EXPECT_EQ(MessageOf([&] { Run(a); }), "Cannot create file " + dir.Path("RO.TXT"));
    EXPECT_THROW(Run(a), EFCreateError);
}

TEST_F(Expand, AttributesAndDateAreApplied) {
    TWriterEntry ro = Entry("RO.TXT", kText);
    ro.Attributes = 0x21;
    // Uses the DOS packing: (year - 1980) << 9 | month << 5 | day in the high word, hour << 11 |
    // minute << 5 | seconds / 2 in the low word, so the 3 stands for 6 seconds. Attribute 0x21
    // carries the read-only bit 0x01.
    ro.FileDate = static_cast<int32_t>((((2001u - 1980) << 9 | 2 << 5 | 3) << 16) | (4u << 11 | 5 << 5 | 3));
    Run(WriteArchive("RLE", 0, {ro}));
    EXPECT_EQ(GetFileAttrs(dir.Path("RO.TXT")) & kAttrReadOnly, kAttrReadOnly);
    // 2001-02-03 04:05:06 local time.
    auto written = std::filesystem::last_write_time(dir.FsPath("RO.TXT"));
    // The file clock's epoch may differ from system_clock's, so the time is moved across by the
    // difference between the two clocks' now(), which can drift slightly; the seconds are
    // therefore compared with a tolerance.
    auto sys = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            written - decltype(written)::clock::now() + std::chrono::system_clock::now()));
    std::tm tm = *std::localtime(&sys);
    EXPECT_EQ(tm.tm_year + 1900, 2001);
    EXPECT_EQ(tm.tm_mon + 1, 2);
    EXPECT_EQ(tm.tm_mday, 3);
    EXPECT_EQ(tm.tm_hour, 4);
    EXPECT_EQ(tm.tm_min, 5);
    EXPECT_NEAR(tm.tm_sec, 6, 1);
}

// With checking off the answer is always INT32_MAX. With checking on it is the free space, capped
// at that value, plus the size of any file already at the path; the 65536 slack allows for other
// disk activity between the calls.
TEST_F(Expand, FreeSpaceRule) {
    Bytes a = WriteArchive("NON", 0, {Entry("BIG", Bytes(100, 1))});
    comp.CheckSpaceBeforeExpand = false;
    EXPECT_EQ(comp.FreeSpaceFor(dir.Path("BIG")), 2147483647);
    comp.CheckSpaceBeforeExpand = true;
    const int32_t free = comp.FreeSpaceFor(dir.Path("BIG"));
    EXPECT_GT(free, 0);
    if (free < 2147483647) {
        // An existing file gives back its own size.
        WriteFileBytes(dir.Path("BIG"), Bytes(1000, 1));
        EXPECT_GE(comp.FreeSpaceFor(dir.Path("BIG")), std::min<int64_t>(int64_t(free) + 1000, 2147483647) - 65536);
    }
    // A drive that does not exist answers with the largest value.
    EXPECT_EQ(comp.FreeSpaceFor("]:\\X"), 2147483647);
    Run(a);
    EXPECT_EQ(File("BIG"), Bytes(100, 1));
}

// A total and size of 0x7FFFFFFF make the check demand the full cap, so it can fail only when less
// than that is free; otherwise the test is skipped.
TEST_F(Expand, InsufficientSpaceRaisesBeforeTheFileExists) {
    Bytes a;
    AppendArchiveHeader(a, "NON", 0x7FFFFFFF, 0);
    TEntryHeader h = EntryFor("HUGE", {}, 0, {});
    h.ExpandedSize = 0x7FFFFFFF;
    AppendEntry(a, h, "HUGE", {});
    comp.CheckSpaceBeforeExpand = true;
    if (comp.FreeSpaceFor(dir.Path("HUGE")) == 0x7FFFFFFF) GTEST_SKIP() << "more than 2 GB free";
    EXPECT_EQ(MessageOf([&] { Run(a); }), "Not enough disk space to expand " + dir.Path("HUGE"));
    EXPECT_FALSE(Exists("HUGE"));
}

// A trailing backslash is optional; an existing chain and an empty string are both accepted
// without error.
TEST_F(Expand, DirectoryChains) {
    CreateDirectoryChain(dir.Path("a\\b\\c\\"));
    EXPECT_TRUE(IsExistingDirectory(dir.Path("a\\b\\c")));
    CreateDirectoryChain(dir.Path("a\\b\\c"));  // existing: nothing to do
    CreateDirectoryChain("");
#ifndef _WIN32
    // A name that is its own directory part must not loop. (Windows refuses
    // the name; Wine makes it, and then cannot clean it up.)
    CreateDirectoryChain(dir.Path("x\\y:"));
    EXPECT_TRUE(IsExistingDirectory(dir.Path("x\\y:")));
#endif
    // A plain file in the way cannot become a directory.
    WriteFileBytes(dir.Path("file"), {});
    EXPECT_THROW(CreateDirectoryChain(dir.Path("file\\sub\\")), EInOutError);
    // Thousands of separators do not recurse; as with one doubled separator,
    // the second creation of the same directory fails.
    std::string deep(3000, '\\');
    EXPECT_THROW(CreateDirectoryChain(dir.Path("d") + deep), EInOutError);
    EXPECT_TRUE(IsExistingDirectory(dir.Path("d")));
}

// ---- Hostile archives ------------------------------------------------------

TEST_F(Expand, NamesThatClimbOutAreNeverCreated) {
    // Names that climb above "in\" are skipped and dropped from the list, whether they use
    // backslashes or slashes. "..\in\SNEAKY.TXT" is rejected even though it would land inside,
    // because the check looks at the name, not the final path.
    comp.SetTargetPath(dir.Dir() + "in\\");
    comp.MakeDirectories = false;  // a ".." inside a directory part would fail to be created
    CreateDirectoryChain(dir.Path("in\\ok\\"));
    Bytes a = WriteArchive("NON", 0, {Entry("..\\..\\ESCAPED.TXT", kText), Entry("ok\\..\\FINE.TXT", kText),
                                      Entry("x/../../ESCAPED2.TXT", kText), Entry("..\\in\\SNEAKY.TXT", kText)});
    TStringList list;
    for (const char* n : {"..\\..\\ESCAPED.TXT", "ok\\..\\FINE.TXT", "x/../../ESCAPED2.TXT", "..\\in\\SNEAKY.TXT"})
        list.Add(n);
    Run(a, &list);
    ASSERT_EQ(list.Count(), 1);
    // The kept path is not normalized; "ok\..\" stays in the string, and the file lands directly
    // in "in".
    EXPECT_EQ(list[0], dir.Path("in\\ok\\..\\FINE.TXT"));
    EXPECT_EQ(File("in\\FINE.TXT"), kText);
    EXPECT_FALSE(Exists("ESCAPED2.TXT") || Exists("in\\SNEAKY.TXT") || Exists("SNEAKY.TXT"));
    EXPECT_FALSE(PathExists(dir.Dir() + "..\\ESCAPED.TXT"));

    // With exceptions on, the first climbing entry raises, naming the unnormalized path.
    comp.ExceptionOnFileError = true;
    EXPECT_EQ(MessageOf([&] { Run(a); }), "Cannot create file " + dir.Path("in\\..\\..\\ESCAPED.TXT"));
}

// The total of 0x7FFFFFFF guarantees the walk reaches the one entry, so each outcome comes from
// its sizes. A short stored copy raises a read error, short or misread coded data fails the
// checksum, and a negative stored size writes without error.
TEST_F(Expand, BrokenSizesEndInNamedErrorsOrTheEndOfTheWalk) {
    struct Case {
        const char* what;
        uint8_t method;
        size_t cut;  // bytes missing at the archive's end
        int32_t storedOverride;
        std::string message;
    } cases[] = {
        {"stored data cut short", 0, 5, 0, "Stream read error"},
        {"coded data cut short", 1, 5, 0, "Bad checksum during expansion -- data may be invalid"},
        {"stored size far past the end", 0, 0, 0x7FFFFFFF, "Stream read error"},
        {"coded size far past the end, data whole", 1, 0, 0x7FFFFFFF, "(no exception)"},
        {"negative stored size", 0, 0, -1000, "(no exception)"},
        {"negative coded size", 1, 0, -1000, "Bad checksum during expansion -- data may be invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        comp.SetTargetPath(d.Dir());
        Bytes stored = c.method ? RleEncode(kText.data(), kText.size()) : kText;
        TEntryHeader h = EntryFor("F", kText, c.method, stored);
        if (c.storedOverride) h.StoredSize = c.storedOverride;
        Bytes a;
        AppendArchiveHeader(a, "NON", 0x7FFFFFFF, 0);
        AppendEntry(a, h, "F", stored);
        // The cut removes bytes from the end of the entry's data, not from its header.
        a.resize(a.size() - c.cut);
        EXPECT_EQ(MessageOf([&] { Run(a); }), c.message);
    }
}

TEST_F(Expand, WalksThatCouldLoopOrWrapEnd) {
    // A stored size pointing back at its own header, then sizes whose sum
    // would wrap a 32-bit total below the header's total.
    Bytes a;
    AppendArchiveHeader(a, "NON", 0x7FFFFFFF, 0);
    TEntryHeader loop = EntryFor("LOOP", {}, 0, {});
    // Minus (25-byte header + 4-byte name) points back at LOOP's own header, yet the walk still
    // moves on to the next entry.
    loop.StoredSize = -(25 + 4);
    AppendEntry(a, loop, "LOOP", {});
    for (int i = 0; i < 3; ++i) {
        TEntryHeader big = EntryFor("BIG" + std::to_string(i), {}, 0, {});
        // BIG0 brings the sum to 0x7FFFFFFE, below the total, and BIG1 takes it past. In 32 bits,
        // 0x7FFFFFFE + 0x7FFFFFFF is 0xFFFFFFFD, or -3, which would let BIG2 through.
        big.ExpandedSize = 0x7FFFFFFE + (i > 0);
        AppendEntry(a, big, "BIG" + std::to_string(i), {});
    }
    Run(a);
    EXPECT_TRUE(Exists("LOOP") && Exists("BIG0") && Exists("BIG1"));
    EXPECT_FALSE(Exists("BIG2"));  // past the total; a 32-bit total would have wrapped below it
}

// Method 9 matches no decoder: the target file is still created, left empty, and the zero sum
// fails the checksum.
TEST_F(Expand, UnknownMethodsWriteNothing) {
    Bytes a;
    AppendArchiveHeader(a, "NON", 100, 0);
    TEntryHeader h = EntryFor("U", kText, 9, kText);
    AppendEntry(a, h, "U", kText);
    EXPECT_EQ(MessageOf([&] { Run(a); }), "Bad checksum during expansion -- data may be invalid");
    EXPECT_TRUE(File("U").empty());
}

}  // namespace
