// The pixel shaders the blur mixer and the bump-mapped model layer ship, read from their source
// files: luminance, four-stage averages of turned and zoomed copies, thresholds, and the
// dependent lookup of per-pixel bump lighting. Each is checked against its formula.
#include "D3D8Fixture.h"
#include "source_file.h"

namespace d3d8test {
namespace {

using testsupport::SourceFile;

struct QuadVertex {
  float x, y, z, u, v;
};

float Lum(float r, float g, float b) { return 0.3f * r + 0.59f * g + 0.11f * b; }
float Sat(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

class PixelShaderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (!dev_) return;
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev_->BeginScene();
  }
  void TearDown() override {
    if (dev_) {
      dev_->EndScene();
      dev_->SetPixelShader(0);
      dev_->SetVertexShader(D3DFVF_XYZ);
      for (DWORD s = 0; s < 4; ++s) dev_->SetTexture(s, nullptr);
      for (DWORD h : pixelShaders_) dev_->DeletePixelShader(h);
      for (DWORD h : vertexShaders_) dev_->DeleteVertexShader(h);
    }
    for (auto* t : textures_) SafeRelease(t);
    DeviceTest::TearDown();
  }

  DWORD PixelShader(const std::string& body) {
    const auto blob = ShaderBlob(D3DPS_VERSION(1, 1), body);
    DWORD h = 0;
    EXPECT_EQ(dev_->CreatePixelShader(blob.data(), &h), D3D_OK);
    pixelShaders_.push_back(h);
    return h;
  }
  DWORD VertexShader(const std::vector<DWORD>& decl, const std::string& body) {
    const DWORD h = MakeVertexShader(decl, body);
    vertexShaders_.push_back(h);
    return h;
  }
  IDirect3DTexture8* Texture(UINT w, UINT h, const std::vector<DWORD>& pixels) {
    IDirect3DTexture8* t = TextureFromPixels(w, h, pixels);
    textures_.push_back(t);
    return t;
  }
  // Point sampling and clamping on the stage, as the layers set them for exact lookups.
  void PointClamp(DWORD stage) {
    dev_->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    dev_->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev_->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    dev_->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  // The whole target with texture coordinates 0 to 1; positions as the shader takes them.
  void DrawQuad(float x0, float y0, float x1, float y1) {
    const QuadVertex q[4] = {{x0, y0, 0.5f, 0, 0}, {x1, y0, 0.5f, 1, 0}, {x0, y1, 0.5f, 0, 1}, {x1, y1, 0.5f, 1, 1}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(QuadVertex)), D3D_OK);
  }
  // As the mixer's scan-line vertex program: position by c3-c6, coordinate sets 0 and 1 = v1.
  void SetVertexShaderFor147() {
    const DWORD vs = VertexShader(QuadDeclaration(), SourceFile("plugins/SoftBlur_Mixer/shaders/PosTex2.vsh.glsl"));
    ASSERT_NE(vs, 0u);
    dev_->SetVertexShader(vs);
  }
  static std::vector<DWORD> QuadDeclaration() {
    return {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT2), D3DVSD_END()};
  }

  std::vector<DWORD> pixelShaders_, vertexShaders_;
  std::vector<IDirect3DTexture8*> textures_;
};

TEST_F(PixelShaderTest, ScanLinesTakeTheLuminanceOfStageOneTimesStageZero) {
  // Position by c3-c6, both coordinate sets from v1; the picture times the scan-line texture's
  // luminance, whose rows alternate grey 142 and white.
  SetVertexShaderFor147();
  dev_->SetPixelShader(PixelShader(SourceFile("plugins/SoftBlur_Mixer/shaders/ScanLine.psh.glsl")));
  const DWORD picture = D3DCOLOR_XRGB(200, 100, 50);
  dev_->SetTexture(0, Texture(2, 2, std::vector<DWORD>(4, picture)));
  std::vector<DWORD> lines;
  for (UINT y = 0; y < kSize; ++y) lines.push_back(y % 2 ? 0xFFFFFFFF : D3DCOLOR_XRGB(142, 142, 142));
  dev_->SetTexture(1, Texture(1, kSize, lines));
  PointClamp(1);
  LoadScreenTransform();
  DrawQuad(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f);  // each pixel row on its texel row
  const auto px = ReadBackBuffer();
  for (int y : {0, 1, 2, 31, 62, 63}) {
    SCOPED_TRACE(y);
    const float k = y % 2 ? 1.0f : 142 / 255.f;
    EXPECT_TRUE(Near(px[y * kSize + 20], 200 / 255.f * k, 100 / 255.f * k, 50 / 255.f * k, 1));
  }
}

