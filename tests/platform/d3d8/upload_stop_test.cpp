// A load nobody wants any more (win/workstop.h) gives up in the device's pieces too: an unlock
// that sends a level to GL in bands stops between bands with E_ABORT and leaves the level
// unlocked, and a texture given up as its GL storage is made (between levels, or before the
// loader context makes it whole) is not made.
#include <vector>

#include "D3D8Fixture.h"
#include "work_stop_watch.h"

namespace d3d8test {
namespace {

using testsupport::WorkStopWatch;

constexpr UINT kSide = 1024;  // four bands of about 1 MiB

class UploadStopTest : public DeviceTest {};

TEST_F(UploadStopTest, AnUnlockStopsBetweenBandsAndLeavesTheLevelUnlocked) {
  // as stored, converted a band at a time, and decoded by blocks
  for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_DXT1}) {
    SCOPED_TRACE(format);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kSide, kSide, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    {
      WorkStopWatch watch("upload band", 2);
      EXPECT_EQ(watch.Run([&] { return texture->UnlockRect(0); }), E_ABORT);
      EXPECT_EQ(watch.Seen("upload band"), 2) << "the upload went on past its stop";
    }
    // unlocked: the level can be locked and sent whole again
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    WorkStopWatch whole;
    EXPECT_EQ(whole.Run([&] { return texture->UnlockRect(0); }), D3D_OK);
    EXPECT_EQ(whole.Seen("upload band"), 3);
    texture->Release();
  }
}

TEST_F(UploadStopTest, ATextureGivenUpAsItsStorageIsMadeIsNotMade) {
  const struct {
    const char* what;
    bool background;  // a loader's: its storage made on the loader context, in one piece
    int stopAt;
  } cases[] = {{"level by level, between levels", false, 2}, {"as background work, before its storage", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const UINT objects = D3D8LiveGLObjectCount(dev_);
    IDirect3DTexture8* texture = nullptr;
    WorkStopWatch watch("texture storage", c.stopAt);
    EXPECT_EQ(watch.Run([&] {
                if (!c.background) return dev_->CreateTexture(kSide, kSide, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
                D3D8BackgroundWork background;
                return dev_->CreateTexture(kSide, kSide, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
              }),
              E_ABORT);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(watch.Seen("texture storage"), c.stopAt);
    EXPECT_EQ(D3D8LiveGLObjectCount(dev_), objects) << "the texture given up is left on the device";
  }
}

}  // namespace
}  // namespace d3d8test
