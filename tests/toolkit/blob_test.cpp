// Blob sphere, super-ellipsoid strips, the tentacle's segment chain and the blob shape.
#include <gtest/gtest.h>

#include <cmath>

#include "DX8Shader.h"
#include "DX8w52PrimObj_Blob.h"
#include "DX8w52PrimObj_SuperEllipse.h"
#include "DX8w52PrimObj_Tentacle.h"
#include "DX8w52Shape_Blob.h"
#include "toolkit2_check.h"

namespace {

using toolkit2::GenerateChecked;
using toolkit2::Near3;

// Allocate(4, 2) worked through: rings sit 30 degrees apart from the bottom pole at (0, -10, 0),
// so the first ring has radius 10 sin 30 = 5 at height -10 cos 30 ≈ -8.6603. Five rings of four
// plus the two poles make 22 vertices, and a fan of 4 at each pole plus 2 x 4 triangles between
// each of the four pairs of rings make 40.
TEST(BlobSphere, SmallSphereVerticesAndTriangles) {
  CDX8w52PrimObj_Blob blob;
  blob.Allocate(4, 2);
  EXPECT_EQ(blob.GetNumVertices(), 22u);
  EXPECT_EQ(blob.m_nTriangleCount, 40);
  EXPECT_TRUE(Near3(blob.m_pPos[0], D3DXVECTOR3(0, -10, 0)));
  EXPECT_TRUE(Near3(blob.m_pPos[1], D3DXVECTOR3(0, -8.6603f, 5), 1e-3f));
  EXPECT_TRUE(Near3(blob.m_pPos[2], D3DXVECTOR3(5, -8.6603f, 0), 1e-3f));
  EXPECT_TRUE(Near3(blob.m_pPos[21], D3DXVECTOR3(0, 10, 0)));
  const WORD first[6][3] = {{0, 2, 1}, {0, 3, 2}, {0, 4, 3}, {0, 1, 4}, {1, 2, 5}, {2, 6, 5}};
  for (int t = 0; t < 6; ++t)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(blob.m_pIndex[3 * t + k], first[t][k]) << t;
  // Indices 117 to 119 are the last of the 40 triangles, a fan triangle closing on the top pole,
  // vertex 21.
  EXPECT_EQ(blob.m_pIndex[117], 20);
  EXPECT_EQ(blob.m_pIndex[118], 17);
  EXPECT_EQ(blob.m_pIndex[119], 21);
  EXPECT_FLOAT_EQ(blob.m_pUV[1].x, 3.0f);  // j = 0 of ring 1
  EXPECT_FLOAT_EQ(blob.m_pUV[2].x, 0.75f);
  EXPECT_FLOAT_EQ(blob.m_pUV[1].y, 3.0f / 7.0f);

  // Generate copies positions and indices exactly but writes (0, 0, 1) for every normal; outward
  // normals come only from CalcNormalVector, as the next test shows.
  const toolkit2::Mesh m = GenerateChecked(blob);
  for (DWORD v = 0; v < m.vertices; ++v) {
    EXPECT_TRUE(Near3(m.Pos(v), blob.m_pPos[v], 0));
    EXPECT_TRUE(Near3(m.Normal(v), D3DXVECTOR3(0, 0, 1), 0));
  }
  for (DWORD i = 0; i < m.indices; ++i) EXPECT_EQ(m.index[i], blob.m_pIndex[i]);
}

TEST(BlobSphere, DefaultAndDegenerateSizes) {
  CDX8w52PrimObj_Blob blob;
  // Before any Allocate the sphere already has its default size of 1058 vertices and 6336 indices,
  // and it is generated once each at a 24-byte and a 56-byte stride.
  EXPECT_EQ(blob.GetNumVertices(), 1058u);
  EXPECT_EQ(blob.GetNumIndices(), 6336u);
  GenerateChecked(blob, 24, PRIMVERTEX_POSNORM);
  GenerateChecked(blob, 56, PRIMVERTEX_BUMP);
  struct {
    int a, b;
    DWORD vertices;
  } const cases[] = {{0, 4, 0}, {-2, 4, 0}, {4, -1, 0}, {1000, 1000, 0}, {1, 0, 3}, {3, 0, 5}};
  for (const auto& c : cases) {
    blob.Allocate(c.a, c.b);
    EXPECT_EQ(blob.GetNumVertices(), c.vertices) << c.a << ", " << c.b;
    const toolkit2::Mesh m = GenerateChecked(blob);
    toolkit2::ExpectFinite(m);
  }
  // Normals recomputed from the sphere's own triangles point outwards: the winding is consistent.
  blob.Allocate(8, 4);
  toolkit2::Mesh m = GenerateChecked(blob);
  // The sphere is centred on the origin, so a positive dot product of each position with its
  // recomputed normal means that normal points away from the centre; a triangle wound the other
  // way would pull some normal inwards.
  blob.CalcNormalVector(m.bytes.data(), PRIMVERTEX_POSNORMTEX, blob.m_pPos.get(), blob.m_pIndex.get());
  for (DWORD v = 0; v < m.vertices; ++v) {
    const D3DXVECTOR3 p = m.Pos(v), n = m.Normal(v);
    EXPECT_GT(D3DXVec3Dot(&p, &n), 0.0f) << "vertex " << v;
  }
}

// Redirects every strip into a buffer of its own, as a streaming subclass does.
class StripCounter : public CDX8w52PrimObj_SuperEllipse {
 public:
  void OnLockStart(void*& out) override {
    // Each strip gets a buffer of its own for 2 x (m_nDivision + 1) vertices of 32 bytes,
    // prefilled with kFill so bytes left unwritten stand out.
    strips.emplace_back(2 * (m_nDivision + 1) * 32, toolkit2::kFill);
    out = strips.back().data();
  }
  // Counting the ends lets the test check that each lock start is paired with an end.
  void OnLockEnd() override { ++ends; }
  std::vector<std::vector<BYTE>> strips;
  int ends = 0;
};

// SetParam(1, 1, 2) yields a division of 4, so there are two strips of 2 x (4 + 1) = 10 vertices,
// 20 in all, and no indices. The loop checks 2 x (n / 2) x (n + 1): 24 vertices for n = 5 and 272
// for n = 16. A division asked as 2^30 is held to 1024.
TEST(SuperEllipse, StripsBracketedByTheHooks) {
  StripCounter se;
  EXPECT_EQ(se.GetNumVertices(), 0u);
  se.SetParam(1, 1, 2);
  EXPECT_EQ(se.m_nDivision, 4);
  EXPECT_EQ(se.GetNumVertices(), 20u);
  EXPECT_EQ(se.GetNumIndices(), 0u);
  // With null buffers every vertex goes through the hooks into StripCounter's strips.
  se.Generate(nullptr, nullptr, 32, PRIMVERTEX_POSNORMTEX);
  ASSERT_EQ(se.strips.size(), 2u);
  EXPECT_EQ(se.ends, 2);
  toolkit2::Mesh first;
  first.bytes = se.strips[0];
  first.vertices = 10;
  EXPECT_TRUE(Near3(first.Pos(0), D3DXVECTOR3(0, -1, 0)));
  EXPECT_FLOAT_EQ(first.UV(0).x, 0);
  EXPECT_FLOAT_EQ(first.UV(0).y, 0);
  EXPECT_TRUE(Near3(first.Pos(1), D3DXVECTOR3(1, 0, 0)));
  EXPECT_FLOAT_EQ(first.UV(1).y, 0.5f);
  for (int n : {5, 16}) {
    CDX8w52PrimObj_SuperEllipse plain;
    plain.SetParam(0.5f, 2.0f, n);
    const toolkit2::Mesh m = GenerateChecked(plain, 32, PRIMVERTEX_POSNORMTEX, false);
    EXPECT_EQ(m.vertices, static_cast<DWORD>(2 * (n / 2) * (n + 1)));
    toolkit2::ExpectFinite(m);
  }
  CDX8w52PrimObj_SuperEllipse huge;
  huge.SetParam(1, 1, 1 << 30);
  EXPECT_EQ(huge.m_nDivision, 1024);
}

// Records the scale of the stack's top at every segment it would draw.
class Chain : public CDX8w52PrimObj_Tentacle {
 public:
  HRESULT DrawPrimitive(IDirect3DDevice8* device) override {
    const D3DXMATRIX* top = m_pMatrixStack->GetTop();
    // The length of the top matrix's first row is the uniform scale it applies along x.
    scales.push_back(std::sqrt(top->_11 * top->_11 + top->_12 * top->_12 + top->_13 * top->_13));
    return CDX8w52PrimObj_Tentacle::DrawPrimitive(device);
  }
  // DrawTentacle is reached through this wrapper with 0.2 and 0.3 fixed.
  void Draw(IDirect3DDevice8* device, int first) { DrawTentacle(device, first, 0.2f, 0.3f); }
  std::vector<float> scales;
};

// FrameMove at speed 2 over 0.5 advances the phase by 2 x 0.5 = 1. Drawing from segment 0 gives 19
// segment draws, each a list of 24 vertices and 12 triangles, with every segment scaled to 0.9 of
// the one before it.
TEST(Tentacle, SegmentsShrinkAlongTheChain) {
  toolkit2::SequenceDevice device;
  Chain chain;
  chain.Draw(&device, 0);  // no matrix stack yet: nothing
  EXPECT_TRUE(device.Draws().empty());
  ASSERT_EQ(chain.RestoreDeviceObjects(&device), S_OK);
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  chain.SetSpeed(2.0f);
  chain.FrameMove(&device, 0.5f, identity, identity, identity);
  EXPECT_FLOAT_EQ(chain.m_fPhase, 1.0f);
  chain.Draw(&device, 0);
  const std::vector<std::string> draws = device.Draws();
  ASSERT_EQ(draws.size(), 19u);
  EXPECT_EQ(draws[0], "indexed " + std::to_string(D3DPT_TRIANGLELIST) + " 0 24 0 12");
  ASSERT_EQ(chain.scales.size(), 19u);
  for (std::size_t i = 1; i < chain.scales.size(); ++i)
    EXPECT_NEAR(chain.scales[i] / chain.scales[i - 1], 0.9f, 1e-4f);
  // The light direction arrives in object space of the last segment, normalised.
  const float* light = device.C(SHADER_CV_LIGHT_DIRECTION);
  EXPECT_NEAR(light[0] * light[0] + light[1] * light[1] + light[2] * light[2], 1.0f, 1e-3f);

  device.log.clear();
  chain.m_pMatrixStack->LoadIdentity();
  // Starting at segment 19 leaves none of the 19 segments to draw.
  chain.Draw(&device, 19);
  EXPECT_TRUE(device.Draws().empty());
  EXPECT_EQ(chain.InvalidateDeviceObjects(&device), S_OK);
  // InvalidateDeviceObjects releases the matrix stack, so Draw does nothing again, as before the
  // first RestoreDeviceObjects.
  EXPECT_EQ(chain.m_pMatrixStack, nullptr);
}

TEST(BlobShape, BuffersWobbleAndResets) {
  toolkit2::SequenceDevice device;
  CDX8w52Shape_Blob shape;
  shape.SetVertexKind(32, PRIMVERTEX_POSNORMTEX);
  shape.Allocate(8, 3);
  ASSERT_EQ(shape.RestoreDeviceObjects(&device), S_OK);
  ASSERT_EQ(device.vbCalls.size(), 1u);
  // The vertex buffer holds m_nVertexCount vertices at the 32-byte stride, write-only for this
  // kind, and the index buffer 2 bytes per index.
  EXPECT_EQ(device.vbCalls[0].length, shape.m_nVertexCount * 32u);
  EXPECT_EQ(device.vbCalls[0].usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY));
  EXPECT_EQ(device.ibCalls[0].length, shape.m_nIndexCount * 2u);

