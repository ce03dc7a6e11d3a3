// Torus strips and their draw sequence, volume-cell slices, the subdivided sphere, the vine's
// stem and its shape of many copies.
#include <gtest/gtest.h>

#include <cmath>

#include "DX8Shader.h"
#include "DX8w52PrimObj_Torus.h"
#include "DX8w52PrimObj_Vine.h"
#include "DX8w52PrimObj_VolumeCell.h"
#include "DX8w52PrimObj_WireSphere.h"
#include "DX8w52Shape_Vines.h"
#include "toolkit2_check.h"

namespace {

using toolkit2::GenerateChecked;
using toolkit2::Near3;

// The default torus is a 32 by 32 grid, so 1024 vertices; its 1984 indices are 31 strips of 64,
// one strip for each pair of neighbouring rings.
TEST(TorusPrimitive, DefaultTorusAndItsStripDraws) {
  CDX8w52PrimObj_Torus torus;
  EXPECT_EQ(torus.GetNumVertices(), 1024u);
  EXPECT_EQ(torus.GetNumIndices(), 1984u);
  const toolkit2::Mesh m = GenerateChecked(torus);
  EXPECT_TRUE(Near3(m.Pos(0), D3DXVECTOR3(1.5f, 0, 0)));
  EXPECT_TRUE(Near3(m.Normal(0), D3DXVECTOR3(1, 0, 0)));
  EXPECT_FLOAT_EQ(m.UV(0).x, 0);
  EXPECT_FLOAT_EQ(m.UV(0).y, 0);
  toolkit2::ExpectUnitNormals(m);
  // The last vertex of a ring repeats the first; the strip pairs ring j + 1 with ring j.
  EXPECT_TRUE(Near3(m.Pos(31), m.Pos(0), 1e-5f));
  // The first strip starts with ring 1's vertex 0 (index 32), then ring 0's vertex 0. The last
  // index, 30 * 32 + 31 = 991, is vertex 31 of ring 30, so the last strip pairs ring 31 with ring
  // 30.
  EXPECT_EQ(m.index[0], 32);
  EXPECT_EQ(m.index[1], 0);
  EXPECT_EQ(m.index[1983], 30 * 32 + 31);

  toolkit2::SequenceDevice device;
  // Render issues one indexed strip draw per ring pair: strip k starts at index 64k over all 1024
  // vertices and draws 64 - 2 = 62 triangles.
  EXPECT_EQ(CDX8w52PrimObj_Torus::Render(&device, 32, 32), S_OK);
  const std::vector<std::string> draws = device.Draws();
  ASSERT_EQ(draws.size(), 31u);
  for (int k = 0; k < 31; ++k)
    EXPECT_EQ(draws[k], "indexed " + std::to_string(D3DPT_TRIANGLESTRIP) + " 0 1024 " + std::to_string(64 * k) + " 62");
  // Zero or one row leaves no pair of rings to join, so Render succeeds without drawing anything.
  for (DWORD rows : {0u, 1u}) {
    device.log.clear();
    EXPECT_EQ(CDX8w52PrimObj_Torus::Render(&device, rows, 32), S_OK);
    EXPECT_TRUE(device.Draws().empty()) << rows;
  }
}

// Bump vertices are 56 bytes: the tangent s sits at bytes 32..43 and t at 44..52. The loop checks
// that s has unit length, is at right angles to the normal, and that t equals n × s.
TEST(TorusPrimitive, BumpVerticesCarryTheTangentBasis) {
  CDX8w52PrimObj_Torus torus;
  torus.SetParam(2.0f, 0.5f, 9, 7);
  const toolkit2::Mesh m = GenerateChecked(torus, 56, PRIMVERTEX_BUMP, true, 56);
  for (DWORD v = 0; v < m.vertices; ++v) {
    const D3DXVECTOR3 n = m.Normal(v), s(m.F(v, 32), m.F(v, 36), m.F(v, 40)), t(m.F(v, 44), m.F(v, 48), m.F(v, 52));
    EXPECT_NEAR(D3DXVec3Length(&s), 1.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec3Dot(&s, &n), 0.0f, 1e-4f);
    D3DXVECTOR3 nxs;
    D3DXVec3Cross(&nxs, &n, &s);
    EXPECT_TRUE(Near3(t, nxs, 1e-5f));
  }
  // The other kinds leave the bytes after their own untouched (the check's gap test).
  GenerateChecked(torus, 56, PRIMVERTEX_POSNORMTEX);
}

TEST(TorusPrimitive, TooFewVerticesAroundMakeNoTorus) {
  // Fewer than two vertices around either circle gives an empty torus. The 1000 by 1000 case is
  // refused as well.
  const DWORD sides[][2] = {{0, 32}, {32, 0}, {1, 32}, {32, 1}, {1000, 1000}};
  for (const auto& s : sides) {
    CDX8w52PrimObj_Torus torus;
    torus.SetParam(1, 0.5f, s[0], s[1]);
    EXPECT_EQ(torus.GetNumVertices(), 0u);
    EXPECT_EQ(torus.GetNumIndices(), 0u);
    EXPECT_TRUE(toolkit2::Untouched(GenerateChecked(torus)));
  }
  // Two by two is the smallest torus accepted, and its values must still be finite.
  CDX8w52PrimObj_Torus torus;
  torus.SetParam(1, 0.5f, 2, 2);
  toolkit2::ExpectFinite(GenerateChecked(torus));
}

// With a count of 1 the cell has 24 vertices and 36 indices, which is six quads of 4 vertices and
// 6 indices each.
TEST(VolumeCell, SlicesShadesAndIndices) {
  CDX8w52PrimObj_VolumeCell cell;
  cell.SetVolumeCell(1, 1, 1, 1, 1);
  EXPECT_EQ(cell.GetNumVertices(), 24u);
  EXPECT_EQ(cell.GetNumIndices(), 36u);

  // Three slices over extents 2, 4 and 6 at density 0.9. The corners lie at half the extents, (-1,
  // -2, -3), and the z-slices begin at vertex 24.
  cell.SetVolumeCell(3, 2.0f, 4.0f, 6.0f, 0.9f);
  // Always 24-byte vertices, whatever stride and kind say.
  const toolkit2::Mesh m = GenerateChecked(cell, 24, PRIMVERTEX_POSNORM);
  auto colour = [&](DWORD v) {
    DWORD c;
    // The colour DWORD sits at byte 12 of each 24-byte vertex, after the three position floats.
    std::memcpy(&c, &m.bytes[v * 24 + 12], 4);
    return c;
  };
  // Within a quad, vertex 1 is black while vertices 0 and 3 carry the shade. Across the z-slices
  // the shade falls from 0x4C (76) to half of that, 0x26 (38), and then to black.
  EXPECT_EQ(colour(0), 0x4C4C4Cu);
  EXPECT_EQ(colour(1), 0u);
  EXPECT_EQ(colour(3), 0x4C4C4Cu);
  EXPECT_EQ(colour(24), 0x4C4C4Cu);  // first z-slice
  EXPECT_EQ(colour(28), 0x262626u);  // middle z-slice
  EXPECT_EQ(colour(32), 0u);         // last z-slice
  EXPECT_TRUE(Near3(m.Pos(0), D3DXVECTOR3(-1, -2, -3)));
  EXPECT_TRUE(Near3(m.Pos(20), D3DXVECTOR3(-1, 2, -3)));
  EXPECT_TRUE(Near3(m.Pos(24), D3DXVECTOR3(-1, 2, -3)));
  // The x-slice quad is wound 0,1,2 / 0,3,1, and the z-slice quad 24,25,26 / 25,27,26.
  const WORD xSlice[6] = {0, 1, 2, 0, 3, 1}, zSlice[6] = {24, 25, 26, 25, 27, 26};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(m.index[i], xSlice[i]);
    EXPECT_EQ(m.index[36 + i], zSlice[i]);
  }
  // A negative density shades nothing; a huge slice count stays within 16-bit reach.
  cell.SetVolumeCell(3, 1, 1, 1, -5.0f);
  const toolkit2::Mesh dark = GenerateChecked(cell, 24, 0);
  DWORD c;
  std::memcpy(&c, &dark.bytes[12], 4);
  EXPECT_EQ(c, 0u);
  // With 1 << 30 slices the vertex count is still held within 65536.
  cell.SetVolumeCell(1 << 30, 1, 1, 1, 1);
  EXPECT_LE(cell.GetNumVertices(), 65536u);
}

