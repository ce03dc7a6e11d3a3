/*
 * Checks the rewriter that copies an uncompressed movie to a new file. It re-encodes the header
 * rectangle with the smallest field size, writes tag headers in their short form where the length
 * fits, and sets the file-length field to the size of the output. The fixture's Rewrite helper
 * runs Open, Rewrite and Close in that order and reads the output back only when Rewrite
 * succeeded. Subclasses overriding OnTag show that a tag the hook handles is left out, while a
 * declined tag is copied whole. Compressed input, a tag claiming more than the file holds, a
 * missing end tag and unopenable paths must all fail.
 */
#include <gtest/gtest.h>

#include <optional>

#include "QelSWFRewriter.h"
#include "swf_files.h"

using namespace swfcore;

namespace {

class SWFRewriter : public ::testing::Test {
 protected:
  void TearDown() override { RemoveTemp(); }

  // Rewrites bytes with rewriter type T; the output, or nothing when Rewrite failed.
  template <typename T = CQelSWFRewriter>
  std::optional<Bytes> Rewrite(const Bytes& in) {
    std::string inPath = Write("in.swf", in), outPath = TempPath("out.swf");
    // Open is expected to succeed before Rewrite runs, and Close is called whatever Rewrite
    // returned, before the output is read back.
    T r(inPath.c_str(), outPath.c_str());
    EXPECT_TRUE(r.Open());
    bool ok = r.Rewrite();
    r.Close();
    if (!ok) return std::nullopt;
    return ReadAll(outPath);
  }
};

// Reads bytes 4 to 7 as a little-endian 32-bit file length; the top byte is widened to uint32_t
// first so shifting it by 24 cannot overflow an int.
uint32_t LengthField(const Bytes& b) { return b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<uint32_t>(b[7]) << 24); }

TEST_F(SWFRewriter, RectangleIsWrittenWithTheSmallestFieldSize) {
  Bytes in = Header("FWS", 20, 0, 11000, 0, 8000, 0x0C00, 3);
  Finish(in);
  auto out = Rewrite(in);
  ASSERT_TRUE(out);
  Bytes expect = Header("FWS", 15, 0, 11000, 0, 8000, 0x0C00, 3);
  Finish(expect);
  EXPECT_EQ(*out, expect);
  // The top five bits of byte 8 hold the rectangle's field size, here 15 instead of the 20 the
  // input used.
  EXPECT_EQ((*out)[8] >> 3, 15);
  EXPECT_EQ(LengthField(*out), out->size());
}

TEST_F(SWFRewriter, NegativeCoordinatesKeepTheirSign) {
  Bytes in = Header("FWS", 20, -200, 300, -1, 0, 0x0C00);
  Finish(in);
  auto out = Rewrite(in);
  ASSERT_TRUE(out);
  Bytes expect = Header("FWS", 10, -200, 300, -1, 0, 0x0C00);  // 300 takes 9 bits, and the sign one
  Finish(expect);
  EXPECT_EQ(*out, expect);
}

TEST_F(SWFRewriter, CoordinatesOfThirtyBitsFitTheFieldCount) {
  // -2^30 read from 31 bits would ask for a 32-bit field, which a 5-bit count cannot state.
  Bytes in = Header("FWS", 31, -(1 << 30), (1 << 30) - 1, 0, 8000, 0x0C00);
  Finish(in);
  auto out = Rewrite(in);
  ASSERT_TRUE(out);
  Bytes expect = Header("FWS", 31, -(1 << 30), (1 << 30) - 1, 0, 8000, 0x0C00);
  Finish(expect);
  EXPECT_EQ(*out, expect);
}

TEST_F(SWFRewriter, TagHeadersTakeTheShortFormUpTo62Bytes) {
  Bytes in = Header("FWS", 15, 0, 11000, 0, 8000, 0x0C00);
  size_t tags = in.size();
  // A short tag header holds lengths up to 62 in its six low bits; a length of 63 must use the
  // long form, whose low bits are all set and are followed by a 32-bit length.
  ShortTag(in, 9, 62);
  LongTag(in, 2, 63);
  LongTag(in, 26, 10);    // long form with a short length
  LongTag(in, 6, 9000);   // copied in pieces
  Finish(in);
  auto out = Rewrite(in);
  ASSERT_TRUE(out);
  Bytes expect(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(tags));
  ShortTag(expect, 9, 62);
  LongTag(expect, 2, 63);
  // The ten-byte tag written with a long header must come out with a short one.
  ShortTag(expect, 26, 10, 0xCD);
  LongTag(expect, 6, 9000);
  Finish(expect);
  EXPECT_EQ(*out, expect);
  // Only one header shrinks, and a long header is a 16-bit word plus a 32-bit length, four bytes
  // more than a short one.
  EXPECT_EQ(out->size(), in.size() - 4);
  EXPECT_EQ(LengthField(*out), out->size());
}

