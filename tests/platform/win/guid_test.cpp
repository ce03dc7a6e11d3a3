/*
 * Checks GUID text handling. The 36-character hyphenated form, with or without braces, parses in
 * either letter case and is always written upper-case. Other lengths, separators, brackets or
 * non-hex digits are refused. New GUIDs are random version-4 values and round-trip through text.
 */
#include "win/guid.h"

#include <gtest/gtest.h>

TEST(Guid, StoredSignatureRoundTripsInBothForms) {
  const auto g = win::GuidFromString("96358E90-33FA-4074-B14D-755CF9DC3F02");
  ASSERT_TRUE(g);
  // The first group gives Data1 and the next two give Data2 and Data3. The last two groups give
  // the eight Data4 bytes in order, so B1 comes first and 02 last.
  EXPECT_EQ(g->Data1, 0x96358E90u);
  EXPECT_EQ(g->Data2, 0x33FA);
  EXPECT_EQ(g->Data3, 0x4074);
  EXPECT_EQ(g->Data4[0], 0xB1);
  EXPECT_EQ(g->Data4[7], 0x02);
  EXPECT_EQ(win::GuidToString(*g), "96358E90-33FA-4074-B14D-755CF9DC3F02");
  EXPECT_EQ(win::GuidToString(*g, true), "{96358E90-33FA-4074-B14D-755CF9DC3F02}");
  EXPECT_EQ(win::GuidFromString("{96358E90-33FA-4074-B14D-755CF9DC3F02}"), g);
  // the stored texts mix cases; they parse alike and are written upper-case
  const auto mixed = win::GuidFromString("73E329EB-4AA3-48fb-91E8-394ADA0066B4");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(win::GuidToString(*mixed), "73E329EB-4AA3-48FB-91E8-394ADA0066B4");
}

TEST(Guid, MalformedTextsAreRefused) {
  for (const char* bad : {
           "",
           "96358E90-33FA-4074-B14D-755CF9DC3F0",     // 35 characters
           "96358E90-33FA-4074-B14D-755CF9DC3F021",   // 37
           "96358E90+33FA-4074-B14D-755CF9DC3F02",    // wrong separator
           "96358E9033FA-4074-B14D-755CF9DC3F02-",    // separator moved
           "96358G90-33FA-4074-B14D-755CF9DC3F02",    // not hex
           "{96358E90-33FA-4074-B14D-755CF9DC3F02",   // 37 with one brace
           "(96358E90-33FA-4074-B14D-755CF9DC3F02)",  // other brackets
           " 96358E90-33FA-4074-B14D-755CF9DC3F02",   // blank before
       }) {
    EXPECT_FALSE(win::GuidFromString(bad)) << bad;
  }
}

TEST(Guid, NewGuidsAreVersionFourAndDistinct) {
  const GUID a = win::NewGuid();
  GUID b{};
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_FALSE(a == b);
  for (const GUID& g : {a, b}) {
    // The top four bits of Data3 hold the version, 4.
    EXPECT_EQ(g.Data3 >> 12, 4);
    // The top two bits of Data4[0] hold the variant, binary 10.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    EXPECT_EQ(win::GuidFromString(win::GuidToString(g)), g);
  }
  // A null output pointer is refused with E_INVALIDARG.
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}
