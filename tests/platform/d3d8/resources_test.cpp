// Resources: texture levels and locks, DXT kept compressed, CopyRects seen by later locks, and
// ring-locked dynamic buffers that keep every draw of a frame intact.
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

using ResourceTest = DeviceTest;

// Clears the back buffer and covers it with the texture on a pre-transformed quad, sampled as
// the stage's defaults sample it.
HRESULT DrawOverBackBuffer(IDirect3DDevice8* dev, IDirect3DTexture8* t) {
  // Matches D3DFVF_XYZRHW | D3DFVF_TEX1 and has no colour, so stage 0's texture alone gives the
  // result.
  struct V {
    float x, y, z, rhw;
    float u, v;
  };
  // Corners at -0.5 and 63.5 cover all 64 x 64 pixels. Pixel p's centre gets u = (p + 0.5) / 64,
  // so a 16-texel texture gives each texel a 4 x 4 block.
  const V q[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {63.5f, -0.5f, 0.5f, 1, 1, 0}, {-0.5f, 63.5f, 0.5f, 1, 0, 1},
                  {63.5f, 63.5f, 0.5f, 1, 1, 1}};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  dev->SetTexture(0, t);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // The scene is opened and closed here, so callers call this outside a scene.
  dev->BeginScene();
  const HRESULT hr = dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  dev->EndScene();
  // The texture is unbound before returning, so the caller may release it at once.
  dev->SetTexture(0, nullptr);
  return hr;
}

TEST_F(ResourceTest, TextureLevelsDescribeTheMipChain) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(64, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // Width halves 64, 32, 16, 8, 4, 2, 1, while height halves 16, 8, 4, 2, 1 and then stays at 1.
  // That gives seven levels.
  EXPECT_EQ(t->GetLevelCount(), 7u);  // 64x16 down to 1x1
  D3DSURFACE_DESC d{};
  // Level 3 is 64 >> 3 = 8 wide and 16 >> 3 = 2 high.
  ASSERT_EQ(t->GetLevelDesc(3, &d), D3D_OK);
  EXPECT_EQ(d.Width, 8u);
  EXPECT_EQ(d.Height, 2u);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  // The last level is 6, so index 7 is rejected.
  EXPECT_EQ(t->GetLevelDesc(7, &d), D3DERR_INVALIDCALL);
  // A level surface shares the texture's count and knows its container.
  IDirect3DSurface8* s = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(1, &s), D3D_OK);
  IDirect3DTexture8* container = nullptr;
  // GetContainer hands back a counted reference, which is dropped straight after the comparison.
  ASSERT_EQ(s->GetContainer(IID_IDirect3DTexture8, reinterpret_cast<void**>(&container)), D3D_OK);
  EXPECT_EQ(container, t);
  container->Release();
  EXPECT_EQ(t->Release(), 1u);  // the surface still holds it
  // The surface's reference was the last one on the shared count, so its release reaches zero.
  EXPECT_EQ(s->Release(), 0u);
}