// The sphere has no geometry until SetParam gives it a level.
TEST(WireSphere, OctahedronSubdividedOntoTheUnitSphere) {
  CDX8w52PrimObj_WireSphere sphere;
  EXPECT_EQ(sphere.GetNumVertices(), 0u);
  EXPECT_EQ(sphere.GetNumIndices(), 0u);
  const float s = std::sqrt(0.5f);
  // Level 0 and any negative level both give the bare octahedron: 8 triangles with unshared
  // corners, so 24 vertices. Here s = √0.5 puts (s, -s, 0) at unit length.
  for (int level : {0, -3}) {
    sphere.SetParam(level);
    const toolkit2::Mesh m = GenerateChecked(sphere, 32, PRIMVERTEX_POSNORMTEX, false);
    ASSERT_EQ(m.vertices, 24u);
    EXPECT_TRUE(Near3(m.Pos(0), D3DXVECTOR3(0, 0, -1)));
    EXPECT_TRUE(Near3(m.Pos(1), D3DXVECTOR3(s, -s, 0)));
    EXPECT_TRUE(Near3(m.Pos(2), D3DXVECTOR3(s, s, 0)));
  }
  // Each level splits every triangle in four, so level 1 has 96 vertices. The new midpoints are
  // pushed out onto the unit sphere, giving (0.5, -0.5, -s).
  sphere.SetParam(1);
  const toolkit2::Mesh m = GenerateChecked(sphere, 32, PRIMVERTEX_POSNORMTEX, false);
  ASSERT_EQ(m.vertices, 96u);
  EXPECT_TRUE(Near3(m.Pos(0), D3DXVECTOR3(0.5f, -0.5f, -s)));
  EXPECT_TRUE(Near3(m.Pos(1), D3DXVECTOR3(1, 0, 0)));
  EXPECT_TRUE(Near3(m.Pos(2), D3DXVECTOR3(0.5f, 0.5f, -s)));
  toolkit2::ExpectUnitNormals(m);
  for (DWORD v = 0; v < m.vertices; ++v) {
    // On the unit sphere each normal is exactly its position (tolerance 0), and the u coordinate
    // stays 0.
    EXPECT_TRUE(Near3(m.Normal(v), m.Pos(v), 0));
    EXPECT_EQ(m.UV(v).x, 0.0f);
  }
  // A level of 1000 is clamped to 7, which gives 24 × 4^7 = 24 << 14 vertices.
  sphere.SetParam(1000);
  EXPECT_EQ(sphere.m_nLevel, 7);
  EXPECT_EQ(sphere.GetNumVertices(), 24u << 14);
}

