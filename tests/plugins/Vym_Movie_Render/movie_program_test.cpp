// The movie layer of the built program folder: loaded from the flow file through the plug-in
// manager and drawn by the engine into the mixer's target, the movie's picture upright.
#include <string>

#include "QelMediaManager.h"
#include "QelMovieManager.h"
#include "Qel_EnumValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Movie_Render.h"
#include "clip_maker.h"
#include "layer_device.h"
#include "w52DX8ShowGrabManager.h"

namespace {

using layertest::Brightness;
using layertest::LitPixels;

class MovieProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string clip = tracks.path() + "/qvga.avi";
    ASSERT_TRUE(testclip::MakeClip(clip, {320, 240, 10, 10, "mjpeg"}));
    ASSERT_EQ(engine->GetMovieManager()->RegisterMovie(3, clip.c_str()), 0);
    layer = static_cast<CVym_Movie_Render*>(ShowOnly("Movie", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pDisplay, nullptr) << "given its values by the flow file's mixer";
    layer->m_pMovie->SetData(0, 3);
  }

  void Frames(int count, float elapsed = 0.05f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(0, time, elapsed);
    }
  }
  static bool Red(DWORD p) { return (p >> 16 & 0xFF) > 100 && (p & 0xFF) < 60; }
  static bool Blue(DWORD p) { return (p & 0xFF) > 100 && (p >> 16 & 0xFF) < 60; }

  float time = 1.0f;
  CVym_Movie_Render* layer = nullptr;
};

TEST_F(MovieProgram, FlatPictureFillsTheWidthUprightWhereTheLayerIsShown) {
  Frames(2);
  // 64 x 64 target: the 4:3 picture covers rows 8 to 56, red over blue
  EXPECT_TRUE(Red(capture.At(32, 16))) << std::hex << capture.At(32, 16);
  EXPECT_TRUE(Blue(capture.At(32, 48))) << std::hex << capture.At(32, 48);
  EXPECT_TRUE(Red(capture.At(2, 16)) && Blue(capture.At(61, 48))) << "edge to edge";
  EXPECT_LT(Brightness(capture.At(32, 2)), 60) << "above the picture";
  EXPECT_LT(Brightness(capture.At(32, 61)), 60) << "below the picture";
  const int shown = LitPixels(capture.pixels);
  EXPECT_GT(shown, 64 * 40);

  layer->Show(0, false);
  Frames(1);
  EXPECT_EQ(LitPixels(capture.pixels), 0) << "hidden";
  layer->Show(0, true);
  Frames(1);
  EXPECT_GT(LitPixels(capture.pixels), 64 * 40);
}

TEST_F(MovieProgram, EveryShapeDrawsTheMovie) {
  for (BYTE shape : {1, 2, 3}) {
    layer->m_pDisplay->SetValue(0, shape);
    Frames(2);
    EXPECT_GT(LitPixels(capture.pixels), 50) << int(shape);
  }
  layer->m_pMovie->SetData(0, 7);  // an empty slot: the movie is closed on this pos
  Frames(3);
  EXPECT_EQ(LitPixels(capture.pixels), 0);
}

// A movie registered again in the slot the layer plays (the media pane's replace) is opened
// from the very next frame of each pos, and a slot emptied there stops it; the slot number in
// the layer's value never changed.
TEST_F(MovieProgram, AMovieRegisteredAgainInItsSlotPlaysFromTheNextFrameOfEachPos) {
  const std::string wide = tracks.path() + "/wide.avi";
  ASSERT_TRUE(testclip::MakeClip(wide, {320, 80, 10, 10, "mjpeg"}));
  ShowOnly("Movie", 1);
  layer->m_pMovie->SetData(1, 3);
  const auto both = [&] {
    time += 0.05f;
    Frame(1, time, 0.05f);
    Frame(0, time, 0.05f);
  };
  both();
  ASSERT_TRUE(Red(capture.At(32, 12))) << "the 4:3 movie reaches row 12";
  ASSERT_EQ(layer->m_iFrameHeight[1], 240);

  ASSERT_EQ(engine->GetMovieManager()->RegisterMovie(3, wide.c_str()), 0);
  both();
  // 4:1: rows 24 to 40 only
  EXPECT_LT(Brightness(capture.At(32, 12)), 60) << std::hex << capture.At(32, 12);
  EXPECT_TRUE(Red(capture.At(32, 28))) << std::hex << capture.At(32, 28);
  EXPECT_EQ(layer->m_iFrameHeight[1], 80) << "the preview opened it too";

  ASSERT_EQ(engine->GetMediaManager()->RemoveSlot(0, 3), 0);
  both();
  EXPECT_EQ(LitPixels(capture.pixels), 0);
  EXPECT_TRUE(layer->m_pGrabManager[1]->IsEmpty());
}

}  // namespace
