// Morphing grid (positions, counts, tunnel coordinates), poly-line ribbons and the flash-art
// shape's draw sequence on a recording device.
#include <gtest/gtest.h>

#include <cmath>

#include "DX8Shader.h"
#include "DX8w52PrimObj_2DMorfer.h"
#include "DX8w52PrimObj_FlashArtLine.h"
#include "DX8w52PrimObj_PolyLine.h"
#include "DX8w52Shape_FlashArt.h"
#include "toolkit2_check.h"

namespace {

using toolkit2::GenerateChecked;
using toolkit2::Near3;

// Four columns by three rows. x steps by 2/3 and y by 0.5. u runs 0 to 1 across the columns, and v
// falls from SetUV's 0.5 to 0 going up the rows. 3 × 2 cells × 6 gives 36 indices.
TEST(MorferGrid, SmallGridPositionsUVAndIndices) {
  CDX8w52PrimObj_2DMorfer grid;
  grid.SetParam(2.0f, 1.0f, 4, 3);
  grid.SetUV(1.0f, 0.5f);
  const toolkit2::Mesh m = GenerateChecked(grid);
  ASSERT_EQ(m.vertices, 12u);
  ASSERT_EQ(m.indices, 36u);
  const float xs[4] = {-4.0f / 3, -2.0f / 3, 0, 2.0f / 3}, ys[3] = {-0.5f, 0, 0.5f}, vs[3] = {0.5f, 0.25f, 0};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_TRUE(Near3(m.Pos(i * 4 + j), D3DXVECTOR3(xs[j], ys[i], 0)));
      EXPECT_TRUE(Near3(m.Normal(i * 4 + j), D3DXVECTOR3(0, 0, 1)));
      EXPECT_FLOAT_EQ(m.UV(i * 4 + j).x, j / 3.0f);
      EXPECT_FLOAT_EQ(m.UV(i * 4 + j).y, vs[i]);
    }
  // The first cell uses vertex 0, the vertex a row above (4), its right neighbour (5), then 0, 5
  // and 0's right neighbour (1).
  const WORD first[6] = {0, 4, 5, 0, 5, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.index[i], first[i]);
}

// The default grid is 64 × 48 = 3072 vertices. 63 × 47 cells × 6 = 17766 indices.
TEST(MorferGrid, DefaultGridIndexesEveryCell) {
  // Two triangles for each of the 63 x 47 cells: 17766 indices, all of which are written.
  CDX8w52PrimObj_2DMorfer grid;
  EXPECT_EQ(grid.m_nVertexCount, 3072);
  EXPECT_EQ(grid.m_nIndexCount, 17766);
  for (int kind : {PRIMVERTEX_POSNORMTEX, PRIMVERTEX_POSTEX, PRIMVERTEX_POSNORM}) {
    // The stride given to each kind is the size that kind writes.
    const int stride = kind == PRIMVERTEX_POSTEX ? 20 : kind == PRIMVERTEX_POSNORM ? 24 : 32;
    const toolkit2::Mesh m = GenerateChecked(grid, stride, kind);
    // The last cell's second triangle closes the grid.
    EXPECT_EQ(m.index[17765], 64 * 46 + 62 + 1);
  }
}

// A side below two, a negative side, or 300 × 300 (90000 vertices, past the 16-bit index range)
// gives no grid. 256 × 256 = 65536 is the largest accepted, because its indices still end at
// 65535.
TEST(MorferGrid, SidesThatMakeNoGridWriteNothing) {
  struct {
    int nx, ny;
  } const cases[] = {{1, 5}, {5, 1}, {0, 0}, {-3, 4}, {300, 300}};
  for (const auto& c : cases) {
    CDX8w52PrimObj_2DMorfer grid;
    grid.SetParam(2, 2, c.nx, c.ny);
    EXPECT_EQ(grid.GetNumVertices(), 0u);
    EXPECT_EQ(grid.GetNumIndices(), 0u);
    EXPECT_TRUE(toolkit2::Untouched(GenerateChecked(grid)));
  }
  CDX8w52PrimObj_2DMorfer grid;
  grid.SetParam(2, 2, 256, 256);
  EXPECT_EQ(grid.GetNumVertices(), 65536u);
}

