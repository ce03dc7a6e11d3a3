// The pixel path under a vertex shader: texture-stage combiner, blending, missing textures and
// render-target textures sampled the right way up.
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

// One colour as four channels from 0 to 1; the expected values below are built from these and
// compared with `Near` against what was read back.
struct Colour {
  float r, g, b, a;
};
// Values as 8-bit channels, so that expectations match what the device stores.
constexpr Colour kDiffuse{204 / 255.f, 102 / 255.f, 51 / 255.f, 153 / 255.f};
constexpr Colour kTexel{64 / 255.f, 128 / 255.f, 191 / 255.f, 128 / 255.f};
// kFactor is loaded as the TEXTUREFACTOR render state in SetUp, and kSpecular goes into vertex
// shader constant 26, which the shader writes to oD1; the combiner then sees them as TFACTOR and
// SPECULAR.
constexpr Colour kFactor{26 / 255.f, 51 / 255.f, 77 / 255.f, 102 / 255.f};
constexpr Colour kSpecular{13 / 255.f, 26 / 255.f, 38 / 255.f, 51 / 255.f};

// Rounds each channel to the nearest 8-bit step and packs it as A, R, G, B. For example, kDiffuse
// gives alpha 153, red 204, green 102 and blue 51, which is 0x99CC6633.
D3DCOLOR Pack(const Colour& c) {
  auto q = [](float v) { return static_cast<DWORD>(std::lround(v * 255)); };
  return D3DCOLOR_ARGB(q(c.a), q(c.r), q(c.g), q(c.b));
}

// The layout matches the declaration in SetUp: a float3 position in register 0, a D3DCOLOR in
// register 1 and a float2 coordinate in register 2. DrawQuad passes sizeof of this struct as the
// stride.
struct TexturedVertex {
  float x, y, z;
  DWORD diffuse;
  float u, v;
};

class PixelPathTest : public DeviceTest {
 protected:
  // Builds a vertex shader that takes the position as four dot products with constants 3 to 6. It
  // passes the diffuse colour through and sends the one texture coordinate to both stages. Every
  // test then draws into a private A8R8G8B8 target texture instead of the back buffer.
  void SetUp() override {
    DeviceTest::SetUp();
    // If the base fixture made no device, nothing here can be created; TearDown also checks dev_
    // before using it.
    if (!dev_) return;
    const std::vector<DWORD> decl = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
    shader_ = MakeVertexShader(decl, R"(
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = v1;
  oD1 = c[26];
  oT0 = v2;
  oT1 = v2;
})");
    ASSERT_NE(shader_, 0u);
    dev_->SetVertexShader(shader_);
    const float specular[4] = {kSpecular.r, kSpecular.g, kSpecular.b, kSpecular.a};
    dev_->SetVertexShaderConstant(26, specular, 1);
    // Z is switched off because the target below is bound with no depth surface.
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev_->SetRenderState(D3DRS_TEXTUREFACTOR, Pack(kFactor));
    // An A8R8G8B8 target keeps alpha, so alpha operations can be read back.
    ASSERT_EQ(dev_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target_),
              D3D_OK);
    // The surface reference taken here is held until TearDown releases it.
    target_->GetSurfaceLevel(0, &targetSurface_);
    ASSERT_EQ(dev_->SetRenderTarget(targetSurface_, nullptr), D3D_OK);
    // Created for every test but bound only by the tests that call SetTexture with it.
    texture_ = SolidTexture(Pack(kTexel));
  }
  // Unbinds both texture stages and puts the back buffer back as the target before the target
  // surface and textures are released, so the device no longer refers to them as bound when they
  // go.
  void TearDown() override {
    if (dev_) {
      dev_->SetTexture(0, nullptr);
      dev_->SetTexture(1, nullptr);
      IDirect3DSurface8* bb = nullptr;
      dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
      dev_->SetRenderTarget(bb, nullptr);
      SafeRelease(bb);
      dev_->DeleteVertexShader(shader_);
    }
    SafeRelease(targetSurface_);
    SafeRelease(target_);
    SafeRelease(texture_);
    DeviceTest::TearDown();
  }

  // A 2x2 managed texture with every texel set to one colour. Rows advance by lr.Pitch rather than
  // 8 bytes, because the pitch may be wider than the row. EXPECT is used instead of ASSERT because
  // an ASSERT cannot sit in a function that returns a value.
  IDirect3DTexture8* SolidTexture(D3DCOLOR colour) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + 4 * x, &colour, 4);
    t->UnlockRect(0);
    return t;
  }

  // A quad over the whole target with the given diffuse colour, then the colour at its centre.
  DWORD DrawQuad(D3DCOLOR diffuse, IDirect3DSurface8* surface = nullptr) {
    // Four strip vertices cover the target from (0,0) to (kSize,kSize), with u and v running from
    // 0 to 1, which gives two triangles.
    const float s = static_cast<float>(kSize);
    const TexturedVertex quad[4] = {{0, 0, 0.5f, diffuse, 0, 0}, {s, 0, 0.5f, diffuse, 1, 0},
                                    {0, s, 0.5f, diffuse, 0, 1}, {s, s, 0.5f, diffuse, 1, 1}};
    LoadScreenTransform();
    EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    // Indexes row kSize/2, column kSize/2; with a size of 64 that is 32*64+32 = 2080. A surface
    // given by the caller is read instead of the target.
    return Read(surface ? surface : targetSurface_)[kSize * kSize / 2 + kSize / 2];
  }

  // Sets all six colour and alpha states of one stage, so that nothing from an earlier case
  // carries over.
  void Stage(DWORD stage, DWORD colorOp, DWORD arg1, DWORD arg2, DWORD alphaOp, DWORD alphaArg1, DWORD alphaArg2) {
    dev_->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
    dev_->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
    dev_->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
    dev_->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    dev_->SetTextureStageState(stage, D3DTSS_ALPHAARG1, alphaArg1);
    dev_->SetTextureStageState(stage, D3DTSS_ALPHAARG2, alphaArg2);
  }

  DWORD shader_ = 0;
  IDirect3DTexture8* target_ = nullptr;
  IDirect3DSurface8* targetSurface_ = nullptr;
  IDirect3DTexture8* texture_ = nullptr;
};

