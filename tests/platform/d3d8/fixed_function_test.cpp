// Fixed-function vertex processing from FVF codes, pixel shaders from our blob, point sprites.
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

// Row-vector identity matrix, used as a base that the tests then change element by element.
D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// Helpers that set up the material, light 0, the three transforms and a 2 x 2 texture for the
// fixed-function tests.
class FixedFunctionTest : public SceneTest {
 protected:
  // Only diffuse and ambient are set; the other members stay zero, so specular and emissive add
  // nothing.
  void SetMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient) {
    D3DMATERIAL8 m{};
    m.Diffuse = diffuse;
    m.Ambient = ambient;
    dev_->SetMaterial(&m);
  }
  // Always writes light index 0 and enables it, so one call is enough to light a draw.
  void SetDirectionalLight(D3DVECTOR direction, D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient) {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = diffuse;
    l.Ambient = ambient;
    l.Direction = direction;
    dev_->SetLight(0, &l);
    dev_->LightEnable(0, TRUE);
  }
  void IdentityTransforms() {
    const D3DMATRIX id = Identity();
    dev_->SetTransform(D3DTS_WORLD, &id);
    dev_->SetTransform(D3DTS_VIEW, &id);
    dev_->SetTransform(D3DTS_PROJECTION, &id);
  }
  // Two-row texture: the top half one colour, the bottom half another.
  IDirect3DTexture8* TwoRowTexture(DWORD top, DWORD bottom) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    t->LockRect(0, &lr, nullptr, 0);
    for (int x = 0; x < 2; ++x) {
      static_cast<DWORD*>(lr.pBits)[x] = top;
      // The second row is reached through Pitch rather than 2 texels on, since a row may be
      // padded.
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + lr.Pitch)[x] = bottom;
    }
    t->UnlockRect(0);
    return t;
  }
};

// With identity view and projection the object x and y are clip coordinates; world _41 = 1 shifts
// the corners (-1,1), (0,1), (-1,0) to (0,1), (1,1), (0,0), which is the top-right quadrant of the
// screen.
TEST_F(FixedFunctionTest, WorldViewProjectionPlaceTheTriangle) {
  struct V {
    float x, y, z;
    DWORD c;
  };
  // Projection: x and y in [-1, 1] straight through, z kept. World: moves right by 1 (half the screen).
  IdentityTransforms();
  D3DMATRIX world = Identity();
  world._41 = 1.0f;
  dev_->SetTransform(D3DTS_WORLD, &world);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  const V tri[3] = {{-1, 1, 0.5f, 0xFF00FF00}, {0, 1, 0.5f, 0xFF00FF00}, {-1, 0, 0.5f, 0xFF00FF00}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  const auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(px[2 * kSize + 34], 0, 1, 0, 1));  // moved into the right half, top
  // The triangle's unshifted place, top left, now stays black.
  EXPECT_TRUE(Near(px[2 * kSize + 2], 0, 0, 0, 1));
  // Row 40 lies below the screen centre, where the shifted triangle does not reach.
  EXPECT_TRUE(Near(px[40 * kSize + 34], 0, 0, 0, 1));
  D3DMATRIX back{};
  // GetTransform must hand back the matrix just set, translation included.
  dev_->GetTransform(D3DTS_WORLD, &back);
  EXPECT_EQ(back._41, 1.0f);
}

