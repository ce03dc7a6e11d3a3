/*
 * Checks conversion between UTF-8 and CP932 and UTF-16. The strict form refuses text that CP932
 * cannot hold, the lossy form puts '?' in its place, and the length is counted in CP932 bytes.
 */
#include "win/cp932.h"

#include <gtest/gtest.h>

TEST(Cp932, JapaneseRoundTripsThroughShiftJisBytes) {
  auto bytes = win::Utf8ToCp932("輝度");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::string("\x8B\x50\x93\x78"));
  EXPECT_EQ(win::Cp932ToUtf8(*bytes).value(), "輝度");
  // characters only CP932 (not plain Shift_JIS) holds
  EXPECT_TRUE(win::Utf8ToCp932("①～"));
  // The seven full-width characters take two bytes each and the space takes one, so 7 × 2 + 1 =
  // 15.
  EXPECT_EQ(win::Cp932Length("ＭＳ Ｐゴシック"), 15u);
}

TEST(Cp932, TextOutsideCp932IsRefusedOrReplaced) {
  EXPECT_FALSE(win::Utf8ToCp932("a😀b"));
  EXPECT_EQ(win::Utf8ToCp932Lossy("a😀b"), "a?b");
  // The emoji counts as the one byte of its '?' replacement.
  EXPECT_EQ(win::Cp932Length("a😀b"), 3u);
  EXPECT_FALSE(win::Cp932ToUtf8(std::string("\x81", 1)));  // lead byte without trail
}

TEST(Cp932, Utf16RoundTrip) {
  auto wide = win::Utf8ToUtf16("a😀輝");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->size(), 4u);  // surrogate pair
  EXPECT_EQ(win::Utf16ToUtf8(*wide).value(), "a😀輝");
}