  // With no wobble every position stays at the base sphere's.
  shape.SetScaleRadius(0.0f);
  // With a wobble scale of 0, FrameMove at any time must write the base sphere's positions
  // unchanged into the buffer.
  ASSERT_EQ(shape.FrameMove(1.7f), S_OK);
  toolkit2::Mesh m;
  m.bytes = device.vertexBuffers[0]->bytes;
  m.vertices = shape.m_nVertexCount;
  for (DWORD v = 0; v < m.vertices; ++v) EXPECT_TRUE(Near3(m.Pos(v), shape.m_pBlob->m_pPos[v], 1e-5f));
  // Kind 0 averages unit face normals without normalising again: a little under 1.
  for (DWORD v = 0; v < m.vertices; ++v) {
    const D3DXVECTOR3 n = m.Normal(v);
    EXPECT_GT(D3DXVec3Length(&n), 0.9f);
    EXPECT_LE(D3DXVec3Length(&n), 1.0001f);
  }
  // A scale of 0.1 must move at least one vertex off the base radius of 10.
  shape.SetScaleRadius(0.1f);
  ASSERT_EQ(shape.FrameMove(1.7f), S_OK);
  m.bytes = device.vertexBuffers[0]->bytes;
  bool moved = false;
  for (DWORD v = 0; v < m.vertices; ++v) moved |= std::fabs(D3DXVec3Length(&shape.m_Position[v]) - 10.0f) > 1e-3f;
  EXPECT_TRUE(moved);

