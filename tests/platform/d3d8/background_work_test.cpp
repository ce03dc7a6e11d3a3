// Background work on the device: a long job of many calls (a large texture made and filled)
// comes in pieces that let a waiting call in first and never go inside another thread's frame.
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "D3D8Fixture.h"
#include "wait_until.h"

namespace d3d8test {
namespace {

using testsupport::WaitUntil;

class BackgroundWorkTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (!dev_) return;
    ASSERT_EQ(D3D8SetBackgroundPieceHook(dev_, &BackgroundWorkTest::OnPiece, this), S_OK);
  }
  void TearDown() override {
    if (dev_) D3D8SetBackgroundPieceHook(dev_, nullptr, nullptr);
    DeviceTest::TearDown();
  }

  static void OnPiece(void* self) {
    auto* test = static_cast<BackgroundWorkTest*>(self);
    const int n = ++test->pieces_;
    if (test->atPiece_) test->atPiece_(n);
  }

  // The job: a 1024 x 1024 texture made and filled as background work; its upload alone takes
  // several pieces. True when every call succeeded.
  bool RunJob() {
    D3D8BackgroundWork background;
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(dev_->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) return false;
    D3DLOCKED_RECT lr{};
    bool ok = SUCCEEDED(texture->LockRect(0, &lr, nullptr, 0));
    if (ok) {
      for (UINT y = 0; y < 1024; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
        for (UINT x = 0; x < 1024; ++x) row[x] = 0xFF336699u;
      }
      ok = SUCCEEDED(texture->UnlockRect(0));
    }
    texture->Release();
    return ok;
  }

  std::atomic<int> pieces_{0};
  std::function<void(int)> atPiece_;
};

TEST_F(BackgroundWorkTest, AWaitingCallGoesBeforeTheJobsNextPiece) {
  std::atomic<int> seenDoneAt{0};
  std::thread other;
  atPiece_ = [&](int n) {
    if (n == 2) {
      // Another thread asks for the device while this piece holds it.
      other = std::thread([&] { dev_->SetRenderState(D3DRS_ZENABLE, FALSE); });
      EXPECT_TRUE(WaitUntil([&] { return D3D8DeviceCallsWaiting(dev_) >= 1; }));
      return;
    }
    DWORD z = TRUE;
    dev_->GetRenderState(D3DRS_ZENABLE, &z);  // the piece holds the device: no piece of its own
    if (n > 2 && z == FALSE && seenDoneAt == 0) seenDoneAt = n;
  };
  EXPECT_TRUE(RunJob());
  if (other.joinable()) other.join();
  EXPECT_GT(pieces_.load(), 3) << "the job did not come in pieces";
  EXPECT_EQ(seenDoneAt.load(), 3) << "the waiting call did not go in between the pieces";
}

TEST_F(BackgroundWorkTest, PiecesGoInBetweenTheFramesOfTheDrawingThread) {
  // The drawing thread marks its scenes; a piece must never find one open. It keeps drawing
  // frames one after another until the job is done, which the job must still reach.
  std::atomic<bool> inScene{false}, jobDone{false}, jobWaiting{false};
  std::atomic<int> piecesInScene{0}, frames{0};
  atPiece_ = [&](int) {
    if (inScene) ++piecesInScene;
  };
  std::thread drawing([&] {
    bool first = true;
    while (!jobDone) {
      if (FAILED(dev_->BeginScene())) break;
      inScene = true;
      if (first) {
        // The job starts while this scene is open: it waits for the frame to end.
        jobWaiting = true;
        EXPECT_TRUE(WaitUntil([&] { return D3D8DeviceCallsWaiting(dev_) >= 1; }));
        first = false;
      }
      for (int i = 0; i < 3; ++i) dev_->SetRenderState(D3DRS_ZENABLE, i % 2 ? TRUE : FALSE);
      dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(frames % 256, 0, 0), 1.0f, 0);
      inScene = false;
      dev_->EndScene();
      dev_->Present(nullptr, nullptr, nullptr, nullptr);
      ++frames;
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return jobWaiting.load(); }));
  const bool loaded = RunJob();
  jobDone = true;
  drawing.join();
  EXPECT_TRUE(loaded);
  EXPECT_GT(pieces_.load(), 3);
  EXPECT_EQ(piecesInScene.load(), 0) << "a piece went inside a scene of the drawing thread";
  EXPECT_GE(frames.load(), 1);
}

