// Texture coordinates of the fixed-function path: generated coordinates, texture transforms,
// projection, the coordinate set a stage reads, and cylindrical wrapping.
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

constexpr DWORD kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr float kSizeF = 64.0f;  // the fixture's back-buffer size
constexpr DWORD kYellow = 0xFFFFFF00, kCyan = 0xFF00FFFF, kMagenta = 0xFFFF00FF, kGrey = 0xFF808080;

::testing::AssertionResult Is(DWORD got, DWORD want) {
  const Rgba w = Unpack(want);
  return Near(got, w.r / 255.f, w.g / 255.f, w.b / 255.f, 1, 3, false);
}

class TexCoordTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    if (!dev_) return;
    const D3DMATRIX id = IdentityMatrix();
    dev_->SetTransform(D3DTS_WORLD, &id);
    dev_->SetTransform(D3DTS_VIEW, &id);
    dev_->SetTransform(D3DTS_PROJECTION, &id);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  }
  DWORD Pixel(int x, int y) { return ReadBackBuffer()[y * kSize + x]; }
};

// Five faces of one colour each; the +Z face has four texels, so that its orientation shows.
IDirect3DCubeTexture8* MakeCube(IDirect3DDevice8* dev) {
  IDirect3DCubeTexture8* cube = nullptr;
  EXPECT_EQ(dev->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  const DWORD faceColour[6] = {kRed, kGreen, kBlue, kYellow, 0, kCyan};
  const DWORD plusZ[4] = {kMagenta, kWhite, kGrey, 0xFF000080};  // top-left, top-right, bottom-left, bottom-right
  for (DWORD f = 0; f < 6; ++f) {
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const DWORD c = f == D3DCUBEMAP_FACE_POSITIVE_Z ? plusZ[y * 2 + x] : faceColour[f];
        std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + 4 * x, &c, 4);
      }
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
  }
  return cube;
}

TEST_F(TexCoordTest, GeneratedCoordinatesPickTheExpectedCubeFace) {
  IDirect3DCubeTexture8* cube = MakeCube(dev_);
  ASSERT_NE(cube, nullptr);
  dev_->SetTexture(0, cube);
  struct V {
    float x, y, z, nx, ny, nz;
  };
  struct Case {
    const char* name;
    DWORD generation;
    float n[3];
    float centre[3];  // camera-space (= clip-space) centre of the small triangle drawn
    BOOL localViewer;
    DWORD want;
  };
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      // Eye along +z: R = I - 2 (I.N) N with I = (0, 0, 1).
      {"reflection straight back", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {0, 0, -1}, {0, 0, 0.5f}, FALSE, kCyan},
      {"reflection to +x", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {r, 0, -r}, {0, 0, 0.5f}, FALSE, kRed},
      {"reflection to -x", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {-r, 0, -r}, {0, 0, 0.5f}, FALSE, kGreen},
      {"reflection to +y", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {0, r, -r}, {0, 0, 0.5f}, FALSE, kBlue},
      {"reflection to -y", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {0, -r, -r}, {0, 0, 0.5f}, FALSE, kYellow},
      // A local viewer sees the point off to the right at a grazing angle: the mirror sends it to +x.
      {"local viewer off-centre", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {0, 0, -1}, {0.8f, 0, 0.1f}, TRUE, kRed},
      {"distant viewer off-centre", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {0, 0, -1}, {0.8f, 0, 0.1f}, FALSE,
       kCyan},
      // Normals and positions as directions; +Z's texels are laid out as on Direct3D.
      {"normal up-right on +z", D3DTSS_TCI_CAMERASPACENORMAL, {0.5f, 0.5f, 1}, {0, 0, 0.5f}, FALSE, kWhite},
      {"normal down-left on +z", D3DTSS_TCI_CAMERASPACENORMAL, {-0.5f, -0.5f, 1}, {0, 0, 0.5f}, FALSE, kGrey},
      {"position to +x", D3DTSS_TCI_CAMERASPACEPOSITION, {0, 0, -1}, {0.8f, 0, 0.1f}, FALSE, kRed},
      {"position down-right on +z", D3DTSS_TCI_CAMERASPACEPOSITION, {0, 0, -1}, {0.2f, -0.2f, 0.5f}, FALSE,
       0xFF000080},
  };
  dev_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_LOCALVIEWER, c.localViewer);
    dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.generation);
    const float x = c.centre[0], y = c.centre[1], z = c.centre[2], d = 0.08f;
    const V tri[3] = {{x - d, y - d, z, c.n[0], c.n[1], c.n[2]},
                      {x, y + d, z, c.n[0], c.n[1], c.n[2]},
                      {x + d, y - d, z, c.n[0], c.n[1], c.n[2]}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
    const int px = static_cast<int>(std::lround((x + 1) * kSize / 2));
    const int py = static_cast<int>(std::lround((1 - y) * kSize / 2));
    EXPECT_TRUE(Is(Pixel(px, py), c.want));
  }
  // A texture transform turns the generated vector before the lookup: +x becomes -y.
  D3DMATRIX turn = IdentityMatrix();
  turn._11 = 0, turn._12 = -1, turn._21 = 1, turn._22 = 0;
  dev_->SetTransform(D3DTS_TEXTURE0, &turn);
  dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  dev_->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  const V tilted[3] = {{-0.1f, -0.1f, 0.5f, r, 0, -r}, {0, 0.1f, 0.5f, r, 0, -r}, {0.1f, -0.1f, 0.5f, r, 0, -r}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tilted, sizeof(V)), D3D_OK);
  EXPECT_TRUE(Is(Pixel(32, 32), kYellow));
  dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  dev_->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
  dev_->SetTexture(0, nullptr);
  cube->Release();
}

