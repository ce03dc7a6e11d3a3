#include "DX8BumpUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "recording_device.h"

namespace {

using Vertex = CDX8w52PrimObjectBumpVertex;

Vertex Make(D3DXVECTOR3 p, D3DXVECTOR3 n, float u, float v) {
  Vertex out;
  out.p = p;
  out.n = n;
  out.tu = u;
  out.tv = v;
  out.s = D3DXVECTOR3(9, 9, 9);  // stale values the utility must replace
  out.t = D3DXVECTOR3(9, 9, 9);
  return out;
}

void ExpectVec(const D3DXVECTOR3& got, const D3DXVECTOR3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// A unit quad in the z = 0 plane, two clockwise triangles, its uv given per corner.
std::vector<Vertex> Quad(const float (&uv)[4][2], D3DXVECTOR3 n = {0, 0, -1}) {
  const D3DXVECTOR3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::vector<Vertex> v;
  for (int i = 0; i < 4; ++i) v.push_back(Make(corners[i], n, uv[i][0], uv[i][1]));
  return v;
}
const WORD kQuadIndices[6] = {0, 2, 1, 0, 3, 2};

TEST(DX8BumpUtil, BasisFollowsTheDirectionInWhichUGrows) {
  struct Case {
    const char* name;
    float uv[4][2];
    D3DXVECTOR3 s;
  } cases[] = {
      {"u along +x", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0, 0}},
      {"u along +x, v flipped", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {1, 0, 0}},
      {"u along +x, stretched", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {1, 0, 0}},
      {"u along -x", {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {-1, 0, 0}},
      {"u along +y", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 1, 0}},
      {"u along the diagonal", {{0, 0}, {1, 1}, {2, 0}, {1, -1}}, {std::sqrt(0.5f), std::sqrt(0.5f), 0}},
  };
  for (const Case& c : cases) {
    std::vector<Vertex> v = Quad(c.uv);
    EXPECT_EQ(CDX8BumpUtil::CreateBasisVectors(4, v.data(), 6, kQuadIndices), S_OK);
    D3DXVECTOR3 t;
    D3DXVec3Cross(&t, &v[0].n, &c.s);
    for (int i = 0; i < 4; ++i) {
      ExpectVec(v[i].s, c.s, std::string(c.name) + " S");
      ExpectVec(v[i].t, t, std::string(c.name) + " T");
    }
  }
  // The stated case: normal (0, 0, -1) and S = (1, 0, 0) give T = (0, -1, 0).
  std::vector<Vertex> v = Quad(cases[0].uv);
  CDX8BumpUtil::CreateBasisVectors(4, v.data(), 6, kQuadIndices);
  ExpectVec(v[3].t, D3DXVECTOR3(0, -1, 0), "T");
}

TEST(DX8BumpUtil, TangentIsTheNormalisedSumOverTrianglesAndTUsesTheStoredNormal) {
  // Two triangles sharing vertex 0 whose u runs along x in one and along y in the other.
  std::vector<Vertex> v = {Make({0, 0, 0}, {0, 0, -2}, 0, 0), Make({1, 0, 0}, {0, 0, -2}, 1, 0),
                           Make({0, 1, 0}, {0, 0, -2}, 0, 1), Make({0, 1, 0}, {0, 0, -2}, 1, 0),
                           Make({-1, 0, 0}, {0, 0, -2}, 0, 1)};
  const WORD idx[6] = {0, 2, 1, 0, 3, 4};
  CDX8BumpUtil::CreateBasisVectors(5, v.data(), 6, idx);
  const float h = std::sqrt(0.5f);
  ExpectVec(v[0].s, D3DXVECTOR3(h, h, 0), "shared S");
  // T = N x S with the normal as stored (length 2), not renormalised.
  ExpectVec(v[0].t, D3DXVECTOR3(2 * h, -2 * h, 0), "shared T");
  ExpectVec(v[1].s, D3DXVECTOR3(1, 0, 0), "first triangle");
  ExpectVec(v[3].s, D3DXVECTOR3(0, 1, 0), "second triangle");
}

TEST(DX8BumpUtil, UnusableTrianglesAddNothing) {
  // Collinear texture coordinates (D = 0) on one triangle, and one index past the vertices.
  std::vector<Vertex> v = {Make({0, 0, 0}, {0, 0, -1}, 0, 0), Make({1, 0, 0}, {0, 0, -1}, 1, 1),
                           Make({1, 1, 0}, {0, 0, -1}, 2, 2), Make({0, 1, 0}, {0, 0, -1}, 0, 1),
                           Make({5, 5, 5}, {0, 0, -1}, 7, 7)};  // beyond the count: must stay as it is
  const Vertex sentinel = v[4];
  const WORD idx[9] = {0, 2, 1, 0, 3, 4, 1, 2, 3};  // degenerate, out of range, usable
  CDX8BumpUtil::CreateBasisVectors(4, v.data(), 9, idx);
  ExpectVec(v[0].s, D3DXVECTOR3(0, 0, 0), "touched only by unusable triangles");
  ExpectVec(v[0].t, D3DXVECTOR3(0, 0, 0), "no basis, no T");
  // uv (1,1), (2,2), (0,1): u grows by 1 at constant v along (1, -1, 0).
  ExpectVec(v[1].s, D3DXVECTOR3(std::sqrt(0.5f), -std::sqrt(0.5f), 0), "usable triangle");
  EXPECT_EQ(std::memcmp(&v[4], &sentinel, sizeof sentinel), 0);
  // An index list whose length is not a multiple of 3 ignores the rest.
  std::vector<Vertex> q = Quad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  CDX8BumpUtil::CreateBasisVectors(4, q.data(), 5, kQuadIndices);
  ExpectVec(q[3].s, D3DXVECTOR3(0, 0, 0), "only in the partial triangle");
  ExpectVec(q[1].s, D3DXVECTOR3(1, 0, 0), "first triangle");
}

TEST(DX8BumpUtil, BufferFormWorksOnTheLockedContents) {
  std::vector<Vertex> v = Quad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  testsupport::FakeVB vb(sizeof(Vertex) * 4, 0, D3DFMT_VERTEXDATA, D3DPOOL_MANAGED, 0);
  testsupport::FakeIB ib(sizeof kQuadIndices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, 0);
  std::memcpy(vb.bytes.data(), v.data(), vb.bytes.size());
  std::memcpy(ib.bytes.data(), kQuadIndices, ib.bytes.size());

  // Counts larger than the buffers are held to what they contain.
  EXPECT_EQ(CDX8BumpUtil::CreateBasisVectors(400, &vb, 600, &ib), S_OK);
  EXPECT_FALSE(vb.locked);
  EXPECT_FALSE(ib.locked);
  const Vertex* out = reinterpret_cast<const Vertex*>(vb.bytes.data());
  for (int i = 0; i < 4; ++i) {
    ExpectVec(out[i].s, D3DXVECTOR3(1, 0, 0), "S");
    ExpectVec(out[i].t, D3DXVECTOR3(0, -1, 0), "T");
  }

  // A lock failure is returned and what was locked is unlocked.
  ib.failLocks = true;
  EXPECT_EQ(CDX8BumpUtil::CreateBasisVectors(4, &vb, 6, &ib), D3DERR_INVALIDCALL);
  EXPECT_FALSE(vb.locked);
  ib.failLocks = false;
  vb.failLocks = true;
  EXPECT_EQ(CDX8BumpUtil::CreateBasisVectors(4, &vb, 6, &ib), D3DERR_INVALIDCALL);
  EXPECT_FALSE(ib.locked);
}

// Records the stage and render states the set-up makes.
class StageDevice : public testsupport::RecordingDevice {
 public:
  HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    renderStates[s] = v;
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) override {
    stageStates[{stage, s}] = v;
    return D3D_OK;
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
    textures[stage] = t;
    return D3D_OK;
  }
  std::map<DWORD, DWORD> renderStates;
  std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;
  std::map<DWORD, IDirect3DBaseTexture8*> textures;
};