TEST_F(BackgroundWorkTest, TheDrawingThreadIsNotHeldUpByItsOwnBackgroundWork) {
  // A thread that draws and loads a texture itself (a layer restoring its media) gets no pieces
  // held back by its own frame.
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_TRUE(RunJob());
  ASSERT_EQ(dev_->EndScene(), D3D_OK);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(pieces_.load(), 0);  // its own calls are no pieces
}

// A texture larger than one upload band, drawn whole over the back buffer with point sampling:
// texel (x, y) lies in the 16 x 16 group (x / 16, y / 16), which back-buffer pixel (x / 16, y / 16)
// shows. Every format takes its own way up (as stored, converted, decoded from blocks).
class BandUploadTest : public SceneTest {
 protected:
  static DWORD GroupColour(UINT gx, UINT gy) {
    return 0xFF000000u | (gy & 15) << 20 | (gx & 15) << 12 | ((gy >> 4) * 4 + (gx >> 4)) << 4;
  }
  static WORD To565(DWORD c) {
    return WORD(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
  }
};

struct ScreenTexVertex {
  float x, y, z, rhw, u, v;
};

TEST_F(BandUploadTest, ALargeTextureSamplesRightAcrossItsUploadBands) {
  constexpr UINT kSide = 1024;  // 4 MiB of texels: four bands
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_DXT1}) {
    SCOPED_TRACE(format);
    if (FAILED(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, format))) continue;
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kSide, kSide, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    auto* bits = static_cast<BYTE*>(lr.pBits);
    if (format == D3DFMT_DXT1) {
      for (UINT by = 0; by < kSide / 4; ++by)
        for (UINT bx = 0; bx < kSide / 4; ++bx) {
          BYTE* block = bits + by * lr.Pitch + bx * 8;
          const WORD c = To565(GroupColour(bx / 4, by / 4));
          std::memcpy(block, &c, 2);
          std::memcpy(block + 2, &c, 2);
          std::memset(block + 4, 0, 4);
        }
    } else {
      for (UINT y = 0; y < kSide; ++y)
        for (UINT x = 0; x < kSide; ++x) {
          const DWORD c = GroupColour(x / 16, y / 16);
          if (format == D3DFMT_R5G6B5) {
            const WORD w = To565(c);
            std::memcpy(bits + y * lr.Pitch + x * 2, &w, 2);
          } else {
            std::memcpy(bits + y * lr.Pitch + x * 4, &c, 4);
          }
        }
    }
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    const float e = kSize - 0.5f;
    const ScreenTexVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                                     {e, -0.5f, 0.5f, 1, 1, 0},
                                     {-0.5f, e, 0.5f, 1, 0, 1},
                                     {e, e, 0.5f, 1, 1, 1}};
    dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenTexVertex)), D3D_OK);
    const std::vector<DWORD> px = ReadBackBuffer();
    int wrong = 0;
    for (UINT y = 0; y < kSize; ++y)
      for (UINT x = 0; x < kSize; ++x)
        if (!testsupport::NearRgb(px[y * kSize + x] & 0xFFFFFF, GroupColour(x, y) & 0xFFFFFF, 8) && wrong++ < 4)
          ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " got " << px[y * kSize + x] << " want "
                        << GroupColour(x, y);
    dev_->SetTexture(0, nullptr);
    t->Release();
  }
}

}  // namespace
}  // namespace d3d8test
