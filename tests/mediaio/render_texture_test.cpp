/*
 * Checks the RGB24 texture renderer on its own and inside a playback graph. The unit tests build
 * media types by hand, feed samples straight to the renderer and read its pixel buffer. They check
 * that only RGB24 in a VIDEOINFOHEADER is accepted, that bottom-up rows come out upright at 4
 * bytes a pixel with opaque alpha, and that a disconnect drops the buffer until the next media
 * type. The movie tests make an MJPEG clip and a raw clip once per suite. They check that a Color
 * Space Converter is inserted only for the first clip and that switching sources updates the
 * renderer's size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DShowRenderMovie.h"
#include "DShowRenderTexture.h"
#include "clip_maker.h"
#include "graph_helpers.h"
#include "wait_until.h"

namespace {

// Fills in only the size, bit count and header size; the format type can be swapped so that a
// non-video format is offered.
CMediaType VideoType(const GUID& subtype, int width, int height, const GUID& format = FORMAT_VideoInfo) {
  CMediaType mt;
  mt.SetType(&MEDIATYPE_Video);
  mt.SetSubtype(&subtype);
  mt.SetFormatType(&format);
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = width;
  vih->bmiHeader.biHeight = height;
  vih->bmiHeader.biBitCount = 24;
  return mt;
}

struct Renderer {
  // The renderer is built with one reference, which the destructor releases.
  Renderer() { r = new CDShowRenderTexture(nullptr, &hr); }
  ~Renderer() { r->Release(); }
  HRESULT hr = E_FAIL;
  CDShowRenderTexture* r;
};

TEST(RenderTexture, TakesOnlyRgb24VideoInfo) {
  Renderer t;
  struct Case {
    CMediaType type;
    HRESULT expected;
  } cases[] = {
      {VideoType(MEDIASUBTYPE_RGB24, 320, 240), 0},
      {VideoType(MEDIASUBTYPE_RGB24, 320, -240), 0},
      {VideoType(MEDIASUBTYPE_IYUV, 320, 240), E_FAIL},
      {VideoType(MEDIASUBTYPE_RGB32, 320, 240), E_FAIL},
      {VideoType(MEDIASUBTYPE_RGB24, 320, 240, FORMAT_WaveFormatEx), E_INVALIDARG},
      {VideoType(MEDIASUBTYPE_RGB24, 0, 240), E_INVALIDARG},
      {VideoType(MEDIASUBTYPE_RGB24, 1 << 20, 240), E_INVALIDARG},
  };
  // The subtype decides E_FAIL; the format type and the width limits give E_INVALIDARG; a negative
  // height (top-down) is accepted.
  for (const Case& c : cases) EXPECT_EQ(t.r->CheckMediaType(&c.type), c.expected);
}

TEST(RenderTexture, CopiesBottomUpRgb24IntoUprightOpaquePixels) {
  Renderer t;
  CMediaType mt = VideoType(MEDIASUBTYPE_RGB24, 321, 3);
  ASSERT_EQ(t.r->SetMediaType(&mt), S_OK);
  // 321 * 3 = 963 source bytes per row, padded to 964.
  EXPECT_EQ(t.r->m_nSourceStride, 964);
  EXPECT_EQ(t.r->m_nWidth, 321);
  EXPECT_EQ(t.r->m_nHeight, 3);
  CMediaSample* sample = new CMediaSample(964 * 3);
  sample->SetActualDataLength(964 * 3);
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  std::memset(data, 0, 964 * 3);
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 321; ++x) {
      // Blue carries the source row number, so the output order of rows can be read from byte 0 of
      // each pixel.
      data[row * 964 + x * 3 + 0] = static_cast<BYTE>(row);  // blue: the source row
      data[row * 964 + x * 3 + 1] = static_cast<BYTE>(x & 0xFF);
      data[row * 964 + x * 3 + 2] = 7;
    }
  ASSERT_EQ(t.r->DoRenderSample(sample), 0);
  const BYTE* p = t.r->GetPixelBuffer();
  EXPECT_EQ(p[0], 2);  // first row of the buffer = last source row
  // Output rows are 321 * 4 bytes, and output row 2 holds source row 0.
  EXPECT_EQ(p[321 * 4 * 2], 0);
  // Green is x, so pixel 5 of the first output row reads 5.
  EXPECT_EQ(p[4 * 5 + 1], 5);
  EXPECT_EQ(p[2], 7);
  // Every one of the 321 * 3 output pixels has alpha 255.
  for (int i = 0; i < 321 * 3; ++i) ASSERT_EQ(p[i * 4 + 3], 255);

  // No sampling, or a short sample: nothing is copied.
  data[2 * 964] = 99;
  t.r->SetNoSampling(true);
  t.r->DoRenderSample(sample);
  EXPECT_EQ(p[0], 2);
  t.r->SetNoSampling(false);
  // 964 bytes is one row, short of the 2892 that 3 rows need, so the sample is skipped.
  sample->SetActualDataLength(964);
  t.r->DoRenderSample(sample);
  EXPECT_EQ(p[0], 2);
  sample->Release();
  EXPECT_EQ(t.r->ShouldDrawSampleNow(nullptr, nullptr, nullptr), S_FALSE);
}

TEST(RenderTexture, DisconnectDropsTheBufferUntilTheNextMediaType) {
  Renderer t;
  CMediaType mt = VideoType(MEDIASUBTYPE_RGB24, 4, 2);
  t.r->SetMediaType(&mt);
  EXPECT_NE(t.r->GetPixelBuffer(), nullptr);
  EXPECT_EQ(t.r->Disconnect(), 0);
  // Disconnect also turns sampling off, so the sample below is accepted with 0 and nothing is
  // copied.
  EXPECT_TRUE(t.r->m_bNoSampling);
  EXPECT_EQ(t.r->GetPixelBuffer(), nullptr);
  CMediaSample* sample = new CMediaSample(16 * 2);
  sample->SetActualDataLength(32);
  EXPECT_EQ(t.r->DoRenderSample(sample), 0);
  sample->Release();
  // Setting the media type again allocates a new buffer.
  t.r->SetMediaType(&mt);
  EXPECT_NE(t.r->GetPixelBuffer(), nullptr);
}

struct MovieClips : ::testing::Test {
  static void SetUpTestSuite() {
    dir = testclip::TempDir("rendermovie");
    // The MJPEG clip needs the converter to reach the RGB24-only renderer; the raw clip does not,
    // as the test below checks.
    ASSERT_TRUE(testclip::MakeClip(Path("yuv.avi"), {64, 48, 20, 30, "mjpeg"}));
    ASSERT_TRUE(testclip::MakeClip(Path("rgb.avi"), {32, 24, 20, 30, "rawvideo"}));
  }
  static std::string Path(const char* name) { return (dir / name).string(); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;
};

TEST_F(MovieClips, YuvMovieReachesTheRendererThroughTheConverter) {
  CDShowRenderMovie movie;
  ASSERT_TRUE(SUCCEEDED(movie.CreateInterfaces()));
  EXPECT_EQ(movie.SetFramePosition(0), E_FAIL);  // not running
  ASSERT_EQ(movie.SetMediaSource(Path("yuv.avi").c_str()), 0);
  EXPECT_EQ(testgraph::CountNamed(movie.GetFilterGraph(), u"Color Space Converter"), 1);
  CDShowRenderTexture* renderer = movie.GetRenderTexture();
  EXPECT_EQ(renderer->m_nWidth, 64);
  ASSERT_EQ(movie.ChangeMediaControlState(Running), 0);
  // The lock is held while the first pixel is read; a red pixel with alpha 255 shows that decoded
  // frames have reached the buffer.
  EXPECT_TRUE(testsupport::WaitUntil([renderer] {
    renderer->LockPixelBuffer();
    const BYTE* p = renderer->GetPixelBuffer();
    const bool red = p && p[2] > 180 && p[3] == 255;  // top row red
    renderer->UnlockPixelBuffer();
    return red;
  }));
  // Seeking succeeds once the graph is running.
  EXPECT_EQ(movie.SetFramePosition(5), 0);
  movie.CheckMovieStatus();
  // Switching files drops the converter; the first file's source stays cached.
  ASSERT_EQ(movie.SetMediaSource(Path("rgb.avi").c_str()), 0);
  EXPECT_EQ(testgraph::CountNamed(movie.GetFilterGraph(), u"Color Space Converter"), 0);
  EXPECT_EQ(renderer->m_nWidth, 32);
  ASSERT_EQ(movie.SetMediaSource(Path("yuv.avi").c_str()), 0);
  // After the same file is set twice, the graph holds two filters named SOURCE.
  ASSERT_EQ(movie.SetMediaSource(Path("yuv.avi").c_str()), 0);
  EXPECT_EQ(testgraph::CountNamed(movie.GetFilterGraph(), u"SOURCE"), 2);
  EXPECT_EQ(renderer->m_nWidth, 64);
}

}  // namespace