TEST_F(ResourceTest, SetLodSkipsTheDetailedLevelsOfManagedTextures) {
  IDirect3DTexture8* t = nullptr;
  // Two levels: level 0 is 2x2 red and level 1 is 1x1 green, as the loop below writes them.
  ASSERT_EQ(dev_->CreateTexture(2, 2, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  const DWORD colours[2] = {0xFFFF0000, 0xFF00FF00};
  for (UINT level = 0; level < 2; ++level) {
    D3DLOCKED_RECT lr{};
    t->LockRect(level, &lr, nullptr, 0);
    // Level 1 is a single texel, so the loops stop at one row and one column.
    for (int y = 0; y < (level ? 1 : 2); ++y)
      for (int x = 0; x < (level ? 1 : 2); ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = colours[level];
    t->UnlockRect(level);
  }
  struct V {
    float x, y, z, rhw, u, v;
  };
  // The quad covers pixels 0 and 1 in each direction at one texel per pixel. Without SetLOD it
  // would read the red level 0.
  const V q[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {1.5f, -0.5f, 0.5f, 1, 1, 0}, {-0.5f, 1.5f, 0.5f, 1, 0, 1},
                  {1.5f, 1.5f, 0.5f, 1, 1, 1}};
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  dev_->SetTexture(0, t);
  // Mipmapping is switched on, so the sampler chooses among levels and the LOD limit has an
  // effect.
  dev_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // SetLOD returns the previous value, 0, and the new value reads back as 1.
  EXPECT_EQ(t->SetLOD(1), 0u);
  EXPECT_EQ(t->GetLOD(), 1u);
  dev_->BeginScene();
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  dev_->EndScene();
  // Green at pixel 0 shows level 1 was drawn instead of level 0.
  EXPECT_TRUE(Near(ReadBackBuffer()[0], 0, 1, 0, 1));
  dev_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(ResourceTest, LockRectGivesTheRectangleAtTheFullLevelPitch) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT whole{};
  ASSERT_EQ(t->LockRect(0, &whole, nullptr, 0), D3D_OK);
  // The 64 DWORDs are written in order. Texel (x, y) holds y * 8 + x only when the pitch is 32
  // bytes, which the next lock checks.
  for (int i = 0; i < 64; ++i) static_cast<DWORD*>(whole.pBits)[i] = static_cast<DWORD>(i);
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  const RECT r{2, 3, 5, 6};
  D3DLOCKED_RECT part{};
  ASSERT_EQ(t->LockRect(0, &part, &r, D3DLOCK_READONLY), D3D_OK);
  // A partial lock still reports the full row pitch, 8 texels x 4 bytes.
  EXPECT_EQ(part.Pitch, 32);
  // pBits points at texel (2, 3), which holds 3 * 8 + 2.
  EXPECT_EQ(static_cast<DWORD*>(part.pBits)[0], 3u * 8 + 2);
  // Two rows down and 8 bytes (two texels) across reaches texel (4, 5), which holds 5 * 8 + 4.
  EXPECT_EQ(*reinterpret_cast<DWORD*>(static_cast<BYTE*>(part.pBits) + 2 * part.Pitch + 8), 5u * 8 + 4);
  EXPECT_EQ(t->LockRect(0, &part, &r, 0), D3DERR_INVALIDCALL);  // already locked
  t->UnlockRect(0);
  // The rectangle's right edge, 9, lies past the 8-texel width.
  const RECT outside{4, 4, 9, 6};
  EXPECT_EQ(t->LockRect(0, &part, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);  // not locked
  t->Release();
}

TEST_F(ResourceTest, DxtStaysCompressedAndDrawsDecoded) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // An 8-pixel row is two 4 x 4 blocks of 8 bytes. A pitch of 16 also means the level is four
  // blocks in two rows.
  EXPECT_EQ(lr.Pitch, 16);  // two 8-byte blocks a row of blocks
  // Every block: colour 0 pure red (0xF800), colour 1 black, all indices 0.
  for (int b = 0; b < 4; ++b) {
    // Block b sits in block row b / 2 and block column b % 2.
    BYTE* block = static_cast<BYTE*>(lr.pBits) + (b / 2) * lr.Pitch + (b % 2) * 8;
    // The bytes are little-endian, so 0x00, 0xF8 is the 16-bit colour 0xF800.
    const BYTE bytes[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    std::memcpy(block, bytes, 8);
  }
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  // A left edge of 1 is not on a 4-pixel block edge, so the lock is refused.
  const RECT unaligned{1, 0, 4, 4};
  EXPECT_EQ(t->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
  // Read back through the lock: the bytes are as written.
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Byte 1 is colour 0's high byte. Seeing 0xF8 there shows the level kept the compressed bytes.
  EXPECT_EQ(static_cast<BYTE*>(lr.pBits)[1], 0xF8);
  t->UnlockRect(0);
  // Drawn: a full-screen pre-transformed quad textured with it.
  ASSERT_EQ(DrawOverBackBuffer(dev_, t), D3D_OK);
  const auto px = ReadBackBuffer();
  // Pixel (30, 30) falls inside the red blocks, so the drawn texture was decoded.
  EXPECT_TRUE(Near(px[30 * kSize + 30], 1, 0, 0, 1));
  t->Release();
}

TEST_F(ResourceTest, CopyRectsResultIsSeenByALaterLock) {
  IDirect3DSurface8* src = nullptr;
  IDirect3DTexture8* dst = nullptr;
  ASSERT_EQ(dev_->CreateImageSurface(4, 4, D3DFMT_R5G6B5, &src), D3D_OK);
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &dst), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(src->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<WORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = static_cast<WORD>(y * 4 + x + 1);
  src->UnlockRect();
  IDirect3DSurface8* level = nullptr;
  dst->GetSurfaceLevel(0, &level);
  // The 2 x 2 source block from (1, 1) to (2, 2) lands at (5, 6) to (6, 7) in the texture.
  const RECT from{1, 1, 3, 3};
  const POINT to{5, 6};
  ASSERT_EQ(dev_->CopyRects(src, &from, 1, level, &to), D3D_OK);
  ASSERT_EQ(dst->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  auto at = [&](int x, int y) { return reinterpret_cast<const WORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x]; };
  // Texture (5, 6) came from source (1, 1), giving 6. Texture (6, 7) came from source (2, 2),
  // giving 11.
  EXPECT_EQ(at(5, 6), 1 * 4 + 1 + 1);
  EXPECT_EQ(at(6, 7), 2 * 4 + 2 + 1);
  // Texel (4, 6) sits just left of the copied block.
  EXPECT_EQ(at(4, 6), 0);
  dst->UnlockRect(0);
  // Formats must match; rectangles must fit.
  IDirect3DSurface8* other = nullptr;
  dev_->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &other);
  // Null rectangles ask for the whole surface. The copy fails because R5G6B5 and A8R8G8B8 differ.
  EXPECT_EQ(dev_->CopyRects(src, nullptr, 0, other, nullptr), D3DERR_INVALIDCALL);
  const POINT off{7, 7};
  // A 2 x 2 block at (7, 7) would reach column and row 8 of an 8 x 8 level.
  EXPECT_EQ(dev_->CopyRects(src, &from, 1, level, &off), D3DERR_INVALIDCALL);
  other->Release();
  level->Release();
  dst->Release();
  src->Release();
}

// A render target copied into a managed texture: what the texture draws and what its locks
// see agree, through several copies and a lock that writes part of it in between.
TEST_F(ResourceTest, CopyRectsFromARenderTargetIntoAManagedTextureIsSeenByDrawsAndLocks) {
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(dev_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface8 *rts = nullptr, *bb = nullptr, *level = nullptr;
  rt->GetSurfaceLevel(0, &rts);
  dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  ASSERT_EQ(dev_->SetRenderTarget(rts, nullptr), D3D_OK);
  // Red with alpha 0x80 over the whole 16 x 16 target. The alpha is checked later in the locked
  // bytes.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0);  // red, half alpha
  // Fields are X, Y, width, height, then the depth range. A clear with no rectangles fills only
  // texels 4 to 7 in each direction.
  D3DVIEWPORT8 vp{4, 4, 4, 4, 0, 1};
  dev_->SetViewport(&vp);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);  // green at (4..7, 4..7)
  ASSERT_EQ(dev_->SetRenderTarget(bb, nullptr), D3D_OK);

  // All blue, so any texel left blue was untouched by the copies and the lock.
  IDirect3DTexture8* t = TextureFromPixels(16, 16, std::vector<DWORD>(256, 0xFF0000FF));  // blue
  ASSERT_NE(t, nullptr);
  t->GetSurfaceLevel(0, &level);
  const RECT green{4, 4, 8, 8}, red{0, 0, 4, 4};
  const POINT topLeft{0, 0}, bottomRight{12, 12};
  // The green block (4..7, 4..7) goes to texture texels (0..3, 0..3).
  ASSERT_EQ(dev_->CopyRects(rts, &green, 1, level, &topLeft), D3D_OK);
  // A lock of part of it after the copy keeps the copy around it.
  D3DLOCKED_RECT lr{};
  const RECT middle{8, 8, 12, 12};
  // Texels 8 to 11 in each direction are written white through the lock, between the two copies.
  ASSERT_EQ(t->LockRect(0, &lr, &middle, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFFFFFF;
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  // The red corner (0..3, 0..3) of the target goes to texels (12..15, 12..15).
  ASSERT_EQ(dev_->CopyRects(rts, &red, 1, level, &bottomRight), D3D_OK);

  struct Want {
    int x, y;
    DWORD argb;
  };
  // Expected results: green at (0, 0) to (3, 3), white at (8, 8) to (11, 11), and half-alpha red
  // at (12, 12) to (15, 15). (4, 4) and (15, 0) stay blue.
  const Want wants[] = {{0, 0, 0xFF00FF00}, {3, 3, 0xFF00FF00}, {4, 4, 0xFF0000FF}, {8, 8, 0xFFFFFFFF},
                        {11, 11, 0xFFFFFFFF}, {12, 12, 0x80FF0000}, {15, 15, 0x80FF0000}, {15, 0, 0xFF0000FF}};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (const Want& w : wants)
    EXPECT_EQ(reinterpret_cast<const DWORD*>(static_cast<BYTE*>(lr.pBits) + w.y * lr.Pitch)[w.x], w.argb)
        << "locked at " << w.x << "," << w.y;
  t->UnlockRect(0);

  // Drawn 4x larger with point sampling onto the back buffer.
  ASSERT_EQ(DrawOverBackBuffer(dev_, t), D3D_OK);
  const auto px = ReadBackBuffer();
  for (const Want& w : wants) {
    const Rgba c = Unpack(w.argb);
    // Pixel (4x + 2, 4y + 2) lies inside texel (x, y)'s 4 x 4 block and away from its edges.
    EXPECT_TRUE(Near(px[(w.y * 4 + 2) * kSize + w.x * 4 + 2], c.r / 255.f, c.g / 255.f, c.b / 255.f, 1, 1))
        << "drawn at " << w.x << "," << w.y;
  }
  // References are dropped last to first. The back buffer reference comes from GetBackBuffer.
  level->Release();
  t->Release();
  bb->Release();
  rts->Release();
  rt->Release();
}

TEST_F(ResourceTest, UpdateTextureCopiesEveryFaceAndLevel) {
  IDirect3DCubeTexture8 *staging = nullptr, *target = nullptr;
  // The 8-wide staging chain has four levels (8, 4, 2, 1) and the 4-wide target has three (4, 2,
  // 1).
  ASSERT_EQ(dev_->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
  ASSERT_EQ(dev_->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
  for (DWORD face = 0; face < 6; ++face)
    for (UINT level = 0; level < staging->GetLevelCount(); ++level) {
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(staging->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &lr, nullptr, 0), D3D_OK);
      *static_cast<DWORD*>(lr.pBits) = face * 16 + level;
      staging->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
    }
  ASSERT_EQ(dev_->UpdateTexture(staging, target), D3D_OK);
  // The 4x4 target takes the source's levels from its 4x4 one on.
  D3DLOCKED_RECT lr{};
  // Target level 1 is 2 x 2, which matches staging level 2. NEGATIVE_Y is face 3, so the expected
  // value is 3 * 16 + 2.
  ASSERT_EQ(target->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(*static_cast<DWORD*>(lr.pBits), 3u * 16 + 2);
  target->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 1);
  EXPECT_EQ(dev_->UpdateTexture(target, staging), D3DERR_INVALIDCALL);  // fewer levels than the destination
  target->Release();
  staging->Release();
}

TEST_F(ResourceTest, CopyRectsFromTheBackBufferReadsWhatWasCleared) {
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0), D3D_OK);
  // Viewport X = 8, Y = 16, 4 x 4, so the red clear covers pixels 8 to 11 across and 16 to 19
  // down.
  D3DVIEWPORT8 vp{8, 16, 4, 4, 0, 1};
  ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 0, 0), 1.0f, 0), D3D_OK);  // viewport only
  // Into a render-target texture too (GL to GL), at another place.
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(dev_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface8 *rts = nullptr, *bb = nullptr;
  rt->GetSurfaceLevel(0, &rts);
  dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  const RECT from{6, 14, 10, 18};
  const POINT to{1, 2};
  // The 4 x 4 source block starting at (6, 14) lands at (1, 2), so source (x, y) ends up at (x -
  // 5, y - 12).
  ASSERT_EQ(dev_->CopyRects(bb, &from, 1, rts, &to), D3D_OK);
  const auto copied = Read(rts);
  EXPECT_TRUE(Near(copied[2 * 16 + 1], 10 / 255.f, 20 / 255.f, 30 / 255.f, 1));  // from (6, 14): outside the viewport
  EXPECT_TRUE(Near(copied[4 * 16 + 3], 200 / 255.f, 0, 0, 1));                   // from (8, 16): inside
  EXPECT_TRUE(Near(copied[5 * 16 + 4], 200 / 255.f, 0, 0, 1));                   // from (9, 17)
  bb->Release();
  rts->Release();
  rt->Release();
  // The copy must leave the back buffer as cleared. Opposite corners of the viewport are red,
  // while just below and just right of it are the first clear colour.
  const auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(px[16 * kSize + 8], 200 / 255.f, 0, 0, 1));
  EXPECT_TRUE(Near(px[19 * kSize + 11], 200 / 255.f, 0, 0, 1));
  EXPECT_TRUE(Near(px[20 * kSize + 8], 10 / 255.f, 20 / 255.f, 30 / 255.f, 1));
  EXPECT_TRUE(Near(px[16 * kSize + 12], 10 / 255.f, 20 / 255.f, 30 / 255.f, 1));
}

TEST_F(ResourceTest, BufferLocksStayInsideTheBuffer) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(1000, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  BYTE* p = nullptr;
  // DISCARD over all 1000 bytes must hand back memory.
  EXPECT_EQ(vb->Lock(0, 1000, &p, D3DLOCK_DISCARD), D3D_OK);
  EXPECT_NE(p, nullptr);
  vb->Unlock();
  // 900 + 101 = 1001 bytes passes the end. A failed lock leaves the pointer null.
  EXPECT_EQ(vb->Lock(900, 101, &p, D3DLOCK_NOOVERWRITE), D3DERR_INVALIDCALL);
  EXPECT_EQ(p, nullptr);
  // An offset past the end fails even with zero size.
  EXPECT_EQ(vb->Lock(1001, 0, &p, 0), D3DERR_INVALIDCALL);
  D3DVERTEXBUFFER_DESC d{};
  vb->GetDesc(&d);
  EXPECT_EQ(d.Size, 1000u);
  EXPECT_EQ(d.Usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
  EXPECT_EQ(d.Type, D3DRTYPE_VERTEXBUFFER);
  // Draws may not reach past the end of the buffer either: 1000 bytes hold 50 vertices of 20.
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // A stride of 20 is the XYZRHW | DIFFUSE vertex, giving vertices 0 to 49.
  dev_->SetStreamSource(0, vb, 20);
  dev_->BeginScene();
  // A triangle from vertex 47 uses 47 to 49 and fits. From 48 it would need vertex 50.
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 47, 1), D3D_OK);
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 48, 1), D3DERR_INVALIDCALL);
  // A strip of 49 triangles needs 51 vertices.
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 49), D3DERR_INVALIDCALL);
  // A start so large that start + count wraps round to a small number is still past the end.
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFFFu, 1), D3DERR_INVALIDCALL);
  // Indices too: each must name a vertex inside the buffer, counting the base vertex index.
  IDirect3DIndexBuffer8* ib = nullptr;
  // 12 bytes hold six 16-bit indices.
  ASSERT_EQ(dev_->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  // A size of 0 locks the whole buffer.
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  const WORD idx[6] = {0, 1, 2, 47, 48, 49};
  std::memcpy(p, idx, sizeof(idx));
  ib->Unlock();
  dev_->SetIndices(ib, 0);
  // Indices 0 to 49 with base vertex 0 all name vertices inside the 50.
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 50, 0, 2), D3D_OK);
  // Base vertex 1 moves the first triangle to vertices 1 to 3, still inside.
  dev_->SetIndices(ib, 1);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 50, 3, 1), D3DERR_INVALIDCALL);  // 49 + 1
  // Two triangles from index 3 need indices 3 to 8, but only six exist.
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 50, 3, 2), D3DERR_INVALIDCALL);  // past the indices
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 50, 0xFFFFFFFEu, 1), D3DERR_INVALIDCALL);  // wraps
  // Three 20-byte vertices. Index 3 names a fourth one that is not in the array.
  const float v3[3][5] = {};
  const WORD far[3] = {0, 1, 3};
  EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, far, D3DFMT_INDEX16, v3, 20), D3DERR_INVALIDCALL);
  dev_->EndScene();
  // Stream and index bindings are cleared before the buffers are released.
  dev_->SetIndices(nullptr, 0);
  ib->Release();
  dev_->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