TEST_F(FixedFunctionTest, DirectionalLightAndMaterial) {
  struct V {
    float x, y, z;
    float nx, ny, nz;
  };
  IdentityTransforms();
  SetMaterial({1.0f, 0.5f, 0.25f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  // Pointing away from the viewer, onto faces whose normal is -z.
  SetDirectionalLight({0.0f, 0.0f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, {0, 0, 0, 0});
  // Global ambient 25/255 per channel, multiplied by the material ambient of 1.
  dev_->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(25, 25, 25));
  dev_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  // Facing the light fully: diffuse = 0.8 * material; plus ambient 25/255 * material ambient.
  const V facing[3] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, facing, sizeof(V)), D3D_OK);
  // At 60 degrees: half the diffuse.
  const float s = std::sqrt(3.0f) / 2;
  // N.(-L) = (s, 0, -0.5).(0, 0, -1) = 0.5; this triangle covers the bottom-right half, the first
  // one the top-left half.
  const V tilted[3] = {{1, 1, 0.4f, s, 0, -0.5f}, {1, -1, 0.4f, s, 0, -0.5f}, {-1, -1, 0.4f, s, 0, -0.5f}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tilted, sizeof(V)), D3D_OK);
  const auto px = ReadBackBuffer();
  const float amb = 25 / 255.f;
  // Pixel (4,4) is only under the facing triangle: 0.8 times diffuse (1, 0.5, 0.25) plus ambient.
  EXPECT_TRUE(Near(px[4 * kSize + 4], 0.8f + amb, 0.4f + amb, 0.2f + amb, 1));
  // Pixel (60,60) is only under the tilted triangle: diffuse halved to 0.4 times the material.
  EXPECT_TRUE(Near(px[60 * kSize + 60], 0.4f + amb, 0.2f + amb, 0.1f + amb, 1));
}