TEST_F(PixelShaderTest, ThresholdKeepsWhatIsBrighterThanTheReference) {
  // saturate((luminance + c2) * c3) with the glow's constants: c2 = -0.49, c3 = 1 / 0.51.
  SetVertexShaderFor147();
  dev_->SetPixelShader(PixelShader(SourceFile("plugins/SoftBlur_Mixer/shaders/Threshold.psh.glsl")));
  const float c2[4] = {-0.49f, -0.49f, -0.49f, 0}, c3[4] = {1.9607843f, 1.9607843f, 1.9607843f, 1.9607843f};
  dev_->SetPixelShaderConstant(2, c2, 1);
  dev_->SetPixelShaderConstant(3, c3, 1);
  const DWORD texels[4] = {D3DCOLOR_XRGB(77, 77, 77), D3DCOLOR_XRGB(255, 255, 255), D3DCOLOR_XRGB(200, 180, 160),
                           D3DCOLOR_XRGB(255, 0, 0)};
  dev_->SetTexture(0, Texture(2, 2, std::vector<DWORD>(texels, texels + 4)));
  PointClamp(0);
  LoadScreenTransform();
  DrawQuad(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f);
  const auto px = ReadBackBuffer();
  const int at[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Rgba t = Unpack(texels[i]);
    const float want = Sat((Lum(t.r / 255.f, t.g / 255.f, t.b / 255.f) - 0.49f) * 1.9607843f);
    EXPECT_TRUE(Near(px[at[i][1] * kSize + at[i][0]], want, want, want, 1));
  }
}