// The using-declaration makes SetVelocity public so the tests can call it directly.
class Vine : public CDX8w52PrimObj_Vine {
 public:
  using CDX8w52PrimObj_Vine::SetVelocity;
};

// The default vine has 88 vertices and 480 indices (160 triangles). After Generate its 13 points
// stand on the y axis 3 apart, starting at y = -3.
TEST(VinePrimitive, StraightAfterGenerateAndCurledByVelocity) {
  Vine vine;
  EXPECT_EQ(vine.GetNumVertices(), 88u);
  EXPECT_EQ(vine.GetNumIndices(), 480u);
  const toolkit2::Mesh m = GenerateChecked(vine);
  toolkit2::ExpectUnitNormals(m);
  for (int k = 0; k <= 12; ++k) EXPECT_TRUE(Near3(vine.m_Points[k], D3DXVECTOR3(0, 3.0f * (k - 1), 0))) << k;
  // Ring i sits around point i + 1 at the tapered radius.
  const D3DXVECTOR3 out = m.Pos(8) - vine.m_Points[2];
  EXPECT_NEAR(D3DXVec3Length(&out), 0.9f, 1e-4f);

  // A velocity along the stem itself leaves the stem straight.
  vine.SetVelocity(D3DXVECTOR3(0, 5, 0));
  for (int k = 0; k <= 12; ++k) EXPECT_TRUE(Near3(vine.m_Points[k], D3DXVECTOR3(0, 3.0f * (k - 1), 0)));
  // A strong sideways velocity of 50 bends the stem.
  vine.SetVelocity(D3DXVECTOR3(50, 0, 0));
  // Capped at a right angle from the first step: points 2 on lie on one line through point 1,
  // at right angles to y.
  for (int k = 2; k <= 12; ++k) {
    EXPECT_NEAR(vine.m_Points[k].y, 0.0f, 1e-4f) << k;
    EXPECT_NEAR(D3DXVec3Length(&vine.m_Points[k]), 3.0f * (k - 1), 1e-3f) << k;
  }

  // A request for 50 segments is held at 37, and the segment length becomes 1. The larger vine
  // must still pass the generation checks.
  vine.SetSegmentPoly(50, 8, 30);
  EXPECT_EQ(vine.m_nSegment, 37);
  EXPECT_FLOAT_EQ(vine.m_fSegmentLength, 1.0f);
  vine.SetRadius(1);
  GenerateChecked(vine);
}