TEST_F(SWFRewriter, RefusesCompressedAndBrokenMovies) {
  Bytes compressed = Header("CWS", 15, 0, 11000, 0, 8000, 0x0C00);
  Finish(compressed);
  EXPECT_FALSE(Rewrite(compressed));

  Bytes lying = Header("FWS", 15, 0, 11000, 0, 8000, 0x0C00);
  // Tag code 2 with all six length bits set, so the next 32 bits are read as the tag length.
  U16(lying, static_cast<uint16_t>((2 << 6) | 0x3F));
  U32(lying, 0x7FFFFFF0u);  // far more than the file holds
  lying.insert(lying.end(), 100, 0);
  EXPECT_FALSE(Rewrite(lying));

  Bytes noEnd = Header("FWS", 15, 0, 11000, 0, 8000, 0x0C00);
  ShortTag(noEnd, 1, 0);  // the file stops before any end tag
  EXPECT_FALSE(Rewrite(noEnd));

  // Four bytes end before the file length and the rectangle, so Rewrite must fail.
  EXPECT_FALSE(Rewrite(Bytes{'F', 'W', 'S', 6}));
}

// Drops every SetBackgroundColor tag, reading only part of it.
class DropBackground : public CQelSWFRewriter {
 public:
  using CQelSWFRewriter::CQelSWFRewriter;
  // Handles only code 9 and reads one of its three bytes, so the rewriter must skip the rest of
  // the tag itself for the next tag header to be found.
  bool OnTag() override {
    if (m_iTagCode != 9) return false;
    ReadU8();
    ++dropped;
    return true;
  }
  int dropped = 0;
};

TEST_F(SWFRewriter, HandledTagsAreNotCopied) {
  Bytes in = Header("FWS", 15, 0, 11000, 0, 8000, 0x0C00);
  size_t tags = in.size();
  ShortTag(in, 9, 3);
  ShortTag(in, 1, 0);
  ShortTag(in, 9, 3);
  Finish(in);
  auto out = Rewrite<DropBackground>(in);
  ASSERT_TRUE(out);
  Bytes expect(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(tags));
  ShortTag(expect, 1, 0);
  Finish(expect);
  EXPECT_EQ(*out, expect);
}

// Looks into every tag and declines them all.
class PeekEveryTag : public CQelSWFRewriter {
 public:
  using CQelSWFRewriter::CQelSWFRewriter;
  bool OnTag() override {
    // Each read is guarded by the tag length so the hook never reads past a short tag; a
    // zero-length tag is not read at all.
    if (m_iTagLength >= 2) ReadU16();
    if (m_iTagLength >= 3) ReadBits(3);
    return false;
  }
};

TEST_F(SWFRewriter, DeclinedTagsAreCopiedWholeAfterTheHandlerReadIntoThem) {
  Bytes in = Header("FWS", 15, 0, 11000, 0, 8000, 0x0C00);
  ShortTag(in, 9, 3);
  LongTag(in, 6, 5000);
  ShortTag(in, 1, 0);
  Finish(in);
  auto out = Rewrite<PeekEveryTag>(in);
  auto plain = Rewrite(in);
  ASSERT_TRUE(out);
  ASSERT_TRUE(plain);
  // The output must equal a plain rewrite, so a declined tag has to be copied including the bytes
  // the hook already consumed.
  EXPECT_EQ(*out, *plain);
}

TEST_F(SWFRewriter, OpenFailsWhenEitherFileCannotBeOpened) {
  Bytes in = Header("FWS", 15, 0, 11000, 0, 8000, 0x0C00);
  Finish(in);
  std::string inPath = Write("in.swf", in);
  CQelSWFRewriter noInput("/nonexistent/in.swf", TempPath("out.swf").c_str());
  EXPECT_FALSE(noInput.Open());
  // Rewrite after a failed Open must return false.
  EXPECT_FALSE(noInput.Rewrite());
  CQelSWFRewriter noOutput(inPath.c_str(), "/nonexistent/folder/out.swf");
  EXPECT_FALSE(noOutput.Open());
}

}  // namespace