// Tunnel works on a 5 × 4 grid. For vertex (row i, column j) it takes x = i − 2 and e = j − 2, and
// rotates e and c by angle. u is the angle of (x, y) over pi plus a. v is a plus the rotated depth
// times b, divided by the d-weighted distance.
TEST(MorferGrid, TunnelRewritesOnlyTextureCoordinates) {
  CDX8w52PrimObj_2DMorfer grid;
  grid.SetParam(2, 2, 5, 4);
  toolkit2::Mesh m = GenerateChecked(grid);
  const toolkit2::Mesh before = m;
  const float a = 0.25f, b = 2.0f, c = 1.0f, angle = 0.3f, d = 1.5f;
  CDX8w52PrimObj_2DMorfer::Tunnel(m.bytes.data(), a, b, c, angle, d, 32, PRIMVERTEX_POSNORMTEX, 5, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) {
      const DWORD v = i * 5 + j;
      const float x = static_cast<float>(i - 2), e = static_cast<float>(j - 2);
      const float y = e * std::cos(angle) + c * std::sin(angle);
      EXPECT_NEAR(m.UV(v).x, std::atan2(y, x) / 3.1415927f + a, 1e-5f);
      EXPECT_NEAR(m.UV(v).y, a + (c * std::cos(angle) - e * std::sin(angle)) * b / std::sqrt(d * y * y + x * x), 1e-4f);
      // A tolerance of 0 requires positions and normals to come back bit for bit.
      EXPECT_TRUE(Near3(m.Pos(v), before.Pos(v), 0));
      EXPECT_TRUE(Near3(m.Normal(v), before.Normal(v), 0));
    }
  // The centre point, where the distance is 0, keeps the offset alone.
  CDX8w52PrimObj_2DMorfer::Tunnel(m.bytes.data(), a, b, 0.0f, 0.0f, d, 32, PRIMVERTEX_POSNORMTEX, 5, 4);
  // With c and angle both 0, the centre vertex (row 2, column 2) has x = y = 0, so its distance is
  // 0.
  EXPECT_FLOAT_EQ(m.UV(2 * 5 + 2).y, a);
  // Every u and v must be finite, including the centre's, where both atan2 arguments are 0.
  for (DWORD v = 0; v < m.vertices; ++v) EXPECT_TRUE(std::isfinite(m.UV(v).x) && std::isfinite(m.UV(v).y));
  // Kinds 4 and 5 have no place for texture coordinates it rewrites.
  for (int kind : {PRIMVERTEX_BUMP, PRIMVERTEX_POSNORM}) {
    // Buffers of 20 vertices at 56 bytes are filled with kFill and must come back unchanged.
    std::vector<BYTE> bytes(20 * 56, toolkit2::kFill);
    CDX8w52PrimObj_2DMorfer::Tunnel(bytes.data(), a, b, c, angle, d, 56, kind, 5, 4);
    EXPECT_EQ(bytes, std::vector<BYTE>(20 * 56, toolkit2::kFill));
  }
}

