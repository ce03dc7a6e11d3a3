// A movie whose load is stopped (the thread's work stop, asked for at a given point of the parse)
// is refused as a whole with the stop as its reason, and the same file loads without the stop.
#include "swf_test_util.h"
#include "swf/SWFFile.h"
#include "work_stop_at.h"

using namespace swftest;

namespace {

// Every kind of piece the parse looks at its stop between: tags, shape records, the rows of a
// lossless and of a JPEG bitmap, and inflated data (the bitmap's; the whole body when compressed).
Bytes StopMovie(bool compressed) {
  constexpr uint16_t kW = 8, kH = 130;  // rows enough for more than one look
  Bytes raw(static_cast<size_t>(kW) * kH * 4, 0);
  for (size_t i = 0; i < raw.size(); i += 4) raw[i + 1] = 255;  // opaque red
  return Movie(Join({Background({0, 0, 80}), DefineBitsLossless(1, false, 5, kW, kH, raw),
                     JpegTag(21, 3, EncodeJpeg(16, 16, SolidRgb(16, 16, {255, 128, 0}))),
                     RectShape(2, 10, 10, 60, 60, {255, 0, 0}), PlaceNew(2, 1), ShowFrame(), ShowFrame(), ShowFrame()}),
               compressed);
}

struct StopCase {
  workstop::StopAt at;
  bool compressed;
};

const StopCase kCases[] = {
    {{"swf tag", 1}, false},           {{"swf tag", 5}, false},       {{"swf shape edges", 1}, false},
    {{"swf lossless rows", 2}, false}, {{"swf jpeg rows", 1}, false}, {{"swf inflate", 1}, false},
    {{"swf inflate", 1}, true},        {{"swf tag", 2}, true},
};

std::string CaseName(const StopCase& c) {
  return std::string(c.at.piece) + " #" + std::to_string(c.at.nth) + (c.compressed ? " (CWS)" : " (FWS)");
}

TEST(SwfWorkStop, AStoppedLoadIsRefusedWholeWithTheStopAsItsReason) {
  for (const StopCase& c : kCases) {
    SCOPED_TRACE(CaseName(c));
    const std::string path = Save(c.compressed ? "stop.cws.swf" : "stop.swf", StopMovie(c.compressed));
    CShockwaveFlash player;
    EXPECT_EQ(workstop::RunStoppedAt(c.at, [&] { player.SetMovie(path.c_str()); }), c.at.nth);
    EXPECT_LT(player.GetTotalFrames(), 0);
    EXPECT_NE(player.GetLoadError().find(swf::kLoadStopped), std::string::npos) << player.GetLoadError();
    Canvas canvas(32, 24);
    EXPECT_FALSE(canvas.PaintFrom(player)) << "a stopped load hands out no movie";
  }
}

TEST(SwfWorkStop, TheSameMoviesLoadWholeInAScopeNotStopped) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "CWS" : "FWS");
    const std::string path = Save(compressed ? "stop.cws.swf" : "stop.swf", StopMovie(compressed));
    CShockwaveFlash player;
    const auto passed = workstop::PiecesPassed([&] { player.SetMovie(path.c_str()); });
    ASSERT_EQ(player.GetTotalFrames(), 3) << player.GetLoadError();
    for (const StopCase& c : kCases) {
      if (c.compressed == compressed) {
        EXPECT_TRUE(passed.count(c.at.piece)) << c.at.piece;
      }
    }
    Canvas canvas(320, 240);
    ASSERT_TRUE(canvas.PaintFrom(player));
    EXPECT_TRUE(Near(canvas.At(30, 30), 0xFF0000));
  }
}

}  // namespace
