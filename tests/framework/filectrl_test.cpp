/*
 * Tests the file helpers: splitting a path at its last backslash or colon, creating nested
 * directories, a text file that writes through on every line, and date-time text that drops a zero
 * time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/win/FileCtrl.h"
#include "tests/WinTestUtil.h"

namespace {

// A fresh directory below the system's temporary folder, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    // ASSERT fails the test if the directory is already present.
    void SetUp() override {
        root_ = testutil::TempRoot("zoak-filectrl");
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
    }
    void TearDown() override { testutil::RemoveTree(root_); }

    // Returns an empty string when the file cannot be opened; otherwise it reads in 256-byte
    // chunks to the end.
    std::string ReadAll(const std::string& path) {
        std::string data;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[256];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
            std::fclose(f);
        }
        return data;
    }

    std::string root_;
};

using ForceDirectoriesTest = TempDir;
using TextFileTest = TempDir;

}  // namespace

TEST(FileNames, PathAndNameSplitAtTheLastBackslashOrColon) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"C:\\Program Files\\TanduFTP\\tanduftp.exe", "C:\\Program Files\\TanduFTP\\", "tanduftp.exe"},
        {"C:\\WINDOWS\\", "C:\\WINDOWS\\", ""},
        {"C:tanduftp.exe", "C:", "tanduftp.exe"},
        {"tanduftp.exe", "", "tanduftp.exe"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    }
}

TEST_F(ForceDirectoriesTest, CreatesEveryMissingLevel) {
    // Single and doubled trailing backslashes still create every level.
    for (const char* sub : {"\\a\\b\\c", "\\d\\e\\", "\\f\\g\\\\"}) {
        ForceDirectories(root_ + sub);
        EXPECT_TRUE(DirectoryExists(root_ + sub)) << sub;
    }
    ForceDirectories(root_ + "\\a\\b\\c");  // existing: nothing to do
    ForceDirectories("C:\\");
    EXPECT_TRUE(DirectoryExists("C:\\"));
    // root_ is a directory, so FileExists, which counts files only, is false.
    EXPECT_FALSE(FileExists(root_));
}

TEST_F(ForceDirectoriesTest, PassesOverALevelThatCannotBeCreated) {
    std::string file = root_ + "\\file";
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));

    // The "file" level cannot become a directory. ForceDirectories passes over it without
    // throwing, and nothing is created below it.
    EXPECT_NO_THROW(ForceDirectories(file + "\\below"));
    EXPECT_FALSE(DirectoryExists(file + "\\below"));
}

TEST(ForceDirectories, AnEmptyPathIsAnError) {
    try {
        ForceDirectories("");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to create directory");
    }
}

TEST_F(TextFileTest, RewriteTruncatesAndEveryLineEndsInCrLf) {
    std::string path = root_ + "\\install.log";
    {
        TTextFile log;
        // Rewrite truncates: the longer line from the first run is gone in the check below.
        log.Rewrite(path);
        log.WriteLine("an older run that was much longer than the new one");
    }
    TTextFile log;
    log.Rewrite(path);
    log.WriteLine("*** Install started: x");
    // Each WriteLine reaches the disk at once, and a blank line still writes CRLF.
    EXPECT_EQ(ReadAll(path), "*** Install started: x\r\n");  // on disk before Close
    log.WriteLine("");
    log.WriteLine("Copy: C:\\a b\\c.exe");
    log.Close();
    EXPECT_EQ(ReadAll(path), "*** Install started: x\r\n\r\nCopy: C:\\a b\\c.exe\r\n");
    // Once closed, any write throws EInOutError.
    EXPECT_THROW(log.WriteLine("closed"), EInOutError);
}

TEST_F(TextFileTest, AFileInAMissingDirectoryCannotBeCreated) {
    std::string path = root_ + "\\missing\\install.log";
    TTextFile log;
    try {
        log.Rewrite(path);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + path);
        // ErrorCode carries the system error for the missing directory; afterwards the file is not
        // left open.
        EXPECT_EQ(e.ErrorCode, ERROR_PATH_NOT_FOUND);
    }
    EXPECT_FALSE(log.IsOpen());
}

TEST(DateTimeText, ShortDateThenLongTimeAndNoTimeAtMidnight) {
    SYSTEMTIME midnight{};
    midnight.wYear = 2024;
    midnight.wMonth = 3;
    midnight.wDay = 5;
    midnight.wDayOfWeek = 2;
    // The date text depends on the locale, so only the two-digit year and the absence of a time
    // part are checked.
    std::string date = DateTimeToStr(midnight);
    EXPECT_NE(date.find("24"), std::string::npos) << date;
    EXPECT_EQ(date.find(' '), std::string::npos) << date;

    SYSTEMTIME later = midnight;
    later.wHour = 13;
    later.wMinute = 47;
    later.wSecond = 58;
    std::string text = DateTimeToStr(later);
    ASSERT_EQ(text.compare(0, date.size() + 1, date + " "), 0) << text;
    std::string time = text.substr(date.size() + 1);
    EXPECT_NE(time.find("47"), std::string::npos) << time;
    EXPECT_NE(time.find("58"), std::string::npos) << time;  // the long format has seconds

    SYSTEMTIME oneMillisecond = midnight;
    oneMillisecond.wMilliseconds = 1;
    // Any nonzero part of the time, even one millisecond, adds the time text after the date.
    EXPECT_GT(DateTimeToStr(oneMillisecond).size(), date.size());

    EXPECT_FALSE(NowText().empty());
}
