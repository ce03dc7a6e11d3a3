// Direct3D 8 default states and state blocks.
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

using StateTest = DeviceTest;

// Reads back render states and texture-stage states from a fresh device and checks each against
// the value in its table row. It then checks the view transform's diagonal and a set of caps
// minimums.
TEST_F(StateTest, StatesStartAtDirect3DDefaults) {
  struct Rs {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  const Rs rs[] = {{D3DRS_ZENABLE, D3DZB_TRUE},        {D3DRS_FILLMODE, D3DFILL_SOLID},
                   {D3DRS_ZWRITEENABLE, TRUE},          {D3DRS_SRCBLEND, D3DBLEND_ONE},
                   {D3DRS_DESTBLEND, D3DBLEND_ZERO},    {D3DRS_CULLMODE, D3DCULL_CCW},
                   {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},     {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
                   {D3DRS_ALPHABLENDENABLE, FALSE},     {D3DRS_LIGHTING, TRUE},
                   {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},   {D3DRS_COLORWRITEENABLE, 0xF},
                   {D3DRS_BLENDOP, D3DBLENDOP_ADD},     {D3DRS_POINTSIZE, 0x3F800000},
                   {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_STENCILMASK, 0xFFFFFFFF}};
  for (const Rs& r : rs) {
    // The sentinel matches no expected default, so a Get that returns D3D_OK without writing still
    // fails the comparison.
    DWORD v = 12345;
    // ASSERT stops the test at the first refused Get; the EXPECT below only reports and lets the
    // remaining rows run.
    ASSERT_EQ(dev_->GetRenderState(r.state, &v), D3D_OK);
    EXPECT_EQ(v, r.value) << "render state " << r.state;
  }
  struct Tss {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  // Stage 0 and the later stages start with different operations, and each stage's TEXCOORDINDEX
  // starts equal to its own stage number (3 on stage 3).
  const Tss tss[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE},     {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                     {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},   {2, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                     {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},     {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
                     {3, D3DTSS_TEXCOORDINDEX, 3},             {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
                     {0, D3DTSS_MAGFILTER, D3DTEXF_POINT},     {0, D3DTSS_MIPFILTER, D3DTEXF_NONE}};
  for (const Tss& t : tss) {
    DWORD v = 12345;
    ASSERT_EQ(dev_->GetTextureStageState(t.stage, t.type, &v), D3D_OK);
    EXPECT_EQ(v, t.value) << "stage " << t.stage << " state " << t.type;
  }
  // The matrix starts zeroed, so 1.0 at _11 and _44 can only come from GetTransform; its return
  // value is not checked here.
  D3DMATRIX m{};
  dev_->GetTransform(D3DTS_VIEW, &m);
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._44, 1.0f);
  D3DCAPS8 caps{};
  // Caps are checked as lower bounds, so a device reporting more passes; NULLREFERENCE is the one
  // bit that must be absent.
  ASSERT_EQ(dev_->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_GE(caps.VertexShaderVersion, static_cast<DWORD>(D3DVS_VERSION(1, 1)));
  EXPECT_GE(caps.PixelShaderVersion, static_cast<DWORD>(D3DPS_VERSION(1, 1)));
  EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
  EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
  EXPECT_GT(caps.MaxPointSize, 1.0f);
}

// Records a block, applies it, re-captures it and deletes it, checking at each step which values
// the device ends up holding.
TEST_F(StateTest, RecordedBlocksApplyWhatWasRecorded) {
  ASSERT_EQ(dev_->BeginStateBlock(), D3D_OK);
  // Nested recording is refused, and the first recording keeps going.
  EXPECT_EQ(dev_->BeginStateBlock(), D3DERR_INVALIDCALL);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  DWORD token = 0;
  // The token is the handle that Apply, Capture and Delete take below.
  ASSERT_EQ(dev_->EndStateBlock(&token), D3D_OK);
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CCW));  // recording does not change the device
  ASSERT_EQ(dev_->ApplyStateBlock(token), D3D_OK);
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_NONE));
  dev_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_ADD));
  // Capture takes the current values of the recorded states only.
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  // ZFUNC was never recorded into this block, so the capture ignores it.
  dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  ASSERT_EQ(dev_->CaptureStateBlock(token), D3D_OK);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  // Apply restores CULLMODE to the captured CW, but ZFUNC keeps the LESS set just before.
  dev_->ApplyStateBlock(token);
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CW));
  dev_->GetRenderState(D3DRS_ZFUNC, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCMP_LESS));
  EXPECT_EQ(dev_->DeleteStateBlock(token), D3D_OK);
  // After deletion the token is no longer accepted.
  EXPECT_EQ(dev_->ApplyStateBlock(token), D3DERR_INVALIDCALL);
}