// Ring use of one dynamic buffer within a frame: DISCARD at the start, NOOVERWRITE appends, a
// lock that does not fit wraps with DISCARD mid-frame. Every quad drawn must stay as drawn.
TEST_F(ResourceTest, RingLockedBuffersKeepEveryDrawOfTheFrame) {
  struct V {
    float x, y, z, rhw;
    DWORD colour;
  };
  // 80 bytes per quad. The buffer is 168 bytes: two quads and 8 spare, too little for a third.
  constexpr UINT kQuad = 4 * sizeof(V);
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(2 * kQuad + 8, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  // 24 bytes hold twelve indices, two quads' worth.
  ASSERT_EQ(dev_->CreateIndexBuffer(2 * 6 * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                    D3DPOOL_DEFAULT, &ib),
            D3D_OK);
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetStreamSource(0, vb, sizeof(V));
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev_->BeginScene();
  const DWORD colours[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
  UINT vbOffset = 0, ibOffset = 0;
  for (int i = 0; i < 5; ++i) {
    // Quads are 8 pixels wide, at x = 2, 14, 26, 38 and 50, on rows 8 to 16.
    const float x0 = 2.0f + 12.0f * i, x1 = x0 + 8;
    const V quad[4] = {{x0, 8, 0.5f, 1, colours[i]}, {x1, 8, 0.5f, 1, colours[i]}, {x0, 16, 0.5f, 1, colours[i]},
                       {x1, 16, 0.5f, 1, colours[i]}};
    DWORD flags = D3DLOCK_NOOVERWRITE;
    // Vertex offsets go 0 (DISCARD), 80, then 160 + 80 > 168 wraps to 0 with DISCARD, then 80,
    // then 0 again.
    if (i == 0 || vbOffset + kQuad > 2 * kQuad + 8) {
      vbOffset = 0;
      flags = D3DLOCK_DISCARD;
    }
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(vbOffset, kQuad, &p, flags), D3D_OK);
    std::memcpy(p, quad, kQuad);
    vb->Unlock();
    // Indices ring the same way, relative to the quad's first vertex (the base vertex index).
    DWORD iflags = D3DLOCK_NOOVERWRITE;
    // Index offsets follow the same pattern: 0, 6, then 12 wraps to 0, then 6, then 0.
    if (i == 0 || ibOffset + 6 > 12) {
      ibOffset = 0;
      iflags = D3DLOCK_DISCARD;
    }
    // ibOffset counts 16-bit indices, so the byte offset is twice it.
    ASSERT_EQ(ib->Lock(ibOffset * 2, 12, &p, iflags), D3D_OK);
    const WORD idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, idx, sizeof(idx));
    ib->Unlock();
    // The base vertex index is vbOffset / 20, which is 0 or 4. Indices 0 to 3 then reach the quad
    // just written.
    dev_->SetIndices(ib, vbOffset / sizeof(V));
    ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, ibOffset, 2), D3D_OK);
    vbOffset += kQuad;
    ibOffset += 6;
  }
  dev_->EndScene();
  const auto px = ReadBackBuffer();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Column x0 + 4 on row 12 lies inside quad i.
    const int x = 2 + 12 * i + 4;
    // Quads 0 and 2 were drawn from offset 0 before a later DISCARD rewrote it. Each must still
    // show its own colour.
    EXPECT_EQ(px[12 * kSize + x] & 0xFFFFFF, colours[i] & 0xFFFFFF);
  }
  dev_->SetStreamSource(0, nullptr, 0);
  dev_->SetIndices(nullptr, 0);
  ib->Release();
  vb->Release();
}