TEST_F(PixelShaderTest, BlurAveragesFourStagesAtCoordinatesTurnedAndZoomedByTheMatrixPowers) {
  // The sound-zoom blur: T0 = v1, T1..T3 = M^k (v1 - c2) + c2 with M the rows c60, c61 (here a
  // zoom by 0.75 about the centre); the pixel shader averages the four stages.
  const DWORD vs = VertexShader(QuadDeclaration(), SourceFile("plugins/SoftBlur_Mixer/shaders/BlurTurn.vsh.glsl"));
  ASSERT_NE(vs, 0u);
  dev_->SetVertexShader(vs);
  dev_->SetPixelShader(PixelShader(SourceFile("plugins/SoftBlur_Mixer/shaders/BlurMean.psh.glsl")));
  const float c2[4] = {0.5f, 0.5f, 0.5f, 0.5f}, m[8] = {0.75f, 0, 0, 0, 0, 0.75f, 0, 0};
  dev_->SetVertexShaderConstant(2, c2, 1);
  dev_->SetVertexShaderConstant(60, m, 2);
  // Eight columns whose red is 32 times the column: the mean tells which columns were read.
  std::vector<DWORD> columns;
  for (int k = 0; k < 8; ++k) columns.push_back(D3DCOLOR_XRGB(32 * k, 0, 0));
  IDirect3DTexture8* t = Texture(8, 1, columns);
  for (DWORD s = 0; s < 4; ++s) {
    dev_->SetTexture(s, t);
    PointClamp(s);
  }
  DrawQuad(-1, 1, 1, -1);
  const auto px = ReadBackBuffer();
  int checked = 0;
  for (int x = 1; x < static_cast<int>(kSize); x += 3) {
    // Pixel x sits at u = x / 64 (clip -1 is pixel 0's centre).
    const float u = x / 64.0f, d = u - 0.5f;
    const float coords[4] = {u, 0.75f * d + 0.5f, 0.5625f * d + 0.5f, 0.421875f * d + 0.5f};
    float red = 0;
    bool onEdge = false;
    for (float c : coords) {
      const float col = c * 8;
      onEdge = onEdge || std::fabs(col - std::round(col)) < 0.02f;
      red += 32 * std::min(7, static_cast<int>(col)) / 255.f / 4;
    }
    if (onEdge) continue;
    SCOPED_TRACE(x);
    EXPECT_TRUE(Near(px[32 * kSize + x], red, 0, 0, 1));
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// The bump-mapped model layer's pair: the vertex program puts the light and the half vector in
// tangent space into T1 and T2; the pixel program reads the normal from stage 0, looks the
// lighting up in stage 2 at (T1.n, T2.n), and adds the stage-3 texture weighted by its alpha.
TEST_F(PixelShaderTest, BumpLightingLooksUpStageTwoAtTheTangentSpaceDotProducts) {
  const std::vector<DWORD> decl = {D3DVSD_STREAM(0),
                                   D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                   D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                   D3DVSD_REG(2, D3DVSDT_FLOAT2),
                                   D3DVSD_REG(3, D3DVSDT_FLOAT3),
                                   D3DVSD_REG(4, D3DVSDT_FLOAT3),
                                   D3DVSD_END()};
  const DWORD vs = VertexShader(decl, SourceFile("plugins/Vym_Bump3DModel_Render/shaders/BumpLight.vsh.glsl"));
  ASSERT_NE(vs, 0u);
  dev_->SetVertexShader(vs);
  dev_->SetPixelShader(PixelShader(SourceFile("plugins/Vym_Bump3DModel_Render/shaders/BumpLight.psh.glsl")));
  // Identity placement and world; light direction into the screen, tilted; eye 2 units back.
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  dev_->SetVertexShaderConstant(3, identity, 4);
  dev_->SetVertexShaderConstant(11, identity, 4);
  const float len = std::sqrt(0.25f + 0.09f + 1.0f);
  const float light[4] = {0.5f / len, -0.3f / len, 1.0f / len, 0}, eye[4] = {0, 0, -2, 1};
  dev_->SetVertexShaderConstant(15, light, 1);
  dev_->SetVertexShaderConstant(21, eye, 1);
  const float c2[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  dev_->SetPixelShaderConstant(2, c2, 1);

  const BYTE bump[3] = {160, 140, 230};
  dev_->SetTexture(0, Texture(2, 2, std::vector<DWORD>(4, D3DCOLOR_XRGB(bump[0], bump[1], bump[2]))));
  // Lookup: grey = v, alpha = u, linear between texel centres, clamped.
  std::vector<DWORD> lookup;
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) {
      const DWORD u = static_cast<DWORD>(std::lround((i + 0.5f) / 64 * 255)), v = static_cast<DWORD>(std::lround((j + 0.5f) / 64 * 255));
      lookup.push_back(D3DCOLOR_ARGB(u, v, v, v));
    }
  dev_->SetTexture(2, Texture(64, 64, lookup));
  dev_->SetTextureStageState(2, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev_->SetTextureStageState(2, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  dev_->SetTextureStageState(2, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  dev_->SetTextureStageState(2, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  const BYTE base[3] = {60, 120, 180};
  dev_->SetTexture(3, Texture(2, 2, std::vector<DWORD>(4, D3DCOLOR_XRGB(base[0], base[1], base[2]))));

  // A quad facing the eye: normal -z, first tangent +x, second N x S.
  struct BumpVertex {
    float p[3], n[3], uv[2], s[3], t[3];
  };
  auto vertex = [](float x, float y, float u, float v) {
    return BumpVertex{{x, y, 0.5f}, {0, 0, -1}, {u, v}, {1, 0, 0}, {0, -1, 0}};
  };
  const BumpVertex quad[4] = {vertex(-1, 1, 0, 0), vertex(1, 1, 1, 0), vertex(-1, -1, 0, 1), vertex(1, -1, 1, 1)};
  ASSERT_EQ(sizeof(BumpVertex), 56u);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(BumpVertex)), D3D_OK);

  // The reference at the centre pixel: on the diagonal from (1, 1) to (-1, -1), so the
  // interpolated half vector is the mean of those two vertices'.
  struct V3 {
    float x, y, z;
  };
  auto dot = [](V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto norm = [&](V3 a) {
    const float l = std::sqrt(dot(a, a));
    return V3{a.x / l, a.y / l, a.z / l};
  };
  const V3 T{1, 0, 0}, N{0, 0, -1}, B{0, 1, 0};  // B = T x N
  const V3 L{-light[0], -light[1], -light[2]};
  const V3 Lt{dot(T, L), dot(B, L), dot(N, L)};
  V3 H{0, 0, 0};
  for (float c : {1.0f, -1.0f}) {
    const V3 V = norm(V3{c, c, 0.5f + 2.0f});
    const V3 E{-V.x, -V.y, -V.z};
    const V3 h = norm(V3{Lt.x + dot(T, E), Lt.y + dot(B, E), Lt.z + dot(N, E)});
    H = {H.x + h.x / 2, H.y + h.y / 2, H.z + h.z / 2};
  }
  const V3 n{bump[0] / 255.f * 2 - 1, bump[1] / 255.f * 2 - 1, bump[2] / 255.f * 2 - 1};
  const float u = dot(Lt, n), v = dot(H, n);
  ASSERT_GT(u, 0.05f);
  ASSERT_LT(v, 0.95f);
  const float a = u * 0.5f;
  EXPECT_TRUE(Near(ReadBackBuffer()[32 * kSize + 32], Sat(v * 0.5f + a * base[0] / 255.f),
                   Sat(v * 0.5f + a * base[1] / 255.f), Sat(v * 0.5f + a * base[2] / 255.f), 1, 4));
}

}  // namespace
}  // namespace d3d8test
