/*
 * Tests TRegistry against the real registry: string values including the default and empty ones,
 * absolute and relative key paths, a failed open that keeps the current key, subtree deletion, and
 * the text of the errors it throws. Every test works under one absolute test key, and TearDown
 * deletes that key and its parent afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/win/Registry.h"

namespace {

// The leading backslash makes the path absolute from the root key. CurrentPath reports it without
// that backslash.
const char* const kTestKey = "\\Software\\ZoakTests\\Registry";

// Returns the message of an ERegistryException thrown by f, or "(no error)" if f returns normally.
// Any other exception passes through.
std::string ErrorOf(void (*f)(TRegistry&), TRegistry& reg) {
    try {
        f(reg);
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return "(no error)";
}

class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override {
        TRegistry reg;
        reg.DeleteKey(kTestKey);
        // RegDeleteKeyA fails on a key that still has subkeys, so the parent goes only when
        // nothing else is left below it.
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ZoakTests");  // only when nothing else is below it
    }
};

}  // namespace

TEST_F(RegistryTest, WritesAndReadsStringsIncludingTheDefaultValue) {
    {
        // The inner scope ends this TRegistry before the key is reopened read-only below.
        TRegistry reg;
        ASSERT_FALSE(reg.OpenKey(kTestKey, false));  // missing and not created
        ASSERT_TRUE(reg.OpenKey(kTestKey, true));
        reg.WriteString("DisplayName", "TanduFTP");
        reg.WriteString("", "C:\\Program Files\\TanduFTP\\tanduftp.exe");
        reg.WriteString("Empty", "");
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    EXPECT_EQ(reg.ReadString("DisplayName"), "TanduFTP");
    EXPECT_EQ(reg.ReadString(""), "C:\\Program Files\\TanduFTP\\tanduftp.exe");
    EXPECT_TRUE(reg.ValueExists("Empty"));
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_FALSE(reg.ValueExists("Missing"));
    // A missing value reads as "", the same as an empty one. Only ValueExists tells the two apart.
    EXPECT_EQ(reg.ReadString("Missing"), "");
}

TEST_F(RegistryTest, RelativeAndAbsolutePathsAndAFailedOpenKeepsTheOpenKey) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTestKey, true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\ZoakTests\\Registry");
    // A path without a leading backslash opens below the key that is already open.
    ASSERT_TRUE(reg.OpenKey("Sub\\Deeper", true));  // below the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\ZoakTests\\Registry\\Sub\\Deeper");
    reg.WriteString("Where", "deep");

    // A failed absolute open leaves the previous key open and usable.
    EXPECT_FALSE(reg.OpenKey("\\Software\\ZoakTests\\NoSuchKey", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\ZoakTests\\Registry\\Sub\\Deeper");
    EXPECT_EQ(reg.ReadString("Where"), "deep");

    ASSERT_TRUE(reg.OpenKey(std::string(kTestKey) + "\\Sub\\Deeper", false));
    EXPECT_EQ(reg.ReadString("Where"), "deep");

    // Deleting takes the whole subtree.
    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey(std::string(kTestKey) + "\\Sub"));
    EXPECT_FALSE(reg.KeyExists(std::string(kTestKey) + "\\Sub"));
    EXPECT_TRUE(reg.KeyExists(kTestKey));
}

TEST_F(RegistryTest, ErrorMessagesNameTheValue) {
    TRegistry reg;
    // No key open, as after an open of a key that could not be created.
    EXPECT_EQ(ErrorOf([](TRegistry& r) { r.WriteString("DisplayName", "x"); }, reg),
              "Failed to set data for 'DisplayName'");

    ASSERT_TRUE(reg.OpenKey(kTestKey, true));
    DWORD number = 7;
    ASSERT_EQ(RegSetValueExA(reg.CurrentKey(), "Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number),
                             sizeof number),
              ERROR_SUCCESS);
    // A value of DWORD type read as a string throws an error that names the value.
    EXPECT_EQ(ErrorOf([](TRegistry& r) { r.ReadString("Number"); }, reg), "Invalid data type for 'Number'");

    // A key opened for reading cannot be written.
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    // An empty value name shows up as '' in the message.
    EXPECT_EQ(ErrorOf([](TRegistry& r) { r.WriteString("", "x"); }, reg), "Failed to set data for ''");
}

TEST_F(RegistryTest, OtherRootKeys) {
    TRegistry reg;
    // The root key applies to the opens that follow. This test deletes its own key, because
    // TearDown deletes the parent only under HKEY_CURRENT_USER.
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kTestKey, true));
    reg.WriteString("Path", "C:\\Program Files\\TanduFTP");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    EXPECT_EQ(reg.ReadString("Path"), "C:\\Program Files\\TanduFTP");
    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey(kTestKey));
    EXPECT_FALSE(reg.KeyExists(kTestKey));
}
