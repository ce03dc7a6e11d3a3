// The Flash manager over the SWF player: registration and frame times, slot queries, frames
// painted into 32- and 16-bit canvases through queued and direct requests, thumbnails.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DIBCanvas.h"
#include "QelFlashManager.h"
#include "flash_test_movies.h"
#include "swf/ShockwaveFlash.h"

using namespace flashtest;

namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", v);
  return buf;
}

// The frame's colour in the middle and the marker in the top-left corner, counted from the top.
void ExpectFrame(const DIBSurface& s, int frame) {
  const uint32_t want = kFrameColors[frame % 6];
  const uint32_t mid = s.GetColor(s.width / 2, s.AbsHeight() / 2);
  EXPECT_TRUE(Near(mid, want)) << "frame " << frame << ": middle " << Hex(mid) << ", want " << Hex(want);
  const uint32_t corner = s.GetColor(5, 5);
  EXPECT_TRUE(Near(corner, kMarkerColor)) << "frame " << frame << ": top-left " << Hex(corner);
  const uint32_t bottomLeft = s.GetColor(5, s.AbsHeight() - 6);
  EXPECT_TRUE(Near(bottomLeft, want)) << "frame " << frame << ": bottom-left " << Hex(bottomLeft);
}

class FlashManagerTest : public ::testing::Test {
 protected:
  // What the Flash layer holds per pos: a 320 x 240 canvas and a request on the movie's player.
  void Bind(CQelFlashManager_Request& request, CDIBCanvas& canvas, int pos, int slot, int bits = 32) {
    ASSERT_NE(canvas.Create(320, 240, bits), nullptr);
    Cw52SWFRender* player = nullptr;
    manager.QueryMovie(pos, slot, player);
    ASSERT_NE(player, nullptr);
    request.m_pPlayer = player;
    request.m_pCanvas = &canvas;
  }

  CQelFlashManager manager;
  std::string six = WriteMovie("six.swf", ColourMovie(6));
};

}  // namespace

TEST_F(FlashManagerTest, RegistrationTakesTheFrameTimeFromTheHeader) {
  struct Case {
    const char* name;
    Bytes file;
    LONG result;
    float frameTime;
  };
  const Case cases[] = {
      {"12fps", ColourMovie(3, 0x0C00), 0, 1.0f / 12},
      {"12.5fps", ColourMovie(3, 0x0C80), 0, 1.0f / 12},
      {"30fps", ColourMovie(3, 0x1E00), 0, 1.0f / 30},
      {"half", ColourMovie(3, 0x0080), E_FAIL, 0},
      {"cws15", ColourMovie(3, 0x0F00, true), 0, 1.0f / 15},
      {"cws-half", ColourMovie(3, 0x0080, true), E_FAIL, 0},
      {"short", Bytes{'F', 'W', 'S', 6, 20}, E_FAIL, 0},
  };
  int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteMovie(std::string(c.name) + ".swf", c.file);
    EXPECT_EQ(manager.RegisterMovie(slot, path.c_str()), c.result);
    for (int pos = 0; pos < 2; ++pos) {
      Cw52SWFRender* player = reinterpret_cast<Cw52SWFRender*>(1);
      EXPECT_EQ(manager.QueryMovie(pos, slot, player), 0);
      if (c.result != 0) {
        EXPECT_EQ(player, nullptr);
        continue;
      }
      ASSERT_NE(player, nullptr);
      EXPECT_FLOAT_EQ(player->m_fFrameTime, c.frameTime);
      EXPECT_EQ(player->m_lTotalFrames, 3);
      EXPECT_FALSE(player->m_bInUse);
    }
    ++slot;
  }
  EXPECT_EQ(manager.RegisterMovie(slot, "/nonexistent/velmora/none.swf"), E_FAIL);
}

TEST_F(FlashManagerTest, EachPosHasItsOwnPlayerAndTheTablesAreSeparate) {
  ASSERT_EQ(manager.RegisterMovie(4, six.c_str()), 0);
  const std::string two = WriteMovie("two.swf", ColourMovie(2));
  ASSERT_EQ(manager.RegisterTextSWF(4, two.c_str()), 0);

  Cw52SWFRender *movie0 = nullptr, *movie1 = nullptr;
  manager.QueryMovie(0, 4, movie0);
  manager.QueryMovie(1, 4, movie1);
  ASSERT_NE(movie0, nullptr);
  ASSERT_NE(movie1, nullptr);
  EXPECT_NE(movie0, movie1);
  EXPECT_EQ(movie0->m_lTotalFrames, 6);

  Cw52SWFRender* text0 = manager.QueryTextSWF(0, 4);
  ASSERT_NE(text0, nullptr);
  EXPECT_NE(text0, manager.QueryTextSWF(1, 4));
  EXPECT_EQ(text0->m_lTotalFrames, 2);

  // Stepping one pos leaves the other where it was.
  movie0->Forward();
  movie0->Forward();
  EXPECT_EQ(movie0->CurrentFrame(), 2);
  EXPECT_EQ(movie1->CurrentFrame(), 0);

  // Registering the slot again replaces both players.
  ASSERT_EQ(manager.RegisterMovie(4, two.c_str()), 0);
  Cw52SWFRender* again = nullptr;
  manager.QueryMovie(0, 4, again);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_lTotalFrames, 2);
}

