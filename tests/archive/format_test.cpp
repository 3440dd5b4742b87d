// The container's readers and the listing.
#include "tests/archive/ArchiveTestSupport.h"

namespace {

// Builds a valid header with the writer, then overwrites the five signature bytes; type becomes
// the header's archive-type field.
Bytes Header(const std::string& magic, const std::string& id, uint8_t type, int32_t total = 0) {
    Bytes a;
    AppendArchiveHeader(a, id, total, 0, type);
    for (size_t i = 0; i < 5; ++i) a[i] = static_cast<uint8_t>(magic[i]);
    return a;
}

struct HeaderCase {
    const char* what;
    std::string magic;
    std::string id;
    uint8_t type;
    std::string message;  // empty: accepted
};

// The signature is checked first, then the type (which must be 1), then the method id, which must
// match a table id exactly, case included.
TEST(ArchiveHeader, ValidatesSignatureThenTypeThenMethod) {
    const std::string good("ZOAK\x1a", 5), bad("ZOAK\x1b", 5);
    const HeaderCase cases[] = {
        {"every id of the table", good, "NON", 1, ""},
        {"rle", good, "RLE", 1, ""},
        {"lzh", good, "LZH", 1, ""},
        {"custom", good, "CUS", 1, ""},
        {"lh5", good, "LH5", 1, ""},
        {"signature", bad, "LZH", 1, "Can't recognize compressed file header"},
        {"signature before type", bad, "LZH", 0, "Can't recognize compressed file header"},
        {"type 0", good, "LZH", 0, "Archive type must be caMulti"},
        {"type 2", good, "LZH", 2, "Archive type must be caMulti"},
        {"type before method", good, "xyz", 2, "Archive type must be caMulti"},
        {"case counts", good, "lzh", 1, "Unrecognized compression method: \"lzh\" in header"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s(Header(c.magic, c.id, c.type, 7));
        TArchiveExpander comp;
        TArchiveHeader h;
        std::string id;
        std::string message = MessageOf([&] { comp.ReadArchiveHeader(s, h, id); });
        EXPECT_EQ(message, c.message.empty() ? "(no exception)" : c.message);
        // All 21 header bytes are consumed whether or not the header is accepted.
        EXPECT_EQ(s.Position(), 21);
        if (c.message.empty()) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(h.TotalSize, 7);
        }
    }
}

// Each of the three failures raises its own exception class.
TEST(ArchiveHeader, ExceptionClasses) {
    TArchiveExpander comp;
    TArchiveHeader h;
    std::string id;
    TMemoryStream a(Header(std::string("ZOAK\0", 5), "LZH", 1));
    EXPECT_THROW(comp.ReadArchiveHeader(a, h, id), EInvalidHeader);
    TMemoryStream b(Header(std::string("ZOAK\x1a", 5), "LZH", 3));
    EXPECT_THROW(comp.ReadArchiveHeader(b, h, id), EInvalidHeaderArchiveType);
    TMemoryStream c(Header(std::string("ZOAK\x1a", 5), "ZIP", 1));
    EXPECT_THROW(comp.ReadArchiveHeader(c, h, id), EUnrecognizedCompressionMethod);
}

// Ids in the table resolve without calling the handler, so seen stays "ZIP" after LH5. An id the
// handler accepts gets index 3, and a refused one raises the unrecognized-method error.
TEST(ArchiveHeader, RecognizeHandlerDecidesUnknownIds) {
    TArchiveExpander comp;
    std::string seen;
    comp.OnRecognize = [&](const std::string& id, bool& recognized) {
        seen = id;
        recognized = id == "ZIP";
    };
    EXPECT_EQ(comp.MethodIndexOf("ZIP"), 3);
    EXPECT_EQ(seen, "ZIP");
    EXPECT_EQ(comp.MethodIndexOf("LH5"), 4);  // the table comes first
    EXPECT_EQ(seen, "ZIP");
    EXPECT_EQ(MessageOf([&] { comp.MethodIndexOf("ARJ"); }), "Unrecognized compression method: \"ARJ\" in header");
}

// Fewer than 21 bytes read nothing, leave the position at 0 and fill the header with the defaults
// checked below, including a 3-character id.
TEST(ArchiveHeader, ShortStreamGivesDefaultHeader) {
    TArchiveExpander comp;
    comp.Key = 5;
    TMemoryStream s(Bytes(20, 0xEE));  // not even a signature
    TArchiveHeader h;
    std::string id;
    comp.ReadArchiveHeader(s, h, id);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(id.size(), 3u);
    EXPECT_EQ(h.TotalSize, 0);
    EXPECT_EQ(h.ArchiveType, 1);
    EXPECT_EQ(h.KeyFlag, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h.Magic), 5), std::string("ZOAK\x1a", 5));
}