TEST(DX8BumpUtil, DotProductStagesDotTheNormalMapWithDiffuseAndModulateTheBase) {
  StageDevice dev;
  auto* normalMap = reinterpret_cast<IDirect3DTexture8*>(0x1000);
  auto* base = reinterpret_cast<IDirect3DTexture8*>(0x2000);
  EXPECT_EQ(CDX8BumpUtil::SetTextureStage_NoEnvCubeMap(&dev, normalMap, base), S_OK);
  EXPECT_EQ(dev.textures[0], normalMap);
  EXPECT_EQ(dev.textures[1], base);
  EXPECT_EQ(dev.renderStates[D3DRS_WRAP0], 3u);
  EXPECT_EQ(dev.renderStates[D3DRS_WRAP1], 3u);
  const std::map<std::pair<DWORD, DWORD>, DWORD> want = {
      {{0, D3DTSS_TEXCOORDINDEX}, 0},
      {{0, D3DTSS_ADDRESSU}, D3DTADDRESS_WRAP},
      {{0, D3DTSS_ADDRESSV}, D3DTADDRESS_WRAP},
      {{0, D3DTSS_COLORARG1}, D3DTA_TEXTURE},
      {{0, D3DTSS_COLORARG2}, D3DTA_DIFFUSE},
      {{0, D3DTSS_COLOROP}, D3DTOP_DOTPRODUCT3},
      {{0, D3DTSS_ALPHAOP}, D3DTOP_DISABLE},
      {{1, D3DTSS_TEXCOORDINDEX}, 1},
      {{1, D3DTSS_ADDRESSU}, D3DTADDRESS_WRAP},
      {{1, D3DTSS_ADDRESSV}, D3DTADDRESS_WRAP},
      {{1, D3DTSS_COLORARG1}, D3DTA_TEXTURE},
      {{1, D3DTSS_COLORARG2}, D3DTA_CURRENT},
      {{1, D3DTSS_COLOROP}, D3DTOP_MODULATE},
      {{2, D3DTSS_COLOROP}, D3DTOP_DISABLE},
  };
  EXPECT_EQ(dev.stageStates, want);
}