// A cube turned in front of the camera under one directional light: each face that shows
// has the colour a CPU evaluation of Direct3D's lighting gives it.
TEST_F(FixedFunctionTest, LitCubeMatchesACpuReference) {
  struct V {
    float x, y, z, nx, ny, nz;
  };
  // Row vector times matrix, the Direct3D order: out[j] sums v[i] * m[i][j].
  auto mul = [](const float v[4], const D3DMATRIX& m, float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
  };
  // Plain matrix product; with row vectors, product(a, b) applies a first and then b.
  auto product = [](const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
  };
  // World: turned about y by 0.6, then about x by 0.6. View: 4 units back. Left-handed
  // perspective, 60 degrees, near 1, far 10.
  D3DMATRIX ry = Identity(), rx = Identity();
  ry._11 = ry._33 = std::cos(0.6f);
  ry._13 = -std::sin(0.6f);
  ry._31 = std::sin(0.6f);
  rx._22 = rx._33 = std::cos(0.6f);
  rx._23 = std::sin(0.6f);
  rx._32 = -std::sin(0.6f);
  // ry first, then rx, in the row-vector order.
  const D3DMATRIX world = product(ry, rx);
  D3DMATRIX view = Identity();
  // Moves the cube 4 units along +z in view space, in front of the camera.
  view._43 = 4;
  D3DMATRIX proj{};
  // ys = 1 / tan(30 degrees), about 1.732, the cotangent of half the 60 degree field; _34 = 1
  // makes clip w equal the view z.
  const float ys = 1 / std::tan(3.14159265f / 6), zn = 1, zf = 10;
  proj._11 = proj._22 = ys;
  proj._33 = zf / (zf - zn);
  proj._34 = 1;
  proj._43 = -zn * zf / (zf - zn);
  dev_->SetTransform(D3DTS_WORLD, &world);
  dev_->SetTransform(D3DTS_VIEW, &view);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);

  SetMaterial({0.9f, 0.6f, 0.3f, 1}, {0.5f, 0.5f, 0.5f, 1});
  // ll normalises the light direction, which is set unnormalised, in the CPU dot product below.
  const float lx = 0.3f, ly = -0.5f, lz = 1.0f, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  SetDirectionalLight({lx, ly, lz}, {0.9f, 0.8f, 0.7f, 1}, {0.05f, 0.05f, 0.05f, 1});
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(40, 40, 40));
  // Culling is off so every face is drawn whatever the winding the corner order gives it.
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  // Six faces of half-size 0.7, two triangles each, with their face normals.
  const float axes[6][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                               {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                               {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  const float h = 0.7f;
  std::vector<V> cube;
  for (const auto& f : axes) {
    const float* n = f[0];
    auto corner = [&](float sa, float sb) {
      // Corner = h * (normal + sa * axis1 + sb * axis2); for the +x face corner(-1, -1) is (0.7,
      // -0.7, -0.7).
      return V{h * (n[0] + sa * f[1][0] + sb * f[2][0]), h * (n[1] + sa * f[1][1] + sb * f[2][1]),
               h * (n[2] + sa * f[1][2] + sb * f[2][2]), n[0], n[1], n[2]};
    };
    // Two triangles sharing the diagonal from corner (-1,-1) to (1,1).
    for (const V& v : {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, -1), corner(1, 1), corner(-1, 1)})
      cube.push_back(v);
  }
  dev_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, cube.data(), sizeof(V)), D3D_OK);
  const auto px = ReadBackBuffer();

  const D3DMATRIX worldView = product(world, view);
  int shown = 0;
  for (const auto& f : axes) {
    const float* n = f[0];
    // w = 1 for the face centre and w = 0 for the normal, so the view translation moves only the
    // point.
    const float centre[4] = {h * n[0], h * n[1], h * n[2], 1}, normal[4] = {n[0], n[1], n[2], 0};
    float cv[4], nv[4], nw[4], clip[4];
    mul(centre, worldView, cv);
    // The view-space normal judges facing against the camera; the world-space normal is used for
    // lighting, as the light direction is given in world space.
    mul(normal, worldView, nv);
    mul(normal, world, nw);
    mul(cv, proj, clip);
    const float cl = std::sqrt(cv[0] * cv[0] + cv[1] * cv[1] + cv[2] * cv[2]);
    // Cosine between the normal and the direction from the face centre to the camera at the
    // view-space origin; the rotations keep the normal at unit length.
    const float facing = -(nv[0] * cv[0] + nv[1] * cv[1] + nv[2] * cv[2]) / cl;
    if (facing < 0.3f) continue;  // hidden, or too thin on the screen to sample safely
    ++shown;
    // N.(-L) / |L|, clamped at 0 for faces turned away from the light.
    const float ndl = std::max(0.0f, -(nw[0] * lx + nw[1] * ly + nw[2] * lz) / ll);
    // Global ambient 40/255 plus the light's ambient 0.05, later scaled by the material ambient
    // 0.5.
    const float amb = 40 / 255.f + 0.05f;
    // Per channel: ambient term plus material diffuse times light diffuse times N.L, capped at 1.
    const float want[3] = {std::min(1.0f, 0.5f * amb + 0.9f * 0.9f * ndl), std::min(1.0f, 0.5f * amb + 0.6f * 0.8f * ndl),
                           std::min(1.0f, 0.5f * amb + 0.3f * 0.7f * ndl)};
    // Clip to screen: x/w from [-1, 1] to [0, kSize], and y flipped because pixel rows grow
    // downwards; NDC (0, 0) lands on pixel (kSize/2, kSize/2).
    const int x = static_cast<int>(std::lround((clip[0] / clip[3] + 1) * kSize / 2));
    const int y = static_cast<int>(std::lround((1 - clip[1] / clip[3]) * kSize / 2));
    SCOPED_TRACE(testing::Message() << "face normal " << n[0] << "," << n[1] << "," << n[2] << " at " << x << "," << y);
    EXPECT_TRUE(Near(px[y * kSize + x], want[0], want[1], want[2], 1));
  }
  // At least three faces must pass the facing test for the colour checks to count.
  EXPECT_GE(shown, 3);
  // Light 0 and the cull mode are set back to what the other tests draw with.
  dev_->LightEnable(0, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

TEST_F(FixedFunctionTest, PointLightAttenuatesAndSpecularAdds) {
  struct V {
    float x, y, z;
    float nx, ny, nz;
  };
  IdentityTransforms();
  D3DMATERIAL8 m{};
  m.Diffuse = {1, 1, 1, 1};
  m.Specular = {0, 0, 1, 1};
  m.Power = 1.0f;
  dev_->SetMaterial(&m);
  // A point light 2 units in front of the face, attenuation 1 / (0 + 0 + 0.25 d^2): 1/1 at d = 2.
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_POINT;
  l.Diffuse = {0.5f, 0.0f, 0.0f, 1};
  l.Specular = {0, 0, 0.25f, 1};
  // The face is at z = 0.5, so the light is 2 units away: 1 / (0.25 * 2 * 2) = 1.
  l.Position = {0, 0, -1.5f};
  l.Range = 100;
  l.Attenuation2 = 0.25f;
  dev_->SetLight(3, &l);
  dev_->LightEnable(3, TRUE);
  dev_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  // With a non-local viewer the eye direction is +z, so with the light straight ahead too the half
  // vector lies along the normal and N.H is 1.
  dev_->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  dev_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  // A small triangle around the screen centre at z = 0.5, facing the light (normal -z).
  const V tri[3] = {{-0.1f, 0.1f, 0.5f, 0, 0, -1}, {0.1f, 0.1f, 0.5f, 0, 0, -1}, {-0.1f, -0.1f, 0.5f, 0, 0, -1}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  const auto px = ReadBackBuffer();
  // d = 2: diffuse 0.5 * N.L (~1) * 1; specular with N.H = 1 (light and viewer straight ahead): 0.25.
  EXPECT_TRUE(Near(px[31 * kSize + 31], 0.5f, 0, 0.25f, 1, 4));
  // Specular and light 3 are switched off again.
  dev_->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  dev_->LightEnable(3, FALSE);
}

TEST_F(FixedFunctionTest, TextureTransformMovesTheCoordinates) {
  // Top row red, bottom row blue.
  IDirect3DTexture8* t = TwoRowTexture(0xFFFF0000, 0xFF0000FF);
  struct V {
    float x, y, z, rhw;
    float u, v;
  };
  // Starting at -0.5 and ending at 63.5 puts the quad's edges on pixel edges.
  const float e = 63.5f;
  const V quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {e, -0.5f, 0.5f, 1, 1, 0}, {-0.5f, e, 0.5f, 1, 0, 0.5f},
                     {e, e, 0.5f, 1, 1, 0.5f}};
  dev_->SetTexture(0, t);
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  EXPECT_TRUE(Near(ReadBackBuffer()[40 * kSize + 10], 1, 0, 0, 1));  // v up to 0.5: the top row only
  // Two-dimensional coordinates take their translation from the third row.
  D3DMATRIX shift = Identity();
  // With D3DTTFF_COUNT2 the coordinate is taken as (u, v, 1), so the third row acts as
  // translation: v becomes v + 0.5 and reaches the blue bottom row.
  shift._32 = 0.5f;
  dev_->SetTransform(D3DTS_TEXTURE0, &shift);
  dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  EXPECT_TRUE(Near(ReadBackBuffer()[40 * kSize + 10], 0, 0, 1, 1));
  // The texture transform and texture are undone before the texture is released.
  dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  dev_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(FixedFunctionTest, PixelShaderBlobWithVertexShader) {
  IDirect3DTexture8* t = TwoRowTexture(0xFF808080, 0xFF808080);
  // One stream whose first element, three floats, is read as v0.
  const std::vector<DWORD> decl = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD vs = MakeVertexShader(decl, R"(
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = vec4(0.25, 0.5, 1.0, 1.0);
  oT0 = vec4(0.5, 0.5, 0.0, 1.0);
})");
  // A ps 1.1 blob built from source; the helper function checks that the source may define
  // functions besides main.
  const auto ps = ShaderBlob(D3DPS_VERSION(1, 1), R"(
vec4 twice(vec4 x) { return x * 2.0; }
void main() {
  r0 = twice(t0 * v0) + c[2];
})");
  DWORD handle = 0;
  ASSERT_EQ(dev_->CreatePixelShader(ps.data(), &handle), D3D_OK);
  ASSERT_NE(handle, 0u);
  // Constant 2 adds 0.1 to red only.
  const float c2[4] = {0.1f, 0.0f, 0.0f, 0.0f};
  dev_->SetPixelShaderConstant(2, c2, 1);
  dev_->SetVertexShader(vs);
  dev_->SetPixelShader(handle);
  dev_->SetTexture(0, t);
  LoadScreenTransform();
  const XyzVertex tri[3] = {{0, 0, 0.5f}, {64, 0, 0.5f}, {0, 64, 0.5f}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(XyzVertex)), D3D_OK);
  // 2 * g * 0.25 + 0.1 is about 0.35 red, 2 * g * 0.5 is about 0.5 green, and 2 * g * 1 is just
  // over 1, so blue saturates to 1.
  const float g = 128 / 255.f;
  // r0 = 2 * t0 * v0 + c2, saturated.
  EXPECT_TRUE(Near(ReadBackBuffer()[4 * kSize + 4], 2 * g * 0.25f + 0.1f, 2 * g * 0.5f, 1, 1));
  // The blob comes back as given.
  DWORD size = 0;
  ASSERT_EQ(dev_->GetPixelShaderFunction(handle, nullptr, &size), D3D_OK);
  // The size is in bytes: the DWORD count of the blob times 4.
  EXPECT_EQ(size, ps.size() * 4);
  dev_->SetPixelShader(0);
  EXPECT_EQ(dev_->DeletePixelShader(handle), D3D_OK);
  // Once deleted, the handle is refused.
  EXPECT_EQ(dev_->SetPixelShader(handle), D3DERR_INVALIDCALL);
  dev_->DeleteVertexShader(vs);
  dev_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(FixedFunctionTest, PixelShaderBehindTheFixedFunctionVertexPath) {
  IDirect3DTexture8* t = TwoRowTexture(0xFFFF0000, 0xFF0000FF);
  const auto ps = ShaderBlob(D3DPS_VERSION(1, 1), "void main() { r0 = t0 * v0; }");
  DWORD handle = 0;
  ASSERT_EQ(dev_->CreatePixelShader(ps.data(), &handle), D3D_OK);
  struct V {
    float x, y, z, rhw;
    DWORD c;
    float u, v;
  };
  // Vertex colour 128 grey scales each texel to about half.
  const DWORD grey = D3DCOLOR_ARGB(255, 128, 128, 128);
  const float e = 63.5f;
  const V quad[4] = {{-0.5f, -0.5f, 0.5f, 1, grey, 0, 0}, {e, -0.5f, 0.5f, 1, grey, 1, 0},
                     {-0.5f, e, 0.5f, 1, grey, 0, 1}, {e, e, 0.5f, 1, grey, 1, 1}};
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  dev_->SetPixelShader(handle);
  dev_->SetTexture(0, t);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  const auto px = ReadBackBuffer();
  // Top half: red texel times grey; bottom half: blue texel times grey.
  EXPECT_TRUE(Near(px[8 * kSize + 8], 128 / 255.f, 0, 0, 1));
  EXPECT_TRUE(Near(px[56 * kSize + 8], 0, 0, 128 / 255.f, 1));
  dev_->SetPixelShader(0);
  dev_->DeletePixelShader(handle);
  dev_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(FixedFunctionTest, FogFromDepthOrFromTheSpecularAlpha) {
  struct V {
    float x, y, z, rhw;
    DWORD diffuse, specular;
  };
  // Float render states travel as the raw bits of the float in a DWORD.
  auto bits = [](float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
  };
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);  // the diffuse colour, no texture
  dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev_->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
  // Pixel fog, linear from 0 to 10, at eye depth 5 (rhw 0.2): half fog.
  dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  dev_->SetRenderState(D3DRS_FOGSTART, bits(0.0f));
  dev_->SetRenderState(D3DRS_FOGEND, bits(10.0f));
  // Eye depth 1 / rhw = 5 with fog from 0 to 10: factor (10 - 5) / (10 - 0) = 0.5, so red and blue
  // mix equally at (4,4).
  const V left[3] = {{0, 0, 0.5f, 0.2f, 0xFFFF0000, 0}, {32, 0, 0.5f, 0.2f, 0xFFFF0000, 0},
                     {0, 64, 0.5f, 0.2f, 0xFFFF0000, 0}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, left, sizeof(V)), D3D_OK);
  // No pixel or vertex fog mode: the specular alpha (64) is the fog factor.
  dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  // Fog factor 64/255 from the specular alpha: the pixel keeps 64/255 of red and takes the rest
  // from the blue fog colour.
  const DWORD spec = D3DCOLOR_ARGB(64, 0, 0, 0);
  const V right[3] = {{64, 0, 0.5f, 1, 0xFFFF0000, spec}, {64, 64, 0.5f, 1, 0xFFFF0000, spec},
                      {32, 64, 0.5f, 1, 0xFFFF0000, spec}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, right, sizeof(V)), D3D_OK);
  const auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(px[4 * kSize + 4], 0.5f, 0, 0.5f, 1));
  EXPECT_TRUE(Near(px[60 * kSize + 60], 64 / 255.f, 0, 1 - 64 / 255.f, 1));
  dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