TEST_F(ResourceTest, CubeTexturesAndDepthSurfacesLargerThanTheTarget) {
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(dev_->CreateCubeTexture(16, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  // 16, 8, 4, 2, 1 gives five levels.
  EXPECT_EQ(cube->GetLevelCount(), 5u);
  IDirect3DSurface8* face = nullptr;
  // Level 2 of a 16-wide face is 16 >> 2 = 4 wide.
  ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 2, &face), D3D_OK);
  D3DSURFACE_DESC d{};
  face->GetDesc(&d);
  EXPECT_EQ(d.Width, 4u);
  face->Release();
  cube->Release();

  // A 32x32 render target with the 64x64 depth surface: depth still tests.
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(dev_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface8 *rts = nullptr, *depth = nullptr;
  rt->GetSurfaceLevel(0, &rts);
  dev_->GetDepthStencilSurface(&depth);
  // The 32 x 32 target is paired with the device's own depth surface, which is larger than it.
  ASSERT_EQ(dev_->SetRenderTarget(rts, depth), D3D_OK);
  D3DVIEWPORT8 vp{};
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);  // the viewport follows the new target
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  struct V {
    float x, y, z, rhw;
    DWORD c;
  };
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // The green quad at depth 0.2 is drawn first and the red one at 0.7 second. The centre stays
  // green only if depth testing still works with the larger depth surface.
  const V nearQ[4] = {{0, 0, 0.2f, 1, 0xFF00FF00}, {32, 0, 0.2f, 1, 0xFF00FF00}, {0, 32, 0.2f, 1, 0xFF00FF00},
                      {32, 32, 0.2f, 1, 0xFF00FF00}};
  V farQ[4];
  for (int i = 0; i < 4; ++i) farQ[i] = {nearQ[i].x, nearQ[i].y, 0.7f, 1, 0xFFFF0000};
  dev_->BeginScene();
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nearQ, sizeof(V));
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, farQ, sizeof(V));
  dev_->EndScene();
  const auto px = Read(rts);
  EXPECT_TRUE(Near(px[16 * 32 + 16], 0, 1, 0, 1));
  IDirect3DSurface8* bb = nullptr;
  dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // The back buffer and depth surface are restored as the render target before the references
  // taken here are dropped.
  dev_->SetRenderTarget(bb, depth);
  bb->Release();
  depth->Release();
  rts->Release();
  rt->Release();
}

}  // namespace
}  // namespace d3d8test