TEST_F(TexCoordTest, TransformsProjectionAndTheCoordinateSetAStageReads) {
  // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
  IDirect3DTexture8* t = TextureFromPixels(2, 2, {kRed, kGreen, kBlue, kWhite});
  ASSERT_NE(t, nullptr);
  dev_->SetTexture(0, t);
  struct V {
    float x, y, z;
    float u0, v0, u1, v1;
  };
  // A full-screen quad at depth 0.5; set 0 holds nothing useful, set 1 spans the texture.
  const V quad[4] = {{-1, 1, 0.5f, 0.9f, 0.9f, 0, 0},
                     {1, 1, 0.5f, 0.9f, 0.9f, 1, 0},
                     {-1, -1, 0.5f, 0.9f, 0.9f, 0, 1},
                     {1, -1, 0.5f, 0.9f, 0.9f, 1, 1}};
  dev_->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX2);
  dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  EXPECT_TRUE(Is(Pixel(16, 16), kRed));
  EXPECT_TRUE(Is(Pixel(48, 48), kWhite));

  // Camera-space positions through a matrix: (x + 1, 1 - y, 4z, 1). Divided by the third
  // component (2 at this depth) they span the texture once; undivided they run from 0 to 2.
  D3DMATRIX m{};
  m._11 = 1;
  m._22 = -1;
  m._33 = 4;
  m._41 = 1;
  m._42 = 1;
  m._44 = 1;
  dev_->SetTransform(D3DTS_TEXTURE0, &m);
  dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  struct Case {
    const char* name;
    DWORD flags;
    DWORD topLeft, topRight;
  };
  const Case cases[] = {
      {"projected", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, kRed, kGreen},
      // Undivided, (0.52, 0.52) and (1.52, 0.52) both land in the bottom-right quadrant.
      {"not projected", D3DTTFF_COUNT3, kWhite, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    EXPECT_TRUE(Is(Pixel(16, 16), c.topLeft));
    EXPECT_TRUE(Is(Pixel(48, 16), c.topRight));
  }
  dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  dev_->SetTexture(0, nullptr);
  t->Release();
}

// Cylindrical wrapping: a quad whose u runs from 0.875 on the left to 0.125 on the right, over
// a texture of four columns (red, green, blue, white). Straight interpolation crosses the
// middle of the texture; wrapped, it goes the short way over the seam (white, then red).
class WrapTest : public TexCoordTest {
 protected:
  void SetUp() override {
    TexCoordTest::SetUp();
    ASSERT_NE(dev_, nullptr);
    columns_ = TextureFromPixels(4, 4, Columns());
    rows_ = TextureFromPixels(4, 4, Rows());
  }
  void TearDown() override {
    if (dev_) {
      dev_->SetTexture(0, nullptr);
      dev_->SetTexture(1, nullptr);
      for (DWORD i = 0; i < 2; ++i) dev_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRS_WRAP0 + i), 0);
    }
    SafeRelease(columns_);
    SafeRelease(rows_);
    TexCoordTest::TearDown();
  }
  static std::vector<DWORD> Columns() {
    std::vector<DWORD> p;
    for (int y = 0; y < 4; ++y)
      for (DWORD c : {kRed, kGreen, kBlue, kWhite}) p.push_back(c);
    return p;
  }
  static std::vector<DWORD> Rows() {
    std::vector<DWORD> p;
    for (DWORD c : {kRed, kGreen, kBlue, kWhite})
      for (int x = 0; x < 4; ++x) p.push_back(c);
    return p;
  }
  IDirect3DTexture8* columns_ = nullptr;
  IDirect3DTexture8* rows_ = nullptr;
};

struct SeamVertex {
  float x, y, z, rhw;
  float u0, v0, u1, v1;
};