TEST_F(FlashManagerTest, EachMovieIsParsedOnceForBothPos) {
  const std::string packed = WriteMovie("packed.swf", ColourMovie(4, 0x0C00, true));
  for (const std::string& path : {six, packed}) {
    SCOPED_TRACE(path);
    const long before = CShockwaveFlash::MoviesParsed();
    ASSERT_EQ(manager.RegisterMovie(1, path.c_str()), 0);
    EXPECT_EQ(CShockwaveFlash::MoviesParsed() - before, 1);
  }
  // The players share the movie but not their frames: each pos paints its own.
  Cw52SWFRender *player0 = nullptr, *player1 = nullptr;
  manager.QueryMovie(0, 1, player0);
  manager.QueryMovie(1, 1, player1);
  ASSERT_NE(player0, nullptr);
  ASSERT_NE(player1, nullptr);
  player0->Forward();
  player0->Forward();
  player1->Forward();
  CDIBCanvas canvas0, canvas1;
  ASSERT_NE(canvas0.Create(320, 240, 32), nullptr);
  ASSERT_NE(canvas1.Create(320, 240, 32), nullptr);
  EXPECT_TRUE(player0->Paint(canvas0.GetDC()));
  EXPECT_TRUE(player1->Paint(canvas1.GetDC()));
  canvas0.ReleaseDC();
  canvas1.ReleaseDC();
  ExpectFrame(canvas0.GetBitmap(), 2);
  ExpectFrame(canvas1.GetBitmap(), 1);
  // A movie that does not parse is refused after one try.
  const std::string broken = WriteMovie("broken.swf", Bytes{'C', 'W', 'S', 6, 40, 0, 0, 0, 1, 2, 3});
  const long before = CShockwaveFlash::MoviesParsed();
  EXPECT_EQ(manager.RegisterTextSWF(2, broken.c_str()), E_FAIL);
  EXPECT_EQ(CShockwaveFlash::MoviesParsed() - before, 1);
}

TEST_F(FlashManagerTest, QueriesOutsideTheTablesGiveNothing) {
  ASSERT_EQ(manager.RegisterMovie(0, six.c_str()), 0);
  ASSERT_EQ(manager.RegisterTextSWF(24, six.c_str()), 0);
  EXPECT_EQ(manager.RegisterMovie(25, six.c_str()), E_FAIL);
  EXPECT_EQ(manager.RegisterMovie(-1, six.c_str()), E_FAIL);
  EXPECT_EQ(manager.RegisterTextSWF(0, nullptr), E_FAIL);

  const int outside[][2] = {{0, -1}, {1, -1}, {0, 25}, {2, 0}, {-1, 0}};
  for (const auto& q : outside) {
    SCOPED_TRACE(testing::Message() << "pos " << q[0] << " slot " << q[1]);
    Cw52SWFRender* player = reinterpret_cast<Cw52SWFRender*>(1);
    EXPECT_EQ(manager.QueryMovie(q[0], q[1], player), 0);
    EXPECT_EQ(player, nullptr);
    EXPECT_EQ(manager.QueryTextSWF(q[0], q[1]), nullptr);
  }
  Cw52SWFRender* empty = reinterpret_cast<Cw52SWFRender*>(1);
  manager.QueryMovie(0, 1, empty);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(manager.QueryTextSWF(0, 0), nullptr);
  EXPECT_NE(manager.QueryTextSWF(1, 24), nullptr);
}

TEST_F(FlashManagerTest, AMovieThePlayerCannotReadLeavesTheSlotEmpty) {
  // An intact header (20 bytes), then a background tag that runs past the end of the file.
  Bytes broken = ColourMovie(2);
  broken.resize(20);
  const Bytes tail{0x7F, 0x02, 0xFF, 0xFF, 0x00, 0x00};
  broken.insert(broken.end(), tail.begin(), tail.end());
  const std::string path = WriteMovie("broken.swf", broken);
  {
    CShockwaveFlash probe;
    probe.SetMovie(path.c_str());
    ASSERT_LT(probe.GetTotalFrames(), 0) << "the fixture must be unreadable to the player";
  }
  EXPECT_EQ(manager.RegisterMovie(3, path.c_str()), E_FAIL);
  Cw52SWFRender* player = nullptr;
  manager.QueryMovie(0, 3, player);
  EXPECT_EQ(player, nullptr);
  EXPECT_EQ(manager.QueryTextSWF(0, 3), nullptr);
}