// A new line has no points. SetPolyLineNum raises any count below 2 to 2, and the ribbon has two
// vertices per point. With 3 points there are 6 strip vertices, no indices, u alternating 0 and 1,
// and v = point index / 2.
TEST(PolyLineRibbon, PointsClampAndPairsStraddleEachPoint) {
  CDX8w52PrimObj_PolyLine line;
  EXPECT_EQ(line.GetNumVertices(), 0u);
  EXPECT_TRUE(toolkit2::Untouched(GenerateChecked(line, 32, 0, false)));
  for (int n : {0, 1, -4}) {
    line.SetPolyLineNum(n);
    EXPECT_EQ(line.GetPolyLineNum(), 2);
    EXPECT_EQ(line.GetNumVertices(), 4u);
  }
  line.SetPolyLineNum(3);
  for (int i = 0; i < 3; ++i) line.m_pPoints[i] = D3DXVECTOR3(static_cast<float>(i), 2.0f * i, 1.0f);
  const toolkit2::Mesh m = GenerateChecked(line, 32, 0, false);
  EXPECT_EQ(m.indices, 0u);
  const float v[6] = {0, 0, 0.5f, 0.5f, 1, 1}, u[6] = {0, 1, 0, 1, 0, 1};
  for (DWORD k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(m.UV(k).x, u[k]);
    EXPECT_FLOAT_EQ(m.UV(k).y, v[k]);
    // Each point's pair sits at x − 0.25 and x + 0.25, which is a default width of 0.5.
    const float x = static_cast<float>(k / 2) + (k % 2 ? 0.25f : -0.25f);
    EXPECT_TRUE(Near3(m.Pos(k), D3DXVECTOR3(x, 2.0f * (k / 2), 1.0f)));
    EXPECT_TRUE(Near3(m.Normal(k), D3DXVECTOR3(0, 0, -1)));
  }

  // The flash-art line with its default thickness writes the same bytes as the plain poly-line. At
  // thickness 2, point 1 (x = 1) gets vertices at 0 and 2.
  CDX8w52PrimObj_FlashArtLine art;
  art.SetPolyLineNum(3);
  for (int i = 0; i < 3; ++i) art.m_pPoints[i] = line.m_pPoints[i];
  const toolkit2::Mesh same = GenerateChecked(art, 32, 0, false);
  EXPECT_EQ(same.bytes, m.bytes);
  art.m_fThickness = 2.0f;
  const toolkit2::Mesh wide = GenerateChecked(art, 20, PRIMVERTEX_POSTEX, false);
  EXPECT_FLOAT_EQ(wide.Pos(2).x, 0.0f);
  EXPECT_FLOAT_EQ(wide.Pos(3).x, 2.0f);
}

// A figure of copies each turned a further 0.1 about z, its points on a diagonal.
class TurningArt : public CDX8w52Shape_FlashArt {
 protected:
  // Each SetWorldMatrix call turns the shared matrix stack by a further 0.1 about z. FrameMove
  // lays point i at (a × i, i, 0), and inits counts how often the initial matrix is set.
  void SetInitWorldMatrix(float, float) override { ++inits; }
  void SetWorldMatrix(float, float) override { m_pMatrixStack->RotateAxis(&kZ, 0.1f); }
  void FrameMove(float a, float, D3DXVECTOR3* points) override {
    for (int i = 0; i < GetPolyLineNum(); ++i) points[i] = D3DXVECTOR3(a * i, static_cast<float>(i), 0);
  }

 public:
  int inits = 0;
  static inline const D3DXVECTOR3 kZ{0, 0, 1};
};

// The buffer holds 32 vertices of 20 bytes. Each of the 16 copies is a 30-triangle strip, which
// takes all 32 vertices.
TEST(FlashArtShape, DrawsEveryCopyAsAStripUnderItsOwnMatrix) {
  toolkit2::SequenceDevice device;
  TurningArt art;
  art.SetVertexKind(20, PRIMVERTEX_POSTEX);
  // Before RestoreDeviceObjects there is no buffer, so Render fails before it draws anything.
  EXPECT_EQ(art.Render(&device, 1, 0, D3DXMATRIX(), D3DXMATRIX(), D3DXMATRIX()), E_FAIL);  // no device objects
  EXPECT_TRUE(device.Draws().empty());
  ASSERT_EQ(art.RestoreDeviceObjects(&device), S_OK);
  ASSERT_EQ(device.vbCalls.size(), 1u);
  EXPECT_EQ(device.vbCalls[0].length, 32u * 20u);
  EXPECT_EQ(device.vbCalls[0].usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY));
  EXPECT_EQ(device.vbCalls[0].pool, D3DPOOL_DEFAULT);

  D3DXMATRIX m1, m2, m3;
  D3DXMatrixTranslation(&m1, 0, 0, 3);
  D3DXMatrixRotationY(&m2, 0.4f);
  D3DXMatrixPerspectiveFovLH(&m3, 1.0f, 1.0f, 0.1f, 100.0f);
  ASSERT_EQ(art.Render(&device, 0.5f, 0, m1, m2, m3), S_OK);
  EXPECT_EQ(art.inits, 1);

  // The expected sequence binds stride 20 with no index buffer and turns culling off for the
  // two-sided ribbon. It draws 16 copies and then restores counter-clockwise culling.
  std::vector<std::string> want = {"stream 20", "no indices", "state " + std::to_string(D3DRS_CULLMODE) + " " + std::to_string(D3DCULL_NONE)};
  for (int i = 0; i < 16; ++i) want.push_back("draw " + std::to_string(D3DPT_TRIANGLESTRIP) + " 0 30");
  want.push_back("state " + std::to_string(D3DRS_CULLMODE) + " " + std::to_string(D3DCULL_CCW));
  EXPECT_EQ(device.log, want);

  // The last copy's constants: transpose(T x M2 x M1 x M3) with T turned 16 times.
  D3DXMATRIX t, wvp, expected;
  // 16 turns of 0.1 make 1.6 radians. The product puts the turn first, then m2, m1 and m3, and the
  // constants hold its transpose.
  D3DXMatrixRotationZ(&t, 1.6f);
  D3DXMatrixMultiply(&wvp, &t, &m2);
  D3DXMatrixMultiply(&wvp, &wvp, &m1);
  D3DXMatrixMultiply(&wvp, &wvp, &m3);
  D3DXMatrixTranspose(&expected, &wvp);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(device.C(SHADER_CV_WORLDVIEWPROJ)[k], (&expected._11)[k], 1e-4f) << k;

  // The ribbon in the buffer is the line as FrameMove left it, half as thick on each side.
  const auto* vb = device.vertexBuffers[0];
  // Render 0.5 puts point 1 at x = 0.5. Vertex 2, the left side of point 1, begins 2 × 20 bytes
  // in, and its first float is x.
  float x;
  // The left edge is the point minus half the default 0.5 width.
  std::memcpy(&x, &vb->bytes[2 * 20], 4);  // point 1, left
  EXPECT_FLOAT_EQ(x, 0.5f - 0.25f);
}

