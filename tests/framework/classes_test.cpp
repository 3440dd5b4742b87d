/*
 * Tests streams that read short at the end, seek beyond it and copy whole or fail, plus a string
 * list with case-insensitive lookup and CRLF text.
 */
#include <gtest/gtest.h>

#include "framework/Classes.h"

TEST(Streams, ReadPastEndAndSeekBeyond) {
    TMemoryStream s({1, 2, 3});
    uint8_t buf[8];
    EXPECT_EQ(s.Read(buf, 8), 3);
    EXPECT_EQ(s.Read(buf, 8), 0);
    // Seeking past the end is allowed and Read returns 0 there. From position 1 only 2 of 3 bytes
    // remain, so ReadBuffer throws.
    s.Seek(10, TSeekOrigin::Beginning);
    EXPECT_EQ(s.Position(), 10);
    EXPECT_EQ(s.Read(buf, 1), 0);
    s.SetPosition(1);
    EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
}

TEST(Streams, CopyFromIsWholeOrError) {
    TMemoryStream src({1, 2, 3, 4}), dst;
    dst.CopyFrom(src, 4);
    EXPECT_EQ(dst.Data(), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Two bytes remain from position 2, so asking for 5 throws instead of copying part.
    src.SetPosition(2);
    try {
        dst.CopyFrom(src, 5);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
}

TEST(StringList, CaseInsensitiveIndexAndText) {
    TStringList list;
    list.Add("README.TXT");
    list.Add("sites.ini");
    EXPECT_EQ(list.IndexOf("readme.txt"), 0);
    EXPECT_EQ(list.IndexOf("SITES.INI"), 1);
    EXPECT_EQ(list.IndexOf("x"), -1);
    EXPECT_EQ(list.Text(), "README.TXT\r\nsites.ini\r\n");
    list.SetText("a\r\nb\nc");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2], "c");
}