  // Render draws the whole list in one call: m_nIndexCount / 3 triangles over all the vertices.
  shape.Render(&device);
  EXPECT_EQ(device.Draws().back(), "indexed " + std::to_string(D3DPT_TRIANGLELIST) + " 0 " +
                                       std::to_string(shape.m_nVertexCount) + " 0 " +
                                       std::to_string(shape.m_nIndexCount / 3));
  // A sphere reallocated since the restore is not written into the old, smaller buffer.
  shape.Allocate(16, 8);
  // The larger sphere no longer fits the buffers made at restore, so FrameMove returns E_FAIL
  // until they are invalidated and restored.
  EXPECT_EQ(shape.FrameMove(0.5f), E_FAIL);
  EXPECT_EQ(shape.InvalidateDeviceObjects(&device), S_OK);
  EXPECT_EQ(shape.RestoreDeviceObjects(&device), S_OK);
  EXPECT_EQ(shape.FrameMove(0.5f), S_OK);

  CDX8w52Shape_Blob bump;
  bump.SetVertexKind(56, PRIMVERTEX_BUMP);
  toolkit2::SequenceDevice other;
  ASSERT_EQ(bump.RestoreDeviceObjects(&other), S_OK);
  // The bump kind's vertex buffer is made without D3DUSAGE_WRITEONLY.
  EXPECT_EQ(other.vbCalls[0].usage, 0u);
  other.failCreateBuffers = true;
  // A failed buffer creation on the device comes back as D3DERR_OUTOFVIDEOMEMORY.
  EXPECT_EQ(bump.RestoreDeviceObjects(&other), D3DERR_OUTOFVIDEOMEMORY);
}

}  // namespace