// InvalidateDeviceObjects drops the buffer, so Render fails until RestoreDeviceObjects makes a new
// one. The restored shape again draws all 16 copies.
TEST(FlashArtShape, SurvivesResetsAndReportsFailures) {
  toolkit2::SequenceDevice device;
  TurningArt art;
  art.SetVertexKind(20, PRIMVERTEX_POSTEX);
  art.SetThin(2.0f);
  ASSERT_EQ(art.RestoreDeviceObjects(&device), S_OK);
  EXPECT_EQ(art.InvalidateDeviceObjects(&device), S_OK);
  EXPECT_EQ(art.Render(&device, 0, 0, D3DXMATRIX(), D3DXMATRIX(), D3DXMATRIX()), E_FAIL);
  ASSERT_EQ(art.RestoreDeviceObjects(&device), S_OK);
  EXPECT_EQ(art.Render(&device, 0, 0, D3DXMATRIX(), D3DXMATRIX(), D3DXMATRIX()), S_OK);
  EXPECT_EQ(device.Draws().size(), 16u);

  // A buffer that cannot be locked draws nothing.
  device.vertexBuffers.back()->failLocks = true;
  device.log.clear();
  // When the lock fails, Render returns E_FAIL with no draw calls at all.
  EXPECT_EQ(art.Render(&device, 0, 0, D3DXMATRIX(), D3DXMATRIX(), D3DXMATRIX()), E_FAIL);
  EXPECT_TRUE(device.Draws().empty());

  toolkit2::SequenceDevice failing;
  failing.failCreateBuffers = true;
  TurningArt other;
  other.SetVertexKind(20, PRIMVERTEX_POSTEX);
  // A creation failure is passed on as out-of-video-memory, and no matrix stack is kept.
  EXPECT_EQ(other.RestoreDeviceObjects(&failing), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(other.m_pMatrixStack, nullptr);

  // A stride shorter than its kind writes would overrun the buffer: refused before creating it.
  TurningArt shortStride;
  // Kind POSNORMTEX writes 32 bytes per vertex, so a 12-byte stride is refused before any buffer
  // is requested.
  shortStride.SetVertexKind(12, PRIMVERTEX_POSNORMTEX);
  toolkit2::SequenceDevice fresh;
  EXPECT_EQ(shortStride.RestoreDeviceObjects(&fresh), D3DERR_INVALIDCALL);
  EXPECT_TRUE(fresh.vbCalls.empty());
}

}  // namespace
