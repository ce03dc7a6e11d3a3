// The SWF pieces the media and credits generators write with, checked against hand-worked
// encodings.
#include "SwfFile.h"

#include <gtest/gtest.h>

namespace {

using swf::Bytes;

TEST(SwfFile, RectOfAStageTakesTheBitsOfItsLargestSide) {
  // 550 x 400 pixels: 15-bit fields
  swf::BitWriter w;
  swf::Rect(w, 0, 11000, 0, 8000);
  EXPECT_EQ(w.bytes, (Bytes{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00}));
}

TEST(SwfFile, TagHeaderIsShortBelow63BytesAndLongFrom63) {
  EXPECT_EQ(swf::Tag(1, {}), (Bytes{0x40, 0x00}));
  const Bytes shortTag = swf::Tag(9, Bytes(62, 0xAB));
  ASSERT_EQ(shortTag.size(), 64u);
  EXPECT_EQ(shortTag[0], 0x7E);  // code 9 << 6 | 62
  EXPECT_EQ(shortTag[1], 0x02);
  const Bytes longTag = swf::Tag(9, Bytes(63, 0xAB));
  ASSERT_EQ(longTag.size(), 6u + 63u);
  EXPECT_EQ(Bytes(longTag.begin(), longTag.begin() + 6), (Bytes{0x7F, 0x02, 63, 0, 0, 0}));
  EXPECT_EQ(longTag.back(), 0xAB);
}

TEST(SwfFile, PlaceWritesNegativeTranslationsInTwosComplementAndNoneInNoBits) {
  swf::Matrix up;
  up.translateY = -20;  // -20 in 6 bits: 101100
  EXPECT_EQ(swf::Place(2, -1, up), (Bytes{0x86, 0x06, 0x05, 0x02, 0x00, 0x0C, 0x05, 0x80}));
  // a new character at the origin: an empty matrix byte
  EXPECT_EQ(swf::Place(1, 3, swf::Matrix{}), (Bytes{0x86, 0x06, 0x06, 0x01, 0x00, 0x03, 0x00, 0x00}));
}

TEST(SwfFile, MovieFramesTheTagsWithItsLengthAndTheEndTag) {
  const Bytes file = swf::Movie(0, 0, 24.0, 1, swf::Tag(1, {}));
  // signature, version, length, empty stage rect (1-bit fields), rate 24.0, one frame, the tag,
  // the end tag
  EXPECT_EQ(file, (Bytes{'F', 'W', 'S', 6, 18, 0, 0, 0, 0x08, 0x00, 0x00, 0x18, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00}));
}

}  // namespace