// Both sets carry the seam coordinates: u across, and v from 0.875 at the top to 0.125 below.
void SeamQuad(SeamVertex out[4]) {
  const float e = kSizeF - 0.5f;
  const SeamVertex q[4] = {{-0.5f, -0.5f, 0.5f, 1, 0.875f, 0.875f, 0.875f, 0.875f},
                           {e, -0.5f, 0.5f, 1, 0.125f, 0.875f, 0.125f, 0.875f},
                           {-0.5f, e, 0.5f, 1, 0.875f, 0.125f, 0.875f, 0.125f},
                           {e, e, 0.5f, 1, 0.125f, 0.125f, 0.125f, 0.125f}};
  std::memcpy(out, q, sizeof(q));
}

TEST_F(WrapTest, WrappedCoordinatesTakeTheShorterWayRound) {
  struct Case {
    const char* name;
    DWORD wrap0, wrap1;
    bool stageOne;  // read the texture on stage 1 through coordinate set 1, as the bump set-up does
    bool alongV;
    DWORD quarter, threeQuarters;
  };
  const Case cases[] = {
      {"no wrap", 0, 0, false, false, kBlue, kGreen},
      {"wrap u", D3DWRAP_U, 0, false, false, kWhite, kRed},
      {"wrap v leaves u alone", D3DWRAP_V, 0, false, false, kBlue, kGreen},
      {"wrap v", D3DWRAP_V, 0, false, true, kWhite, kRed},
      {"wrap u and v", D3DWRAP_U | D3DWRAP_V, 0, false, true, kWhite, kRed},
      {"set 1 wraps by WRAP1", 0, D3DWRAP_U | D3DWRAP_V, true, false, kWhite, kRed},
      {"WRAP0 does not wrap set 1", D3DWRAP_U | D3DWRAP_V, 0, true, false, kBlue, kGreen},
  };
  SeamVertex quad[4];
  SeamQuad(quad);
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->SetRenderState(D3DRS_WRAP0, c.wrap0);
    dev_->SetRenderState(D3DRS_WRAP1, c.wrap1);
    IDirect3DTexture8* t = c.alongV ? rows_ : columns_;
    if (c.stageOne) {
      dev_->SetTexture(0, nullptr);
      dev_->SetTexture(1, t);
      dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
      dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
      dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    } else {
      dev_->SetTexture(0, t);
      dev_->SetTexture(1, nullptr);
      dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SeamVertex)), D3D_OK);
    const auto px = ReadBackBuffer();
    if (c.alongV) {
      EXPECT_TRUE(Is(px[16 * kSize + 10], c.quarter));
      EXPECT_TRUE(Is(px[48 * kSize + 10], c.threeQuarters));
    } else {
      EXPECT_TRUE(Is(px[10 * kSize + 16], c.quarter));
      EXPECT_TRUE(Is(px[10 * kSize + 48], c.threeQuarters));
    }
  }
  // Flat shading passes its colours through the wrapping stage unchanged.
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  dev_->SetTexture(0, columns_);
  dev_->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
  dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SeamVertex)), D3D_OK);
  EXPECT_TRUE(Is(Pixel(16, 10), kWhite));
  EXPECT_TRUE(Is(Pixel(48, 10), kRed));
  dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
}

TEST_F(WrapTest, LinesAndVertexShadersWrapToo) {
  dev_->SetTexture(0, columns_);
  dev_->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
  // A line across row 20.
  SeamVertex line[2] = {{-0.5f, 20, 0.5f, 1, 0.875f, 0.5f, 0, 0}, {kSizeF - 0.5f, 20, 0.5f, 1, 0.125f, 0.5f, 0, 0}};
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX2);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(SeamVertex)), D3D_OK);
  auto px = ReadBackBuffer();
  EXPECT_TRUE(Is(px[20 * kSize + 16], kWhite));
  EXPECT_TRUE(Is(px[20 * kSize + 48], kRed));

  // A vertex shader's oT0 is coordinate set 0.
  const std::vector<DWORD> decl = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_SKIP(1),
                                   D3DVSD_REG(1, D3DVSDT_FLOAT2), D3DVSD_END()};
  const DWORD vs = MakeVertexShader(decl, R"(
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oT0 = v1;
})");
  ASSERT_NE(vs, 0u);
  LoadScreenTransform();
  SeamVertex quad[4];
  SeamQuad(quad);
  for (auto& v : quad) v.x += 0.5f, v.y += 0.5f;  // the screen transform has no half-pixel shift
  dev_->SetVertexShader(vs);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SeamVertex)), D3D_OK);
  px = ReadBackBuffer();
  EXPECT_TRUE(Is(px[40 * kSize + 16], kWhite));
  EXPECT_TRUE(Is(px[40 * kSize + 48], kRed));
  dev_->SetRenderState(D3DRS_WRAP0, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SeamVertex)), D3D_OK);
  px = ReadBackBuffer();
  EXPECT_TRUE(Is(px[40 * kSize + 16], kBlue));
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX2);
  dev_->DeleteVertexShader(vs);
}

}  // namespace
}  // namespace d3d8test