// Clamps to 0..1, as the device does when it stores 8-bit channels.
float Sat(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

TEST_F(PixelPathTest, EachColourOperationGivesItsFormula) {
  const Colour T = kTexel, D = kDiffuse, F = kFactor;
  // With these constants the three products are about -0.075, -0.0002 and -0.075, so 4 times their
  // sum is about -0.6 and saturates to 0. DOTPRODUCT3 is therefore expected to give black with
  // zero alpha.
  const float dot = Sat(4 * ((T.r - .5f) * (D.r - .5f) + (T.g - .5f) * (D.g - .5f) + (T.b - .5f) * (D.b - .5f)));
  struct Case {
    const char* name;
    DWORD op, arg1, arg2;
    Colour want;  // alpha is the stage's SELECTARG1 of the texture unless the op replicates
  };
  // SUBTRACT needs no Sat because each texel channel is above the factor's (64>26, 128>51,
  // 191>77). CURRENT at stage 0 has no earlier stage, so it reads the diffuse colour.
  const Case cases[] = {
      {"SELECTARG1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, {T.r, T.g, T.b, T.a}},
      {"SELECTARG2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, {D.r, D.g, D.b, T.a}},
      {"MODULATE", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, {T.r * D.r, T.g * D.g, T.b * D.b, T.a}},
      {"MODULATE2X", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE,
       {Sat(2 * T.r * D.r), Sat(2 * T.g * D.g), Sat(2 * T.b * D.b), T.a}},
      {"MODULATE4X", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE,
       {Sat(4 * T.r * D.r), Sat(4 * T.g * D.g), Sat(4 * T.b * D.b), T.a}},
      {"ADD", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR, {Sat(T.r + F.r), Sat(T.g + F.g), Sat(T.b + F.b), T.a}},
      {"ADDSIGNED", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE,
       {Sat(T.r + D.r - .5f), Sat(T.g + D.g - .5f), Sat(T.b + D.b - .5f), T.a}},
      {"SUBTRACT", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_TFACTOR, {T.r - F.r, T.g - F.g, T.b - F.b, T.a}},
      {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR,
       {T.r * D.a + F.r * (1 - D.a), T.g * D.a + F.g * (1 - D.a), T.b * D.a + F.b * (1 - D.a), T.a}},
      {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR,
       {D.r * T.a + F.r * (1 - T.a), D.g * T.a + F.g * (1 - T.a), D.b * T.a + F.b * (1 - T.a), T.a}},
      {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, {dot, dot, dot, dot}},
      // Arguments and their modifiers.
      {"TFACTOR", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, {F.r, F.g, F.b, T.a}},
      {"SPECULAR", D3DTOP_SELECTARG1, D3DTA_SPECULAR, D3DTA_DIFFUSE, {kSpecular.r, kSpecular.g, kSpecular.b, T.a}},
      {"CURRENT", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, {D.r, D.g, D.b, T.a}},
      {"COMPLEMENT", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
       {1 - T.r, 1 - T.g, 1 - T.b, T.a}},
      {"ALPHAREPLICATE", D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTA_TEXTURE,
       {D.a, D.a, D.a, T.a}},
  };
  dev_->SetTexture(0, texture_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The alpha operation stays SELECTARG1 of the texture for every case, which is why most
    // expectations end in T.a.
    Stage(0, c.op, c.arg1, c.arg2, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    EXPECT_TRUE(Near(DrawQuad(Pack(D)), c.want.r, c.want.g, c.want.b, c.want.a));
  }
}

TEST_F(PixelPathTest, AlphaOperationsAndDisabledStages) {
  dev_->SetTexture(0, texture_);
  const Colour T = kTexel, D = kDiffuse;
  // Alpha from a modulate while colour selects the texture.
  Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // The expected alpha is 128/255 * 153/255, about 0.30, while the colour stays the texel's.
  EXPECT_TRUE(Near(DrawQuad(Pack(D)), T.r, T.g, T.b, T.a * D.a));
  // Stage 0 disabled: the diffuse colour passes.
  Stage(0, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // A disabled first stage passes the diffuse colour and its alpha 0.6 unchanged.
  EXPECT_TRUE(Near(DrawQuad(Pack(D)), D.r, D.g, D.b, D.a));
  // Two stages: the second modulates the first's result (CURRENT) with the factor.
  Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
  Stage(1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_DIFFUSE);
  // The alpha stays D.a because stage 0 selects the diffuse alpha and stage 1 only selects
  // CURRENT.
  EXPECT_TRUE(Near(DrawQuad(Pack(D)), T.r * kFactor.r, T.g * kFactor.g, T.b * kFactor.b, D.a));
  Stage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
}

TEST_F(PixelPathTest, MissingTextureReadsWhite) {
  dev_->SetTexture(0, nullptr);
  Stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // A stage with no texture samples white (1,1,1,1), so modulating by it leaves the diffuse colour
  // and alpha as they were.
  EXPECT_TRUE(Near(DrawQuad(Pack(kDiffuse)), kDiffuse.r, kDiffuse.g, kDiffuse.b, kDiffuse.a));
}

TEST_F(PixelPathTest, EachBlendOperationOverAKnownBackground) {
  // The background is opaque and the source alpha is 128/255, about 0.502, so the blend weights
  // are close to half each.
  const Colour B{100 / 255.f, 150 / 255.f, 50 / 255.f, 1};
  const Colour S{200 / 255.f, 60 / 255.f, 120 / 255.f, 128 / 255.f};
  const float a = S.a;
  struct Case {
    const char* name;
    DWORD op;
    Colour want;
  };
  // sign > 0 adds, sign < 0 subtracts the background term, and 0 subtracts the source term. For
  // example, ADD red gives about 0.394+0.195 = 0.589, while SUBTRACT green gives 0.118-0.293,
  // which clamps to 0.
  auto mix = [&](float s, float b, int sign) {
    return Sat(sign > 0 ? s * a + b * (1 - a) : sign < 0 ? s * a - b * (1 - a) : b * (1 - a) - s * a);
  };
  const Case cases[] = {
      {"ADD", D3DBLENDOP_ADD, {mix(S.r, B.r, 1), mix(S.g, B.g, 1), mix(S.b, B.b, 1), 0}},
      {"SUBTRACT", D3DBLENDOP_SUBTRACT, {mix(S.r, B.r, -1), mix(S.g, B.g, -1), mix(S.b, B.b, -1), 0}},
      {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT, {mix(S.r, B.r, 0), mix(S.g, B.g, 0), mix(S.b, B.b, 0), 0}},
      {"MIN", D3DBLENDOP_MIN, {std::min(S.r, B.r), std::min(S.g, B.g), std::min(S.b, B.b), 0}},
      {"MAX", D3DBLENDOP_MAX, {std::max(S.r, B.r), std::max(S.g, B.g), std::max(S.b, B.b), 0}},
  };
  Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The background is cleared again before each case, so each blend starts from B and not from
    // the previous result.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, Pack(B), 1.0f, 0);
    dev_->SetRenderState(D3DRS_BLENDOP, c.op);
    EXPECT_TRUE(Near(DrawQuad(Pack(S)), c.want.r, c.want.g, c.want.b, 0, 3, false));
  }
  // BOTHINVSRCALPHA sets both factors from the source blend alone.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, Pack(B), 1.0f, 0);
  dev_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  // The expectation shows the source weighted by 1-a and the destination by a, with the ZERO
  // destination factor having no effect.
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BOTHINVSRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  EXPECT_TRUE(Near(DrawQuad(Pack(S)), S.r * (1 - a) + B.r * a, S.g * (1 - a) + B.g * a, S.b * (1 - a) + B.b * a, 0, 3,
                   false));
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

TEST_F(PixelPathTest, AlphaTestDiscardsBelowTheReference) {
  Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
  // Opaque black ground: a discarded pixel reads back as (0,0,0,1).
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
  dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  // Pack rounds kDiffuse alpha to exactly 153, so the reference sits right on the boundary between
  // GREATER and GREATEREQUAL.
  dev_->SetRenderState(D3DRS_ALPHAREF, 153);
  EXPECT_TRUE(Near(DrawQuad(Pack(kDiffuse)), 0, 0, 0, 1));  // alpha 153 is not greater than 153
  dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  EXPECT_TRUE(Near(DrawQuad(Pack(kDiffuse)), kDiffuse.r, kDiffuse.g, kDiffuse.b, kDiffuse.a));
  dev_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

TEST_F(PixelPathTest, RenderTargetTextureKeepsItsRowsTheRightWayUp) {
  // Into the texture: red over the top half, green below.
  Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 255, 0), 1.0f, 0);
  const D3DRECT top{0, 0, static_cast<LONG>(kSize), static_cast<LONG>(kSize / 2)};
  // Green is cleared over the whole texture first, then red over rows 0 to kSize/2.
  dev_->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 255, 0, 0), 1.0f, 0);
  // Then the texture drawn over the whole back buffer with v = 0 at the top.
  IDirect3DSurface8* bb = nullptr;
  dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  dev_->SetRenderTarget(bb, nullptr);
  dev_->SetTexture(0, target_);
  Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // The centre value is ignored; bb is passed so that the back buffer is read rather than the
  // texture now being sampled.
  DrawQuad(0xFFFFFFFF, bb);
  const auto px = Read(bb);
  // Row 2 is near the top and row kSize-3 near the bottom, both at column 10, well inside their
  // halves.
  EXPECT_TRUE(Near(px[2 * kSize + 10], 1, 0, 0, 1));
  EXPECT_TRUE(Near(px[(kSize - 3) * kSize + 10], 0, 1, 0, 1));
  // A texture filled through a lock reads the same way: row 0 at the top.
  IDirect3DTexture8* locked = nullptr;
  ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &locked), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(locked->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // In R5G6B5, 0x001F is full blue and 0xF800 full red; each texel takes 2 bytes, and rows
      // advance by lr.Pitch.
      const WORD v = y < 2 ? 0x001F : 0xF800;  // blue on top, red below
      std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + 2 * x, &v, 2);
    }
  locked->UnlockRect(0);
  dev_->SetTexture(0, locked);
  DrawQuad(0xFFFFFFFF, bb);
  const auto px2 = Read(bb);
  EXPECT_TRUE(Near(px2[2 * kSize + 10], 0, 0, 1, 1));
  EXPECT_TRUE(Near(px2[(kSize - 3) * kSize + 10], 1, 0, 0, 1));
  // Unbound before the Release on the next line.
  dev_->SetTexture(0, nullptr);
  locked->Release();
  bb->Release();
}

}  // namespace
}  // namespace d3d8test
