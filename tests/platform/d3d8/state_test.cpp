// Direct3D 8 default states and state blocks.
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

using StateTest = DeviceTest;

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
    DWORD v = 12345;
    ASSERT_EQ(dev_->GetRenderState(r.state, &v), D3D_OK);
    EXPECT_EQ(v, r.value) << "render state " << r.state;
  }
  struct Tss {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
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
  D3DMATRIX m{};
  dev_->GetTransform(D3DTS_VIEW, &m);
  EXPECT_EQ(m._11, 1.0f);
  EXPECT_EQ(m._44, 1.0f);
  D3DCAPS8 caps{};
  ASSERT_EQ(dev_->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_GE(caps.VertexShaderVersion, static_cast<DWORD>(D3DVS_VERSION(1, 1)));
  EXPECT_GE(caps.PixelShaderVersion, static_cast<DWORD>(D3DPS_VERSION(1, 1)));
  EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
  EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
  EXPECT_GT(caps.MaxPointSize, 1.0f);
}

TEST_F(StateTest, RecordedBlocksApplyWhatWasRecorded) {
  ASSERT_EQ(dev_->BeginStateBlock(), D3D_OK);
  EXPECT_EQ(dev_->BeginStateBlock(), D3DERR_INVALIDCALL);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  DWORD token = 0;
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
  dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  ASSERT_EQ(dev_->CaptureStateBlock(token), D3D_OK);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  dev_->ApplyStateBlock(token);
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CW));
  dev_->GetRenderState(D3DRS_ZFUNC, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCMP_LESS));
  EXPECT_EQ(dev_->DeleteStateBlock(token), D3D_OK);
  EXPECT_EQ(dev_->ApplyStateBlock(token), D3DERR_INVALIDCALL);
}

TEST_F(StateTest, CreatedBlocksCoverTheirKindOfState) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  dev_->SetTexture(0, t);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);  // pixel state
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);              // vertex state
  DWORD all = 0, pixel = 0;
  ASSERT_EQ(dev_->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  ASSERT_EQ(dev_->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
  dev_->SetTexture(0, nullptr);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->ApplyStateBlock(pixel);
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  dev_->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, static_cast<DWORD>(TRUE));  // not a pixel state
  dev_->ApplyStateBlock(all);
  dev_->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, static_cast<DWORD>(FALSE));
  IDirect3DBaseTexture8* bound = nullptr;
  dev_->GetTexture(0, &bound);
  EXPECT_EQ(bound, t);
  SafeRelease(bound);
  dev_->SetTexture(0, nullptr);
  dev_->DeleteStateBlock(all);
  dev_->DeleteStateBlock(pixel);
  EXPECT_EQ(t->Release(), 0u);  // the deleted blocks let it go
}

}  // namespace
}  // namespace d3d8test