// An empty name is accepted, and a clean end returns false. Cuts at 24 (inside the first header)
// and 57 (inside the second entry's 8-byte name) also return false, with the position at the cut.
// A negative name length returns false as well.
TEST(EntryHeader, ReadsWholeOrReportsTheEnd) {
    Bytes a;
    AppendEntry(a, EntryFor("", {}, 0, {}), "", {});
    AppendEntry(a, EntryFor("NAME.TXT", {}, 0, {}), "NAME.TXT", {});
    TArchiveExpander comp;
    TEntryHeader h;
    std::string name = "x";
    {
        TMemoryStream s(a);
        ASSERT_TRUE(comp.ReadEntryHeader(s, h, name));
        EXPECT_EQ(name, "");
        ASSERT_TRUE(comp.ReadEntryHeader(s, h, name));
        EXPECT_EQ(name, "NAME.TXT");
        EXPECT_FALSE(comp.ReadEntryHeader(s, h, name));
    }
    for (size_t cut : {size_t(24), size_t(25 + 25 + 7)}) {  // in a header, in a name
        TMemoryStream s(Bytes(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(cut)));
        while (comp.ReadEntryHeader(s, h, name)) {
        }
        EXPECT_EQ(s.Position(), static_cast<int64_t>(cut));
    }
    TEntryHeader neg = EntryFor("", {}, 0, {});
    neg.NameLength = -1;
    Bytes b;
    AppendEntry(b, neg, "", {});
    TMemoryStream s(b);
    EXPECT_FALSE(comp.ReadEntryHeader(s, h, name));
}

TEST(EntryHeader, FieldsAreLittleEndian) {
    // The fields are laid out with no padding: a 2-byte name length, 4-byte date, 2-byte
    // attributes, 4-byte expanded and stored sizes, a 1-byte method, then 4-byte checksum and
    // lock, 25 bytes in all.
    TEntryHeader h{3, 0x11223344, -2, 5, 6, 4, -7, 2};
    uint8_t image[25];
    EncodeEntryHeader(h, image);
    const uint8_t want[25] = {3, 0, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 5, 0, 0, 0, 6, 0, 0, 0, 4,
                              0xF9, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};
    EXPECT_EQ(Bytes(image, image + 25), Bytes(want, want + 25));
    TEntryHeader back = DecodeEntryHeader(image);
    EXPECT_EQ(back.Attributes, -2);
    EXPECT_EQ(back.Checksum, -7);
    EXPECT_EQ(back.FileDate, 0x11223344);
}

TEST(Checksum, SumsBytesAndWraps) {
    // 'a' + 'b' + 'c' = 97 + 98 + 99 = 294.
    EXPECT_EQ(ByteSum(reinterpret_cast<const uint8_t*>("abc"), 3), 294u);
    EXPECT_EQ(ByteSum(nullptr, 0), 0u);
    // 16,843,010 bytes of 0xFF sum to 2^32 + 254.
    Bytes big(16843010, 0xFF);
    // 16,843,010 × 255 = 4,294,967,550, which wraps to 254 in 32 bits.
    EXPECT_EQ(ByteSum(big.data(), big.size()), 254u);
}

// Entries are appended after whatever the list already holds, each with a TCompressedFileInfo
// object. B's offset is the 21-byte archive header plus A's 25-byte header, 5-byte name and RLE
// data. Its checksum is 300 × 7 + key 9, and the nonzero key makes it locked.
TEST(ListArchive, ListsEveryEntryWithItsOffsets) {
    std::vector<TWriterEntry> entries = {Entry("A.TXT", BytesOf("alpha")), Entry("dir\\B.BIN", Bytes(300, 7)),
                                         Entry("EMPTY", {})};
    entries[1].Attributes = 0x21;
    Bytes a = WriteArchive("RLE", 9, entries);
    // The header's total plays no part in a listing.
    a[8] = a[9] = a[10] = a[11] = 0;
    TMemoryStream s(a);
    TStringList list;
    list.Add("kept");
    TArchiveExpander comp;
    comp.ListArchive(s, list);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[1], "A.TXT");
    EXPECT_EQ(list[2], "dir\\B.BIN");
    const auto* b = dynamic_cast<TCompressedFileInfo*>(list.Objects(2));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->EntryOffset, 21 + 25 + 5 + static_cast<int32_t>(RleEncode(BytesOf("alpha").data(), 5).size()));
    EXPECT_EQ(b->ExpandedSize, 300);
    EXPECT_EQ(b->StoredSize, 6);  // two groups of 7, 0x94, count
    EXPECT_EQ(b->Attributes, 0x21);
    EXPECT_EQ(b->Method, 1);
    EXPECT_EQ(b->Checksum, 300 * 7 + 9);
    EXPECT_TRUE(b->Locked);
    EXPECT_EQ(b->FileDate, 0x28210000);
    EXPECT_EQ(s.Position(), static_cast<int64_t>(a.size()));
}

