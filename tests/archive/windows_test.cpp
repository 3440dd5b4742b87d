// What only Windows can show: the archive in the program's resources, file
// times and attributes as the system keeps them, the exclusive output file,
// and the system's error codes.
#include <windows.h>

#include "framework/core/FileSystem.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace {

// Full path of the running test executable, used as the module whose resources hold the archive.
std::string OwnPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// The executable carries an archive resource named data holding HELLO.TXT and data\MIXED.BIN. The
// stream must start at position 0.
TEST(Resource, OpensListsAndExpandsTheProgramsOwnArchive) {
    std::unique_ptr<TStream> s = OpenArchiveResource("data", "");  // names match without regard to case
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Position(), 0);
    TArchiveExpander comp;
    TStringList list;
    comp.ListArchive(*s, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "HELLO.TXT");
    EXPECT_EQ(list[1], "data\\MIXED.BIN");

    TempDir dir;
    // A fresh stream is opened for expansion, and the upper-case name checks the case-insensitive
    // lookup a second time.
    s = OpenArchiveResource("DATA", "");
    comp.SetTargetPath(dir.Dir());
    // Needed so that the data subdirectory of the second entry is created.
    comp.MakeDirectories = true;
    comp.ExpandArchive(*s, &list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(ReadFileBytes(dir.Path("HELLO.TXT")), BytesOf("Hello from a resource\r\n"));
    EXPECT_EQ(ReadFileBytes(dir.Path("data\\MIXED.BIN")).size(), 1524u);
}

// Naming the module explicitly takes the load-by-path branch. The returned stream must stay
// readable after OpenArchiveResource returns.
TEST(Resource, AnotherModulesArchiveOutlivesTheModule) {
    std::unique_ptr<TStream> s = OpenArchiveResource("data", OwnPath());
    TArchiveExpander comp;
    TStringList list;
    comp.ListArchive(*s, list);
    EXPECT_EQ(list.Count(), 2);
}

// A missing resource raises EResNotFound naming the resource. A module that cannot be loaded gives
// a message naming the DLL.
TEST(Resource, MissingResourceOrModule) {
    EXPECT_EQ(MessageOf([] { OpenArchiveResource("nothere", ""); }), "Resource nothere not found");
    EXPECT_THROW(OpenArchiveResource("nothere", ""), EResNotFound);
    EXPECT_EQ(MessageOf([] { OpenArchiveResource("data", "nosuchmodule.dll"); }),
              "Could not load nosuchmodule.dll DLL");
}

TEST(WindowsFiles, DateIsLocalTimeAndAttributesAreTheSystems) {
    TempDir dir;
    TWriterEntry e = Entry("DATED.TXT", BytesOf("dated"));
    // DOS date packs year-1980 in bits 9-15, month in 5-8 and day in 0-4. DOS time packs hours in
    // 11-15, minutes in 5-10 and seconds/2 in 0-4. FileDate holds the date in its high 16 bits.
    const WORD date = (2003 - 1980) << 9 | 7 << 5 | 14, time = 23 << 11 | 59 << 5 | 29;
    e.FileDate = static_cast<int32_t>(static_cast<uint32_t>(date) << 16 | time);
    e.Attributes = 0x23;  // read-only, hidden, archive
    TWriterEntry odd = Entry("ODD.TXT", BytesOf("odd"));
    odd.Attributes = -1;    // widened to 0xFFFFFFFF: refused by the system, ignored
    odd.FileDate = 0x7FFFFFFF;  // no valid date: ignored
    TArchiveExpander comp;
    comp.SetTargetPath(dir.Dir());
    TMemoryStream s(WriteArchive("RLE", 0, {e, odd}));
    comp.ExpandArchive(s, nullptr);

    FILETIME local, want, got;
    // The stamp is taken as local time: DOS time is converted to a local FILETIME and then to UTC,
    // which is what GetFileTime returns.
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &want));
    HANDLE h = CreateFileA(dir.Path("DATED.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    GetFileTime(h, nullptr, nullptr, &got);
    CloseHandle(h);
    EXPECT_EQ(CompareFileTime(&want, &got), 0);
    // The mask 0x27 keeps read-only, hidden, system and archive; system must come out clear.
    EXPECT_EQ(GetFileAttributesA(dir.Path("DATED.TXT").c_str()) & 0x27, 0x23u);
    EXPECT_EQ(ReadFileBytes(dir.Path("ODD.TXT")), BytesOf("odd"));
    // Clears the read-only and hidden bits again; a read-only file cannot be deleted.
    SetFileAttributesA(dir.Path("DATED.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// During expansion, the handler tries to open the output with full sharing. The expander's handle
// must refuse that with ERROR_SHARING_VIOLATION. The 50000 bytes make progress fire while the file
// is open.
TEST(WindowsFiles, OutputFileIsNotSharedWhileWritten) {
    TempDir dir;
    TArchiveExpander comp;
    comp.SetTargetPath(dir.Dir());
    DWORD openError = 0;
    int calls = 0;
    comp.OnShowProgress = [&](int32_t&) {
        ++calls;
        HANDLE h = CreateFileA(dir.Path("BUSY.BIN").c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        else openError = GetLastError();
    };
    TMemoryStream s(WriteArchive("RLE", 0, {Entry("BUSY.BIN", Bytes(50000, 'b'))}));
    comp.ExpandArchive(s, nullptr);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(openError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// Bare drive roots end the chain without error. The file named plain blocks the chain, and the
// raised EInOutError carries the system code.
TEST(WindowsFiles, DirectoryErrorsCarryTheSystemsCode) {
    TempDir dir;
    CreateDirectoryChain("C:\\");  // bare drives end the chain
    CreateDirectoryChain("C:");
    WriteFileBytes(dir.Path("plain"), {});
    try {
        CreateDirectoryChain(dir.Path("plain\\sub\\"));
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, static_cast<int32_t>(ERROR_ALREADY_EXISTS));
    }
}

// FreeSpaceFor reports the drive's bytes available to the caller, capped at 2147483647. Below the
// cap it adds the existing target file's 4096 bytes, and the 1 MiB tolerance absorbs other disk
// activity.
TEST(WindowsFiles, FreeSpaceIsTheDrivesCappedAtTheLargestInt32) {
    TempDir dir;
    TArchiveExpander comp;
    comp.CheckSpaceBeforeExpand = true;
    char full[MAX_PATH];
    GetFullPathNameA(dir.Path("F.BIN").c_str(), MAX_PATH, full, nullptr);
    // The first three characters, such as C:\, form the drive root.
    const std::string root = std::string(full).substr(0, 3);
    ULARGE_INTEGER avail, total, freeBytes;
    ASSERT_TRUE(GetDiskFreeSpaceExA(root.c_str(), &avail, &total, &freeBytes));
    WriteFileBytes(full, Bytes(4096, 1));
    const int32_t space = comp.FreeSpaceFor(full);
    if (avail.QuadPart >= 2147483647u) {
        EXPECT_EQ(space, 2147483647);
    } else {  // the existing file's own size counts as available
        EXPECT_NEAR(static_cast<double>(space), static_cast<double>(avail.QuadPart + 4096), 1 << 20);
    }
}

}  // namespace