TEST_F(FixedFunctionTest, FlatShadingTakesTheFirstVertexColour) {
  struct V {
    float x, y, z, rhw;
    DWORD c;
  };
  // The first vertex is red, so flat shading must colour the whole triangle red.
  const V tri[3] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {64, 0, 0.5f, 1, 0xFF00FF00}, {0, 64, 0.5f, 1, 0xFF0000FF}};
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  auto px = ReadBackBuffer();
  // (50,2) is near the green corner and (2,50) near the blue one, yet both stay red under flat
  // shading.
  EXPECT_TRUE(Near(px[2 * kSize + 50], 1, 0, 0, 1));
  EXPECT_TRUE(Near(px[50 * kSize + 2], 1, 0, 0, 1));
  dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  px = ReadBackBuffer();
  EXPECT_FALSE(Near(px[2 * kSize + 50], 1, 0, 0, 1, 40));  // interpolated towards green there
}

TEST_F(FixedFunctionTest, PointSpritesSpanTheTextureTopDown) {
  IDirect3DTexture8* t = TwoRowTexture(0xFFFF0000, 0xFF00FF00);
  struct V {
    float x, y, z, rhw;
    DWORD c;
  };
  // A single point at the screen centre (32,32).
  const V point{32, 32, 0.5f, 1, 0xFFFFFFFF};
  float size = 16.0f;
  DWORD bits;
  std::memcpy(&bits, &size, 4);
  // A 16-pixel sprite spans rows 24 to 40 around the point.
  dev_->SetRenderState(D3DRS_POINTSIZE, bits);
  dev_->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  dev_->SetTexture(0, t);
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(V)), D3D_OK);
  const auto px = ReadBackBuffer();
  // Row 26, in the sprite's upper half, shows the red top row; row 38 shows the green bottom row,
  // so v grows downwards across the sprite.
  EXPECT_TRUE(Near(px[26 * kSize + 32], 1, 0, 0, 1));
  EXPECT_TRUE(Near(px[38 * kSize + 32], 0, 1, 0, 1));
  EXPECT_TRUE(Near(px[20 * kSize + 32], 0, 0, 0, 1));  // outside the 16-pixel sprite
  dev_->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
  dev_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(FixedFunctionTest, PointScaleSizesPointsByTheViewportHeight) {
  struct V {
    float x, y, z;
    DWORD c;
  };
  auto bits = [](float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
  };
  IdentityTransforms();
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  // size = height * 0.25 * sqrt(1 / (A + B d + C d^2)) with A = 1, B = C = 0: 16 of 64 pixels.
  dev_->SetRenderState(D3DRS_POINTSIZE, bits(0.25f));
  dev_->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
  dev_->SetRenderState(D3DRS_POINTSCALE_A, bits(1.0f));
  dev_->SetRenderState(D3DRS_POINTSCALE_B, bits(0.0f));
  dev_->SetRenderState(D3DRS_POINTSCALE_C, bits(0.0f));
  dev_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  // Under identity transforms the object origin lands at the screen centre; with B and C zero the
  // distance does not change the size.
  const V point{0, 0, 0.5f, 0xFFFFFFFF};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(V)), D3D_OK);
  const auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(px[32 * kSize + 25], 1, 1, 1, 1));  // 7 pixels left of the centre: inside
  EXPECT_TRUE(Near(px[32 * kSize + 22], 0, 0, 0, 1));  // 10 pixels left: outside
  dev_->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
}

}  // namespace
}  // namespace d3d8test