TEST(VinePrimitive, FirstFrameBendsAndDegenerateRingsStayFinite) {
  Vine vine;
  toolkit2::Mesh m = GenerateChecked(vine);
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  // One frame with an identity world bends the tip more than 1 unit off the axis and sets
  // m_Direction to (0.9, 0.9, 0.1).
  vine.FrameMove(0.1f, identity, m.bytes.data(), 32, PRIMVERTEX_POSNORMTEX);
  EXPECT_GT(std::fabs(vine.m_Points[12].x) + std::fabs(vine.m_Points[12].z), 1.0f);
  EXPECT_TRUE(Near3(vine.m_Direction, D3DXVECTOR3(0.9f, 0.9f, 0.1f), 1e-5f));
  toolkit2::ExpectUnitNormals(m);
  // A frame scaled to nothing cannot be inverted; the vine still stays finite.
  D3DXMATRIXA16 zero;
  std::memset(&zero, 0, sizeof zero);
  vine.FrameMove(0.1f, zero, m.bytes.data(), 32, PRIMVERTEX_POSNORMTEX);
  toolkit2::ExpectFinite(m);

  struct {
    int segments, sides;
  } const cases[] = {{0, 8}, {-3, 8}, {10, 1}, {10, 0}, {10, -5}, {37, 100000}};
  for (const auto& c : cases) {
    Vine odd;
    odd.SetSegmentPoly(c.segments, c.sides, 30);
    odd.SetRadius(1);
    const toolkit2::Mesh g = GenerateChecked(odd);
    toolkit2::ExpectFinite(g);
    EXPECT_GE(odd.m_nSide, 2);
    EXPECT_GE(odd.m_nSegment, 1);
  }
}