// 46 bytes is one archive header (21) plus one entry header (25); anything shorter lists nothing
// and leaves the position unchanged. Starting at position 2 leaves 45 of the 47 bytes, so nothing
// is listed.
TEST(ListArchive, FewerThan46BytesListNothing) {
    TArchiveExpander comp;
    TStringList list;
    TMemoryStream junk(Bytes(45, 0x41));
    comp.ListArchive(junk, list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(junk.Position(), 0);
    Bytes a = WriteArchive("NON", 0, {Entry("X", {})});  // 21 + 25 + 1
    TMemoryStream s(a);
    s.SetPosition(2);
    comp.ListArchive(s, list);
    EXPECT_EQ(list.Count(), 0);
}

// A's backward size counts as no data, so B follows it. B is listed, but its size runs past the
// end and the walk stops before C.
TEST(ListArchive, HostileSizesEndTheWalk) {
    // Each entry is 25 bytes plus its name; stored sizes that point backwards
    // count as no data, sizes past the end end the listing.
    Bytes a;
    AppendArchiveHeader(a, "NON", 0, 0);
    TEntryHeader back = EntryFor("A", {}, 0, {});
    back.StoredSize = -26;
    AppendEntry(a, back, "A", {});
    TEntryHeader far = EntryFor("B", {}, 0, {});
    far.StoredSize = 0x7FFFFFFF;
    AppendEntry(a, far, "B", {});
    AppendEntry(a, EntryFor("C", {}, 0, {}), "C", {});
    TMemoryStream s(a);
    TStringList list;
    TArchiveExpander comp;
    comp.ListArchive(s, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], "B");
}

// Only ASCII letters fold, so bytes above 0x7F must match exactly: 0xC4 and 0xE4 stay different.
TEST(Names, ListMatchingIgnoresAsciiCaseOnly) {
    TStringList list;
    list.Add("Readme.TXT");
    list.Add("\xC4" "X");
    EXPECT_TRUE(NameInList(list, "README.txt"));
    EXPECT_TRUE(NameInList(list, "\xC4" "x"));
    EXPECT_FALSE(NameInList(list, "\xE4" "X"));
    EXPECT_FALSE(NameInList(list, "Readme"));
}

// A ".." segment with trailing spaces or dots still counts as climbing, while "..a", "a..", a
// drive-relative "C:.." and the doubled separator do not. Going down and back up to the target
// level is allowed; one more ".." climbs.
TEST(Names, ClimbingAboveTheTarget) {
    const std::pair<const char*, bool> cases[] = {
        {"a.txt", false},       {"a\\..\\b", false},     {"a\\b\\..\\..\\c", false}, {"..\\x", true},
        {"a\\..\\..\\x", true}, {"../x", true},           {"a/../../x", true},         {".\\..\\x", true},
        {".. \\x", true},       {"...\\x", true},         {"..", true},                {"..a\\x", false},
        {"a..\\x", false},      {"C:..\\x", false},       {"", false},                 {"a\\\\..\\x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NameClimbsAboveTarget(c.first), c.second) << c.first;
}

// SetTargetPath adds exactly one backslash, only when it is missing, and leaves an empty path
// empty. A new expander has every switch off, a zero key and no handlers.
TEST(Component, TargetPathGetsOneBackslash) {
    TArchiveExpander comp;
    EXPECT_EQ(comp.TargetPath(), "");
    comp.SetTargetPath("C:\\Program Files\\X");
    EXPECT_EQ(comp.TargetPath(), "C:\\Program Files\\X\\");
    comp.SetTargetPath("C:\\X\\");
    EXPECT_EQ(comp.TargetPath(), "C:\\X\\");
    comp.SetTargetPath("");
    EXPECT_EQ(comp.TargetPath(), "");
    EXPECT_FALSE(comp.MakeDirectories || comp.ExceptionOnFileError || comp.CheckSpaceBeforeExpand);
    EXPECT_EQ(comp.Key, 0);
    EXPECT_FALSE(comp.OnCheckFile || comp.OnShowProgress || comp.OnExpand || comp.OnRecognize || comp.OnCompress);
}

}  // namespace