// Queued requests painted by the idle pass into the layer's canvas, at both depths.
TEST_F(FlashManagerTest, QueuedRequestsPaintTheFramesIntoTheCanvas) {
  ASSERT_EQ(manager.RegisterMovie(2, six.c_str()), 0);
  for (int bits : {32, 16}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    CDIBCanvas canvas;
    CQelFlashManager_Request request;
    Bind(request, canvas, bits == 32 ? 0 : 1, 2, bits);

    manager.RequestFrameRender(&request, 0);
    EXPECT_TRUE(request.m_bPending);
    EXPECT_FALSE(request.m_bDone);
    EXPECT_EQ(canvas.GetBits()[0], 0) << "nothing is painted before the idle pass";
    manager.OnIdle();
    EXPECT_FALSE(request.m_bPending);
    EXPECT_TRUE(request.m_bDone);
    EXPECT_EQ(request.m_lCurrentFrame, 0);
    ExpectFrame(canvas.GetBitmap(), 0);

    manager.RequestFrameRender(&request, -3);
    manager.OnIdle();
    EXPECT_EQ(request.m_lCurrentFrame, 3);
    EXPECT_EQ(request.m_pPlayer.load()->CurrentFrame(), 3);
    ExpectFrame(canvas.GetBitmap(), 3);

    // Beyond the last frame the player stays on it.
    manager.RequestFrameRender(&request, -10);
    manager.OnIdle();
    EXPECT_EQ(request.m_lCurrentFrame, 5);
    ExpectFrame(canvas.GetBitmap(), 5);

    manager.RequestFrameRender(&request, 0);
    manager.OnIdle();
    EXPECT_EQ(request.m_lCurrentFrame, 0);
    ExpectFrame(canvas.GetBitmap(), 0);
  }
}

TEST_F(FlashManagerTest, TheRenderThreadCanPaintItsOwnFrames) {
  ASSERT_EQ(manager.RegisterMovie(0, six.c_str()), 0);
  manager.SetDoRenderThreadSendMessage(true);
  CDIBCanvas canvas;
  CQelFlashManager_Request request;
  Bind(request, canvas, 0, 0);

  manager.RequestFrameRender(&request, -2);
  EXPECT_EQ(request.m_lCurrentFrame, 2);
  ExpectFrame(canvas.GetBitmap(), 2);
  EXPECT_FALSE(request.m_bPending);
  EXPECT_FALSE(request.m_bDone);

  manager.RequestFrameRender(&request, 0);
  EXPECT_EQ(request.m_lCurrentFrame, 0);
  ExpectFrame(canvas.GetBitmap(), 0);

  // Nothing was queued: an idle pass neither paints nor marks anything.
  canvas.Fill(0x11);
  manager.OnIdle();
  EXPECT_EQ(canvas.GetBits()[0], 0x11);
  EXPECT_FALSE(request.m_bDone);
}