// A lockable A8R8G8B8 texture in memory with a mip chain, its texels not yet written.
struct MemoryTexture : testsupport::MemoryTexture {
  MemoryTexture(UINT w, UINT h, UINT levels) : testsupport::MemoryTexture(w, h, D3DFMT_A8R8G8B8, levels, 0xDEADBEEF) {}
};

TEST(DX8BumpUtil, SpecularMapHoldsVToThePowerInColourAndUInAlpha) {
  struct Case {
    float power;
    UINT w, h, levels;
  } cases[] = {{1.0f, 4, 4, 1}, {2.0f, 4, 2, 3}, {16.0f, 8, 8, 2}};
  for (const Case& c : cases) {
    MemoryTexture tex(c.w, c.h, c.levels);
    ASSERT_EQ(CDX8BumpUtil::CreateSpecularMap(c.power, &tex), S_OK);
    UINT w = c.w, h = c.h;
    for (UINT l = 0; l < c.levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
      for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
          const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
          const DWORD grey = static_cast<DWORD>(std::lround(std::pow(v, c.power) * 255.0f));
          const DWORD alpha = static_cast<DWORD>(std::lround(u * 255.0f));
          const DWORD want = alpha << 24 | grey << 16 | grey << 8 | grey;
          EXPECT_EQ(tex.Texel(l, x, y), want) << "power " << c.power << " level " << l << " at " << x << "," << y;
        }
    }
  }
  // Texel centres of a 2 x 2 level: v = 0.25 and 0.75 squared.
  MemoryTexture small(2, 2, 1);
  CDX8BumpUtil::CreateSpecularMap(2.0f, &small);
  EXPECT_EQ(small.Texel(0, 0, 0), 0x40101010u);  // alpha 0.25, grey 0.0625
  EXPECT_EQ(small.Texel(0, 1, 1), 0xBF8F8F8Fu);  // alpha 0.75, grey 0.5625
}

}  // namespace
