/*
 * Checks that the header reader turns the frame-rate field of an uncompressed movie header into a
 * frame time, 1 divided by the whole frames a second. To reach that field it must skip a rectangle
 * whose field size varies. Each test builds the header with the shared helpers, writes it to a
 * temporary file and passes the path. When the reader returns false, the caller's frameTime must
 * come back unchanged. The fixture's TearDown removes the temporary files after each test.
 */
#include <gtest/gtest.h>

#include "QelSWFHeaderReader.h"
#include "swf_files.h"

using namespace swfcore;

namespace {

class SWFHeaderReader : public ::testing::Test {
 protected:
  void TearDown() override { RemoveTemp(); }
};

TEST_F(SWFHeaderReader, FrameTimeIsOneOverTheWholeFramesASecond) {
  struct Case {
    const char* name;
    uint16_t rate;
    bool ok;
    float frameTime;
  };
  const Case cases[] = {
      {"twelve", 0x0C00, true, 1.0f / 12},
      {"twelve_and_a_half", 0x0C80, true, 1.0f / 12},
      {"thirty", 0x1E00, true, 1.0f / 30},
      {"half", 0x0080, false, 1.0f / 24},  // below one frame a second: the caller's value stays
      {"zero", 0x0000, false, 1.0f / 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes movie = Header("FWS", 15, 0, 11000, 0, 8000, c.rate);
    Finish(movie);
    CQelSWFHeaderReader reader;
    float frameTime = 1.0f / 24;
    // The reader writes frameTime only on success, so starting it at 1/24 lets the false cases
    // show that the caller's value survives; 0x0C80 still gives 1/12 because only the whole part
    // of the rate counts.
    EXPECT_EQ(reader.ReadFrameTime(Write(std::string(c.name) + ".swf", movie).c_str(), frameTime), c.ok);
    EXPECT_FLOAT_EQ(frameTime, c.frameTime);
  }
}

TEST_F(SWFHeaderReader, RateIsFoundAfterRectanglesOfEveryFieldSize) {
  for (int n : {0, 1, 5, 17, 31}) {
    SCOPED_TRACE(n);
    // For n above 1 the bounds are -2^(n-2) and 2^(n-2), which need exactly n signed bits; for n =
    // 5 that is -8 and 8, four bits plus the sign; n of 0 or 1 uses zeros.
    int32_t v = n > 1 ? -(1 << (n - 2)) : 0;
    Bytes movie = Header("FWS", n, v, n > 1 ? (1 << (n - 2)) : 0, v, 0, 0x1800);
    CQelSWFHeaderReader reader;
    float frameTime = 0;
    // 0x1800 has 24 in the high byte, so success must give 1/24 whatever field size came before
    // it.
    EXPECT_TRUE(reader.ReadFrameTime(Write("rect.swf", movie).c_str(), frameTime));
    EXPECT_FLOAT_EQ(frameTime, 1.0f / 24);
  }
}

TEST_F(SWFHeaderReader, SignatureIsNotExamined) {
  // A signature that is neither of the usual ones still yields the rate.
  Bytes movie = Header("XYZ", 15, 0, 11000, 0, 8000, 0x0C00);
  CQelSWFHeaderReader reader;
  float frameTime = 0;
  EXPECT_TRUE(reader.ReadFrameTime(Write("any_signature.swf", movie).c_str(), frameTime));
  EXPECT_FLOAT_EQ(frameTime, 1.0f / 12);
}

TEST_F(SWFHeaderReader, ShortAndMissingFilesFail) {
  Bytes full = Header("FWS", 15, 0, 11000, 0, 8000, 0x0C00);
  struct Case {
    const char* name;
    size_t keep;
  };
  // fewer than 8 bytes; the header without its rectangle; the rectangle without the rate
  const Case cases[] = {{"five_bytes", 5}, {"eight_bytes", 8}, {"rect_cut", 12}, {"rate_cut", full.size() - 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // keep counts bytes from the start of the unfinished header; rate_cut drops its last three
    // bytes, which the case comment places inside the rate.
    Bytes movie(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.keep));
    CQelSWFHeaderReader reader;
    float frameTime = 0.5f;
    EXPECT_FALSE(reader.ReadFrameTime(Write(std::string(c.name) + ".swf", movie).c_str(), frameTime));
    EXPECT_FLOAT_EQ(frameTime, 0.5f);
  }
  CQelSWFHeaderReader reader;
  float frameTime = 0.5f;
  // A path whose folder does not exist fails the same way as a short file, leaving frameTime
  // untouched.
  EXPECT_FALSE(reader.ReadFrameTime("/nonexistent/velmora.swf", frameTime));
  EXPECT_FLOAT_EQ(frameTime, 0.5f);
}

}  // namespace
