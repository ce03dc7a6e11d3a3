// Tap tempo and the tempo buttons: what each series of taps shows and sets on the engine.
#include <gtest/gtest.h>

#include "QelRenderEngine.h"
#include "velmTapTempo.h"

namespace {

// One series of taps: the time of each tap in seconds and the value expected after it, both on the
// display and on the engine; both lists must be the same length.
struct TapCase {
  const char* what;
  std::vector<double> taps;  // seconds
  std::vector<int> shown;    // the display after each tap
};

TEST(TapTempo, SeriesOfTaps) {
  // Until four taps give three intervals the display keeps the starting 120. Each value is the
  // mean of 60 / interval over the last three intervals, truncated, so 0.25 s apart gives 240 and
  // 1.19 s gives 60 / 1.19 = 50.4, shown as 50.
  const TapCase cases[] = {
      {"0.5 s apart: the fourth tap sets 120, a fifth 0.375 s later the mean of 160, 120, 120",
       {10.0, 10.5, 11.0, 11.5, 11.875},
       {120, 120, 120, 120, 133}},
      {"0.7 s apart gives 85 (60 / 0.7 truncated)", {1.0, 1.7, 2.4, 3.1}, {120, 120, 120, 85}},
      {"a gap of 1.2 s or more restarts the series and changes nothing",
       {0.0, 0.25, 0.5, 0.75, 2.0, 2.5, 3.0},
       {120, 120, 120, 240, 240, 240, 240}},
      {"after the restart the fourth tap counts only the new intervals",
       {0.0, 0.5, 1.0, 1.5, 2.75, 3.0, 3.25, 3.5},
       {120, 120, 120, 120, 120, 120, 120, 240}},
      {"just under the gap still counts", {0.0, 1.19, 2.38, 3.57}, {120, 120, 120, 50}},
      {"a tap at the same instant is no interval and is ignored",
       {5.0, 5.5, 5.5, 6.0, 6.5},
       {120, 120, 120, 120, 120}},
      {"days of uptime keep their precision", {345600.0, 345600.25, 345600.5, 345600.75}, {120, 120, 120, 240}},
  };
  // A fresh engine and tap tempo per case, so no series carries intervals or a tempo into the
  // next.
  for (const TapCase& c : cases) {
    CQelRenderEngine engine(testing::TempDir().c_str(), "TRC");
    velmTapTempo tempo(&engine);
    ASSERT_EQ(c.taps.size(), c.shown.size()) << c.what;
    for (size_t i = 0; i < c.taps.size(); ++i) {
      tempo.Tap(c.taps[i]);
      EXPECT_EQ(tempo.GetBpm(), c.shown[i]) << c.what << ", tap " << i + 1;
      EXPECT_EQ(engine.GetBPM(), c.shown[i]) << c.what << ", tap " << i + 1;
    }
  }
}

TEST(TapTempo, ButtonsStepBetween50And220AndSetTheOutputsTempo) {
  CQelRenderEngine engine(testing::TempDir().c_str(), "TRC");
  velmTapTempo tempo(&engine);
  EXPECT_STREQ(tempo.GetText(), "120");
  EXPECT_TRUE(tempo.StepUp());
  EXPECT_EQ(engine.GetBPM(), 121);
  tempo.SetBpm(220);
  EXPECT_FALSE(tempo.StepUp());
  EXPECT_EQ(tempo.GetBpm(), 220);
  tempo.SetBpm(50);
  EXPECT_FALSE(tempo.StepDown());
  EXPECT_STREQ(tempo.GetText(), "50");
  EXPECT_EQ(engine.GetBPM(), 50);
  // a tapped 300 lies above the buttons' range: +1 keeps it, -1 lowers it
  for (double t : {0.0, 0.2, 0.4, 0.6}) tempo.Tap(t);
  // Taps 0.2 s apart give 60 / 0.2 = 300, so tapping is not limited to the buttons' range.
  EXPECT_EQ(tempo.GetBpm(), 300);
  EXPECT_FALSE(tempo.StepUp());
  EXPECT_EQ(tempo.GetBpm(), 300);
  EXPECT_TRUE(tempo.StepDown());
  EXPECT_EQ(tempo.GetBpm(), 299);
  EXPECT_EQ(engine.GetBPM(), 299);
}

}  // namespace