// Checks that an ALL block and a PIXELSTATE block snapshot their kinds of state when created,
// texture binding included, and that deleting them drops their texture references.
TEST_F(StateTest, CreatedBlocksCoverTheirKindOfState) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  dev_->SetTexture(0, t);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);  // pixel state
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);              // vertex state
  DWORD all = 0, pixel = 0;
  // A created block takes the device's current values at creation, not at apply time.
  ASSERT_EQ(dev_->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  ASSERT_EQ(dev_->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
  dev_->SetTexture(0, nullptr);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Only SRCBLEND comes back from the pixel block; LIGHTING keeps the TRUE set just above.
  dev_->ApplyStateBlock(pixel);
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  dev_->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, static_cast<DWORD>(TRUE));  // not a pixel state
  // The ALL block restores LIGHTING and rebinds t on stage 0.
  dev_->ApplyStateBlock(all);
  dev_->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, static_cast<DWORD>(FALSE));
  IDirect3DBaseTexture8* bound = nullptr;
  dev_->GetTexture(0, &bound);
  EXPECT_EQ(bound, t);
  // GetTexture returns an added reference, which has to be released before the count check at the
  // end.
  SafeRelease(bound);
  // Stage 0 is unbound, so only the two blocks can still hold t.
  dev_->SetTexture(0, nullptr);
  dev_->DeleteStateBlock(all);
  dev_->DeleteStateBlock(pixel);
  EXPECT_EQ(t->Release(), 0u);  // the deleted blocks let it go
}

// The text font keeps two recorded blocks of the same states: one captures the caller's values
// before drawing, the other holds the font's own; applying the first afterwards restores the
// caller exactly, texture included.
TEST_F(StateTest, FontBlocksSaveTheCallersStatesAndRestoreThem) {
  // One row per state, with the font's value and the caller's value; the two differ in every row,
  // so a state left unrestored shows up.
  struct Setting {
    bool stage;  // a stage-0/1 state, else a render state
    // stageIndex is read only when stage is true.
    DWORD stageIndex, state, font, caller;
  };
  const Setting settings[] = {
      {false, 0, D3DRS_ALPHABLENDENABLE, TRUE, FALSE},
      {false, 0, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
      {false, 0, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO},
      {false, 0, D3DRS_ALPHATESTENABLE, TRUE, FALSE},
      {false, 0, D3DRS_ALPHAREF, 0x08, 0x80},
      {false, 0, D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL, D3DCMP_LESS},
      {false, 0, D3DRS_FILLMODE, D3DFILL_SOLID, D3DFILL_WIREFRAME},
      {false, 0, D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_NONE},
      {false, 0, D3DRS_ZENABLE, FALSE, TRUE},
      {false, 0, D3DRS_FOGENABLE, FALSE, TRUE},
      {true, 0, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_ADD},
      {true, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TFACTOR},
      {true, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE, D3DTA_SPECULAR},
      {true, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, D3DTOP_SELECTARG2},
      {true, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_TFACTOR},
      {true, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, D3DTA_CURRENT},
      {true, 0, D3DTSS_MINFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR},
      {true, 0, D3DTSS_MAGFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR},
      {true, 0, D3DTSS_TEXCOORDINDEX, 0, 1},
      {true, 1, D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_MODULATE},
      {true, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE, D3DTOP_MODULATE},
  };
  // Binds the texture on stage 0, then writes either the font column or the caller column, in
  // table order.
  auto set = [&](IDirect3DBaseTexture8* texture, bool font) {
    dev_->SetTexture(0, texture);
    for (const Setting& s : settings) {
      const DWORD v = font ? s.font : s.caller;
      if (s.stage)
        dev_->SetTextureStageState(s.stageIndex, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), v);
      else
        dev_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), v);
    }
  };
  auto expectAll = [&](IDirect3DBaseTexture8* texture, bool font) {
    for (const Setting& s : settings) {
      // A sentinel that no row expects, so a Get that writes nothing fails.
      DWORD v = 0xDEAD;
      if (s.stage)
        dev_->GetTextureStageState(s.stageIndex, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), &v);
      else
        dev_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), &v);
      EXPECT_EQ(v, font ? s.font : s.caller) << (s.stage ? "stage state " : "render state ") << s.state;
    }
    IDirect3DBaseTexture8* bound = nullptr;
    dev_->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    SafeRelease(bound);
  };
  // The font's glyphs: transparent on the left (below the reference 8), opaque white on the right.
  IDirect3DTexture8* glyphs = TextureFromPixels(2, 1, {0x04FFFFFF, 0xFFFFFFFF});
  // A single green texel, so the caller's binding differs from the glyph texture.
  IDirect3DTexture8* callers = TextureFromPixels(1, 1, {0xFF00FF00});
  ASSERT_TRUE(glyphs && callers);
  DWORD saved = 0, draw = 0;
  // Both blocks are recorded from the same calls and cover the same states; saved's font values
  // are overwritten by the capture below.
  for (DWORD* block : {&saved, &draw}) {
    ASSERT_EQ(dev_->BeginStateBlock(), D3D_OK);
    set(glyphs, true);
    ASSERT_EQ(dev_->EndStateBlock(block), D3D_OK);
  }

  set(callers, false);
  // Copies the caller's current values, texture included, into saved.
  ASSERT_EQ(dev_->CaptureStateBlock(saved), D3D_OK);
  ASSERT_EQ(dev_->ApplyStateBlock(draw), D3D_OK);
  expectAll(glyphs, true);
  // Drawn through the font's states: the alpha test drops the transparent half, the opaque half
  // is blended in white.
  struct V {
    float x, y, z, rhw;
    DWORD colour;
    float u, v;
  };
  // Pretransformed corners at -0.5 and kSize-0.5 shift the quad by half a pixel, so it covers the
  // whole back buffer while u runs 0 to 1 across it.
  const float e = kSize - 0.5f;
  const V quad[4] = {{-0.5f, -0.5f, 0.9f, 1, 0xFFFFFFFF, 0, 0}, {e, -0.5f, 0.9f, 1, 0xFFFFFFFF, 1, 0},
                     {-0.5f, e, 0.9f, 1, 0xFFFFFFFF, 0, 1}, {e, e, 0.9f, 1, 0xFFFFFFFF, 1, 1}};
  // The blue clear is what the alpha test leaves showing where it rejects pixels.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
  dev_->BeginScene();
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  dev_->EndScene();
  const auto px = ReadBackBuffer();
  // Column 10 lies in the left half and samples the texel with alpha 0x04; that is below ALPHAREF
  // 0x08, so GREATEREQUAL fails and the blue clear (0,0,1) remains.
  EXPECT_TRUE(Near(px[32 * kSize + 10], 0, 0, 1, 1));
  // Column 54 samples the opaque texel; MODULATE with the white diffuse gives white, and SRCALPHA
  // blending at alpha 1 keeps it white.
  EXPECT_TRUE(Near(px[32 * kSize + 54], 1, 1, 1, 1));

  // The font's filtered drawing changes a state inside; the saved block puts everything back.
  dev_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // MINFILTER is one of the recorded states, so the saved block also undoes this change.
  ASSERT_EQ(dev_->ApplyStateBlock(saved), D3D_OK);
  expectAll(callers, false);
  // Captured again while the caller's state differs, the block follows the new values.
  dev_->SetRenderState(D3DRS_ALPHAREF, 0x40);
  // Re-capturing replaces saved's ALPHAREF of 0x80 with 0x40.
  ASSERT_EQ(dev_->CaptureStateBlock(saved), D3D_OK);
  // draw sets ALPHAREF to 0x08, then saved has to bring 0x40 back.
  dev_->ApplyStateBlock(draw);
  dev_->ApplyStateBlock(saved);
  DWORD ref = 0;
  dev_->GetRenderState(D3DRS_ALPHAREF, &ref);
  EXPECT_EQ(ref, 0x40u);

  // Unbinding leaves the two blocks as the only holders of the textures.
  dev_->SetTexture(0, nullptr);
  EXPECT_EQ(dev_->DeleteStateBlock(saved), D3D_OK);
  EXPECT_EQ(dev_->DeleteStateBlock(draw), D3D_OK);
  EXPECT_EQ(glyphs->Release(), 0u);  // the blocks held it until deleted
  EXPECT_EQ(callers->Release(), 0u);
}