// Thumbnails: any depth and row order the caller's bitmap has, and the player rewound after.
TEST_F(FlashManagerTest, GotoRenderPaintsOneFrameAndRewinds) {
  ASSERT_EQ(manager.RegisterTextSWF(7, six.c_str()), 0);
  Cw52SWFRender* player = manager.QueryTextSWF(0, 7);
  ASSERT_NE(player, nullptr);

  struct Case {
    const char* name;
    int bits;
    bool topDown;
    DWORD greenMask;
  };
  const Case cases[] = {{"32 bottom-up", 32, false, 0},
                        {"16 bottom-up 5-5-5", 16, false, 0},
                        {"32 top-down", 32, true, 0},
                        {"16 top-down 5-6-5", 16, true, 0x07E0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int stride = c.bits == 32 ? 320 * 4 : 320 * 2;
    std::vector<BYTE> bits(static_cast<size_t>(stride) * 240, 0);
    DIBSurface s;
    s.bits = bits.data();
    s.width = 320;
    s.height = c.topDown ? -240 : 240;
    s.pitch = stride;
    s.bitCount = static_cast<WORD>(c.bits);
    if (c.greenMask) {
      s.redMask = 0xF800;
      s.greenMask = c.greenMask;
      s.blueMask = 0x001F;
    }
    manager.GotoRender(&s, player, 4);
    ExpectFrame(s, 4);
    EXPECT_EQ(player->CurrentFrame(), 0);
    EXPECT_EQ(player->m_pControl->GetVariable("statement"), " ");
  }

  // A depth the player cannot paint leaves the bitmap alone.
  CDIBCanvas canvas24;
  ASSERT_NE(canvas24.Create(320, 240, 24), nullptr);
  canvas24.Fill(0x5A);
  manager.GotoRender(canvas24.GetDC(), player, 1);
  canvas24.ReleaseDC();
  EXPECT_EQ(canvas24.GetBits()[0], 0x5A);
  EXPECT_EQ(player->CurrentFrame(), 0);
}

TEST_F(FlashManagerTest, RemoveAllDropsThePlayersAndTheQueue) {
  ASSERT_EQ(manager.RegisterMovie(0, six.c_str()), 0);
  ASSERT_EQ(manager.RegisterTextSWF(0, six.c_str()), 0);
  CDIBCanvas canvas;
  CQelFlashManager_Request request;
  Bind(request, canvas, 0, 0);
  manager.RequestFrameRender(&request, -1);

  manager.RemoveAll();
  Cw52SWFRender* player = reinterpret_cast<Cw52SWFRender*>(1);
  manager.QueryMovie(0, 0, player);
  EXPECT_EQ(player, nullptr);
  EXPECT_EQ(manager.QueryTextSWF(1, 0), nullptr);

  // The queued request pointed at a deleted player: the idle pass must not reach it.
  manager.OnIdle();
  EXPECT_FALSE(request.m_bDone);
  EXPECT_EQ(canvas.GetBits()[0], 0);

  // The slots take movies again, as after a device re-creation.
  EXPECT_EQ(manager.RegisterMovie(0, six.c_str()), 0);
  manager.QueryMovie(0, 0, player);
  EXPECT_NE(player, nullptr);
}

// A slot registered again or emptied while the show runs: its old players go, requests queued
// for them are dropped unserved, and the slot's count moves on so that a layer holding an old
// player lets go of it without touching it. A movie that cannot be loaded changes nothing.
TEST_F(FlashManagerTest, ASlotRegisteredAgainOrEmptiedDropsTheRequestsOfItsOldPlayers) {
  ASSERT_EQ(manager.RegisterMovie(2, six.c_str()), 0);
  ASSERT_EQ(manager.RegisterTextSWF(2, six.c_str()), 0);
  CDIBCanvas canvas;
  CQelFlashManager_Request request;
  Bind(request, canvas, 1, 2);
  const unsigned taken = manager.GetMovieGeneration(2);

  // refused: the slot, its player and the queued request stay
  manager.RequestFrameRender(&request, -1);
  EXPECT_EQ(manager.RegisterMovie(2, (six + ".missing").c_str()), E_FAIL);
  EXPECT_EQ(manager.GetMovieGeneration(2), taken);
  Cw52SWFRender* player = nullptr;
  manager.QueryMovie(1, 2, player);
  EXPECT_EQ(player, request.m_pPlayer);
  manager.OnIdle();
  EXPECT_TRUE(request.m_bDone);

  // registered again: the old request leaves the queue unserved
  request.m_bDone = false;
  manager.RequestFrameRender(&request, 0);
  ASSERT_EQ(manager.RegisterMovie(2, six.c_str()), 0);
  EXPECT_NE(manager.GetMovieGeneration(2), taken);
  EXPECT_FALSE(request.m_bPending);
  canvas.Fill(0);
  manager.OnIdle();
  EXPECT_FALSE(request.m_bDone);
  EXPECT_EQ(canvas.GetBits()[0], 0) << "nothing painted for a deleted player";
  manager.QueryMovie(1, 2, player);
  ASSERT_NE(player, nullptr);

  // the text table is another: its changes leave the movie slot's count alone
  const unsigned again = manager.GetMovieGeneration(2);
  EXPECT_EQ(manager.RemoveTextSWF(2), 0);
  EXPECT_EQ(manager.QueryTextSWF(0, 2), nullptr);
  EXPECT_EQ(manager.GetMovieGeneration(2), again);

  // emptied
  request.m_pPlayer = player;
  manager.RequestFrameRender(&request, -1);
  EXPECT_EQ(manager.RemoveMovie(2), 0);
  EXPECT_NE(manager.GetMovieGeneration(2), again);
  EXPECT_FALSE(request.m_bPending);
  manager.QueryMovie(0, 2, player);
  EXPECT_EQ(player, nullptr);
  manager.OnIdle();
  EXPECT_FALSE(request.m_bDone);
  for (int slot : {-1, 25}) {
    EXPECT_EQ(manager.RemoveMovie(slot), E_FAIL) << slot;
    EXPECT_EQ(manager.GetMovieGeneration(slot), 0u) << slot;
  }
}
