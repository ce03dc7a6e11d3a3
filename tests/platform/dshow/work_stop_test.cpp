// A movie's open whose work is stopped (the thread's work stop, asked for while FFmpeg reads the
// streams or between the packets of the frame index) gives E_ABORT and leaves the graph empty;
// an index cut short is never kept for the file, so its next open counts every frame.
#include <gtest/gtest.h>

#include <string>

#include "clip_maker.h"
#include "graph_helpers.h"
#include "work_stop_at.h"
#include "dshow/dshow.h"
#include "win/cp932.h"

namespace {

constexpr int kFrames = 60;

struct MovieWorkStop : ::testing::Test {
  static void SetUpTestSuite() { dir = testclip::TempDir("workstop"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;
};

// The frame count the graph reports for the file, or -1 when it does not render.
LONGLONG RenderedFrames(IGraphBuilder* graph, const std::u16string& path, HRESULT* hr) {
  *hr = graph->RenderFile(path.c_str(), nullptr);
  if (FAILED(*hr)) return -1;
  IMediaSeeking* seeking = nullptr;
  graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
  LONGLONG frames = -1;
  if (seeking && SUCCEEDED(seeking->SetTimeFormat(&TIME_FORMAT_FRAME))) seeking->GetDuration(&frames);
  if (seeking) seeking->Release();
  return frames;
}

IGraphBuilder* NewGraph() {
  IGraphBuilder* graph = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  return graph;
}

TEST_F(MovieWorkStop, AStoppedOpenGivesAbortAndKeepsNoIndexCutShort) {
  const struct {
    const char* ext;
    const char* codec;
    workstop::StopAt at;
  } cases[] = {
      {".mpg", "mpeg2video", {"movie streams", 1}},  // program streams are indexed packet by packet
      {".mpg", "mpeg2video", {"movie index", 1}},
      {".mpg", "mpeg2video", {"movie index", kFrames / 2}},
      {".ts", "mpeg2video", {"movie index", kFrames / 2}},
      {".avi", "rawvideo", {"movie streams", 1}},  // the AVI's own index counts its frames
  };
  int n = 0;
  for (const auto& c : cases) {
    // A file of its own each time: an index kept from an earlier case would skip the scan.
    const std::string path = (dir / ("clip" + std::to_string(n++) + c.ext)).string();
    SCOPED_TRACE(path + ": " + c.at.piece + " #" + std::to_string(c.at.nth));
    ASSERT_TRUE(testclip::MakeClip(path, {64, 48, kFrames, 30, c.codec, 12}));
    const std::u16string wide = win::Utf8ToUtf16(path).value_or(u"");

    IGraphBuilder* stopped = NewGraph();
    ASSERT_NE(stopped, nullptr);
    HRESULT hr = S_OK;
    EXPECT_EQ(workstop::RunStoppedAt(c.at, [&] { RenderedFrames(stopped, wide, &hr); }), c.at.nth);
    EXPECT_EQ(hr, E_ABORT);
    EXPECT_TRUE(testgraph::Members(stopped).empty()) << "the graph keeps nothing of a stopped open";
    stopped->Release();

    // Opened again, on this thread and outside any scope: every frame is counted.
    IGraphBuilder* whole = NewGraph();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(RenderedFrames(whole, wide, &hr), kFrames);
    EXPECT_TRUE(SUCCEEDED(hr));
    whole->Release();
  }
}

}  // namespace