// Checks that the caps offer no patches, that the patch calls return NOTAVAILABLE, and that a
// buffer created for patches still works as a vertex buffer.
TEST_F(StateTest, PatchesAreNotOfferedAndRefusedPlainly) {
  // No layer draws patches: the caps say so, and the calls fail with NOTAVAILABLE rather than
  // pretending to draw. A buffer made for patches is still an ordinary vertex buffer.
  D3DCAPS8 caps{};
  ASSERT_EQ(dev_->GetDeviceCaps(&caps), D3D_OK);
  // None of the three patch capability bits may be set.
  EXPECT_FALSE(caps.DevCaps & (D3DDEVCAPS_RTPATCHES | D3DDEVCAPS_NPATCHES | D3DDEVCAPS_QUINTICRTPATCHES));
  const float segments[4] = {4, 4, 4, 4};
  D3DRECTPATCH_INFO info{};
  // Handle 1 and a zeroed info are enough; the call has to fail before drawing anything.
  EXPECT_EQ(dev_->DrawRectPatch(1, segments, &info), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(dev_->DeletePatch(1), D3DERR_NOTAVAILABLE);
  IDirect3DVertexBuffer8* vb = nullptr;
  // Creation with patch usage succeeds, and GetDesc reports the same usage back.
  ASSERT_EQ(dev_->CreateVertexBuffer(256, D3DUSAGE_RTPATCHES, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RTPATCHES));
  // A count of 0 shows nothing else took a reference to the buffer.
  EXPECT_EQ(vb->Release(), 0u);
}

}  // namespace
}  // namespace d3d8test
