// The Flash layer made by its library from the program folder's flow file, drawn through the
// engine under the blur mixer: a colour movie whose frames follow the rendered time, upright.
#include "QelFlashManager.h"
#include "QelMediaManager.h"
#include "QelParameter.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Flash_Render.h"
#include "flash_test_movies.h"
#include "layer_device.h"

namespace {

using enginetest::kSize;
using layertest::LitPixels;

int Red(DWORD p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(DWORD p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(DWORD p) { return static_cast<int>(p & 0xFF); }

class FlashProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_Flash_Render*>(ShowOnly("Flash", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pMovie, nullptr) << "given its values by the flow file's mixer";
    // six colour frames at 12 a second
    const std::string movie = flashtest::WriteMovie("program6.swf", flashtest::ColourMovie(6, 0x0C00));
    ASSERT_EQ(engine->GetFlashManager()->RegisterMovie(4, movie.c_str()), 0);
  }
  // One frame of pos 0 and the idle pass after it.
  std::vector<DWORD> Picture(float elapsed) {
    time += elapsed;
    Frame(0, time, elapsed);
    engine->OnIdle();
    return capture.pixels;
  }
  DWORD At(UINT x, UINT y) const { return capture.At(x, y); }

  float time = 1.0f;
  CVym_Flash_Render* layer = nullptr;
};

TEST_F(FlashProgram, TheMovieFillsTheViewUprightAndFollowsTheRenderedTime) {
  EXPECT_EQ(LitPixels(Picture(0.01f)), 0) << "no movie chosen";
  layer->m_pMovie->SetData(0, 4);
  EXPECT_EQ(LitPixels(Picture(0.01f)), 0) << "the frame of the take only rewinds the movie";

  Picture(0.0f);  // draws frame 0 and asks for frame 1
  // frame 0 is red over the whole view, the black marker at the top left
  const UINT mid = kSize / 2, far = kSize - 4;
  EXPECT_GT(Red(At(mid, mid)), 180);
  EXPECT_LT(Green(At(mid, mid)) + Blue(At(mid, mid)), 60);
  for (const auto& [x, y] : {std::pair{far, 3u}, std::pair{3u, far}, std::pair{far, far}})
    EXPECT_GT(Red(At(x, y)), 180) << x << "," << y << ": the quad reaches every edge";
  EXPECT_LT(Red(At(2, 2)), 90) << "the marker is at the top: the picture is upright";

  // frame 1 (green) was painted by the idle pass after that frame
  Picture(0.0f);
  EXPECT_GT(Green(At(mid, mid)), 180);
  EXPECT_LT(Red(At(mid, mid)), 60);

  // speed 0.5 plays at the movie's 12 frames a second: a quarter second is three frames on
  for (int i = 0; i < 5; ++i) Picture(0.0501f);
  Picture(0.0f);
  EXPECT_EQ(layer->m_Request[0].m_lCurrentFrame, 4);
  EXPECT_GT(Green(At(mid, mid)), 180);  // frame 4 is cyan
  EXPECT_GT(Blue(At(mid, mid)), 180);
  EXPECT_LT(Red(At(mid, mid)), 60);

  // hidden, the layer draws nothing and frees its movie
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Picture(0.01f)), 0);
  Cw52SWFRender* player = nullptr;
  engine->GetFlashManager()->QueryMovie(0, 4, player);
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->m_bInUse);
}

TEST_F(FlashProgram, BrightnessScalesThePicture) {
  layer->m_pMovie->SetData(0, 4);
  layer->m_pSpeed->SetValue(0, 0.0f);  // stays on frame 1, the one due at once after the take
  for (int i = 0; i < 3; ++i) Picture(0.05f);
  EXPECT_EQ(layer->m_Request[0].m_lCurrentFrame, 1);
  const int full = Green(At(kSize / 2, kSize / 2));
  ASSERT_GT(full, 180);
  layer->m_pBrightness->SetValue(0, 0.5f);
  Picture(0.05f);
  EXPECT_NEAR(Green(At(kSize / 2, kSize / 2)), full / 2, 16);
}

// The movie registered again in the slot the layer shows (the media pane's replace): each pos
// lets go of its old player, which is gone, and takes the new one at its next frame; the old
// picture is not shown again. A slot emptied there leaves the layer without a movie.
TEST_F(FlashProgram, AMovieRegisteredAgainInItsSlotIsTakenAtTheNextFrameOfEachPos) {
  CQelFlashManager* manager = engine->GetFlashManager();
  ShowOnly("Flash", 1);
  for (int pos : {0, 1}) {
    layer->m_pMovie->SetData(pos, 4);
    layer->m_pSpeed->SetValue(pos, 0.0f);  // stays on frame 1, the one due at once after the take
  }
  const auto pos1 = [&] {
    Frame(1, time, 0.05f);
    engine->OnIdle();
  };
  for (int i = 0; i < 3; ++i) {
    pos1();
    Picture(0.05f);
  }
  ASSERT_GT(Green(At(kSize / 2, kSize / 2)), 180) << "frame 1";

  const std::string other = flashtest::WriteMovie("program6b.swf", flashtest::ColourMovie(6, 0x0C00));
  ASSERT_EQ(manager->RegisterMovie(4, other.c_str()), 0);
  pos1();
  Cw52SWFRender* players[2] = {};
  for (int pos : {0, 1}) manager->QueryMovie(pos, 4, players[pos]);
  EXPECT_EQ(layer->m_Request[1].m_pPlayer, players[1]);
  EXPECT_EQ(LitPixels(Picture(0.05f)), 0) << "the frame of the take only rewinds the new movie";
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, players[0]);
  EXPECT_TRUE(players[0]->m_bInUse && players[1]->m_bInUse);
  Picture(0.05f);
  EXPECT_GT(Red(At(kSize / 2, kSize / 2)), 180) << "frame 0 of the new movie";
  EXPECT_LT(Green(At(kSize / 2, kSize / 2)), 60);

  ASSERT_EQ(engine->GetMediaManager()->RemoveSlot(2, 4), 0);
  pos1();
  EXPECT_EQ(LitPixels(Picture(0.05f)), 0);
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, nullptr);
  EXPECT_EQ(layer->m_Request[1].m_pPlayer, nullptr);
}

}  // namespace