// The shape places 24 copies of one vine, each with its own matrix.
TEST(VinesShape, DrawsEveryPlacedCopyAfterAnimating) {
  toolkit2::SequenceDevice device;
  CDX8w52Shape_Vines vines;
  EXPECT_EQ(vines.m_Matrix.size(), 24u);
  vines.SetVertexKind(32, PRIMVERTEX_POSNORMTEX);
  D3DXMATRIXA16 w, v, p;
  D3DXMatrixIdentity(&w);
  D3DXMatrixIdentity(&v);
  D3DXMatrixIdentity(&p);
  D3DXVECTOR3 light(0, 0, 1);
  // Render fails until RestoreDeviceObjects has made the buffers.
  EXPECT_EQ(vines.Render(&device, 0.1f, light, w, v, p), E_FAIL);  // before the restore
  EXPECT_TRUE(device.Draws().empty());

  // Restore creates a vertex buffer of 88 × 32 bytes and an index buffer of 480 WORDs, and uploads
  // the index copy into it.
  ASSERT_EQ(vines.RestoreDeviceObjects(&device), S_OK);
  EXPECT_EQ(device.vbCalls[0].length, 88u * 32u);
  EXPECT_EQ(device.ibCalls[0].length, 480u * 2u);
  EXPECT_EQ(std::memcmp(device.indexBuffers[0]->bytes.data(), vines.m_IndexCopy.data(), 960), 0);
  device.log.clear();
  // A frame sets the stream (stride 32) and the indices once, then draws each copy as 88 vertices
  // and 160 triangles. The vertex buffer ends up holding the CPU copy.
  ASSERT_EQ(vines.Render(&device, 0.1f, light, w, v, p), S_OK);
  std::vector<std::string> want = {"stream 32", "indices"};
  for (int i = 0; i < 24; ++i) want.push_back("indexed " + std::to_string(D3DPT_TRIANGLELIST) + " 0 88 0 160");
  EXPECT_EQ(device.log, want);
  EXPECT_EQ(std::memcmp(device.vertexBuffers[0]->bytes.data(), vines.m_VertexCopy.data(), 88 * 32), 0);
  // The last copy: tilted 135 degrees and turned 315 about y.
  D3DXMATRIXA16 x, y, last;
  // The X rotation is multiplied first, so the tilt comes before the turn: 3π/4 is 135° and 7 ·
  // 2π/8 is 315°.
  D3DXMatrixRotationX(&x, 3 * 3.1415927f / 4);
  D3DXMatrixRotationY(&y, 7 * 2 * 3.1415927f / 8);
  D3DXMatrixMultiply(&last, &x, &y);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(device.C(SHADER_CV_WORLD)[k], (&last._11)[k], 1e-5f);

  // A vertex buffer that cannot be locked ends the frame before any draw.
  device.vertexBuffers[0]->failLocks = true;
  device.log.clear();
  EXPECT_EQ(vines.Render(&device, 0.1f, light, w, v, p), E_FAIL);
  EXPECT_TRUE(device.Draws().empty());

  // One segment leaves no copies to place; SetSegmentPoly(3, 2) places 4.
  vines.SetSegmentPoly(1, 8);
  EXPECT_TRUE(vines.m_Matrix.empty());
  vines.SetSegmentPoly(3, 2);
  EXPECT_EQ(vines.m_Matrix.size(), 4u);
}

// With the 56-byte bump kind, Render also fills the tangent s of each vertex; vertex 9 is checked
// for unit length.
TEST(VinesShape, BumpVerticesGetTheirBasisAndShortStridesAreRefused) {
  toolkit2::SequenceDevice device;
  CDX8w52Shape_Vines vines;
  vines.SetVertexKind(56, PRIMVERTEX_BUMP);
  ASSERT_EQ(vines.RestoreDeviceObjects(&device), S_OK);
  D3DXMATRIXA16 w;
  D3DXMatrixRotationY(&w, 0.5f);
  D3DXVECTOR3 light(0, 1, 0);
  ASSERT_EQ(vines.Render(&device, 0.1f, light, w, w, w), S_OK);
  const auto* bump = reinterpret_cast<const CDX8w52PrimObjectBumpVertex*>(vines.m_VertexCopy.data());
  EXPECT_NEAR(D3DXVec3Length(&bump[9].s), 1.0f, 1e-3f);

  CDX8w52Shape_Vines narrow;
  // A 20-byte stride is shorter than the 32 bytes a position, normal and texture vertex needs. It
  // is refused before any buffer is requested.
  narrow.SetVertexKind(20, PRIMVERTEX_POSNORMTEX);
  toolkit2::SequenceDevice other;
  EXPECT_EQ(narrow.RestoreDeviceObjects(&other), D3DERR_INVALIDCALL);
  EXPECT_TRUE(other.vbCalls.empty());
  other.failCreateBuffers = true;
  CDX8w52Shape_Vines failing;
  failing.SetVertexKind(32, 0);
  // The device's creation failure comes back unchanged.
  EXPECT_EQ(failing.RestoreDeviceObjects(&other), D3DERR_OUTOFVIDEOMEMORY);
}

}  // namespace
