// Vertex kinds and writers, smooth normals, and the plane, cube and wire-cube generators.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "DX8w52PrimObj_Cube.h"
#include "DX8w52PrimObj_Plane.h"
#include "DX8w52PrimObj_WireCube.h"
#include "DX8w52PrimObject.h"

namespace {

// Every buffer starts filled with this byte, so any byte still equal to it after a call was not
// written; the tests compare whole buffers with an expected copy to see exactly which bytes
// changed.
constexpr BYTE kSentinel = 0xAB;

std::vector<BYTE> Sentinels(std::size_t n) { return std::vector<BYTE>(n, kSentinel); }

// Writes the raw 4 bytes of each float in turn from byte offset at, building the image a writer
// should leave; for example {x, y, z} at 12 fills bytes 12 to 23. The vector must already hold at
// + 4 * count bytes.
void PutFloats(std::vector<BYTE>& bytes, std::size_t at, std::initializer_list<float> values) {
  for (float v : values) {
    std::memcpy(&bytes[at], &v, 4);
    at += 4;
  }
}

// Reads through memcpy, so the offset need not be aligned for a float.
float FloatAt(const BYTE* bytes, std::size_t at) {
  float f;
  std::memcpy(&f, bytes + at, 4);
  return f;
}

D3DXVECTOR3 Vec3At(const BYTE* bytes, std::size_t at) {
  return {FloatAt(bytes, at), FloatAt(bytes, at + 4), FloatAt(bytes, at + 8)};
}

// Distinct, non-zero values that are exact in binary, so float EXPECT_EQ and byte-for-byte
// comparisons are exact, and a field written at the wrong offset shows up.
const D3DXVECTOR3 kPos(1.5f, -2.25f, 3.0f);
const D3DXVECTOR3 kNormal(0.25f, 0.5f, -0.75f);
const D3DXVECTOR2 kUV(0.125f, 0.875f);

struct WriterCase {
  int kind;
  int stride;
  // Where the fields land: -1 when the kind does not write them.
  int posAt, normalAt, uvAt;
};

// For each kind and stride, SetVertex must write only the fields the case lists, at the listed
// offsets, and return the pointer moved on by stride. This holds even for kinds 2, 3, 7 and -1,
// which write nothing at all.
TEST(PrimObjectWriters, SetVertexWritesOnlyItsKindsFieldsAndAdvancesByStride) {
  // The same kind appears with different strides, such as PRIMVERTEX_POSNORMTEX at 32 and 40. The
  // field offsets stay fixed per kind while only the returned pointer follows the stride.
  const WriterCase cases[] = {
      {PRIMVERTEX_POSNORMTEX, 32, 0, 12, 24}, {PRIMVERTEX_POSNORMTEX, 40, 0, 12, 24},
      {PRIMVERTEX_POSTEX, 20, 0, -1, 12},     {PRIMVERTEX_POSTEX, 32, 0, -1, 12},
      {2, 32, -1, -1, -1},                    {3, 20, -1, -1, -1},
      {PRIMVERTEX_BUMP, 56, 0, 12, 24},       {PRIMVERTEX_POSNORM, 24, 0, 12, -1},
      {PRIMVERTEX_POSNORM, 32, 0, 12, -1},    {PRIMVERTEX_POS, 12, 0, -1, -1},
      {PRIMVERTEX_POS, 56, 0, -1, -1},        {7, 32, -1, -1, -1},
      {-1, 32, -1, -1, -1},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " stride " << c.stride);
    // Two vertices' worth: the writer must stay within the first and leave the rest alone.
    std::vector<BYTE> bytes = Sentinels(2 * 64);
    // The expected image is the untouched buffer plus only this case's fields. A missing write and
    // a stray write both make the final comparison fail.
    std::vector<BYTE> expected = bytes;
    if (c.posAt >= 0) PutFloats(expected, c.posAt, {kPos.x, kPos.y, kPos.z});
    if (c.normalAt >= 0) PutFloats(expected, c.normalAt, {kNormal.x, kNormal.y, kNormal.z});
    if (c.uvAt >= 0) PutFloats(expected, c.uvAt, {kUV.x, kUV.y});
    void* next = CDX8w52PrimObject::SetVertex(c.kind, c.stride, bytes.data(), kPos, kNormal, kUV);
    EXPECT_EQ(next, bytes.data() + c.stride);
    EXPECT_EQ(bytes, expected);
  }
}

// The overload without a uv argument is expected to fill uv bytes 24 to 31 with the position's x
// and y, and the normal at 12 as usual.
TEST(PrimObjectWriters, ShortSetVertexTakesUVFromPositionXY) {
  std::vector<BYTE> bytes = Sentinels(32);
  CDX8w52PrimObject::SetVertex(PRIMVERTEX_POSNORMTEX, 32, bytes.data(), kPos, kNormal);
  EXPECT_EQ(FloatAt(bytes.data(), 24), kPos.x);
  EXPECT_EQ(FloatAt(bytes.data(), 28), kPos.y);
  EXPECT_EQ(Vec3At(bytes.data(), 12), kNormal);
}

// Only kind 0 (uv at 24) and kind 1 (uv at 12) get their uv written; the other kinds leave the
// buffer as it was. Every kind still returns the pointer moved on by the given stride of 36.
TEST(PrimObjectWriters, SetUVVertexTouchesOnlyUVOfKindsZeroAndOne) {
  const struct {
    int kind;
    int uvAt;
  } cases[] = {{0, 24}, {1, 12}, {2, -1}, {4, -1}, {5, -1}, {6, -1}, {9, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<BYTE> bytes = Sentinels(64);
    std::vector<BYTE> expected = bytes;
    if (c.uvAt >= 0) PutFloats(expected, c.uvAt, {kUV.x, kUV.y});
    EXPECT_EQ(CDX8w52PrimObject::SetUVVertex(c.kind, 36, bytes.data(), kUV), bytes.data() + 36);
    EXPECT_EQ(bytes, expected);
  }
}

// These writers take no kind or stride, so each one advances by its own vertex size. With normal
// and diffuse it is 36 bytes (12 + 12 + 4 + 8), with diffuse and no normal 24 (12 + 4 + 8), and
// with normal but no texture 24 (12 + 12).
TEST(PrimObjectWriters, FixedLayoutWritersCarryTheDiffuseColour) {
  const DWORD diffuse = 0x80FF4020;
  std::vector<BYTE> bytes = Sentinels(48);
  std::vector<BYTE> expected = bytes;
  PutFloats(expected, 0, {kPos.x, kPos.y, kPos.z, kNormal.x, kNormal.y, kNormal.z});
  std::memcpy(&expected[24], &diffuse, 4);
  PutFloats(expected, 28, {kUV.x, kUV.y});
  EXPECT_EQ(CDX8w52PrimObject::SetVertexWithDiffuse(bytes.data(), kPos, kNormal, diffuse, kUV), bytes.data() + 36);
  EXPECT_EQ(bytes, expected);

  bytes = Sentinels(48);
  expected = bytes;
  PutFloats(expected, 0, {kPos.x, kPos.y, kPos.z});
  std::memcpy(&expected[12], &diffuse, 4);
  PutFloats(expected, 16, {kUV.x, kUV.y});
  EXPECT_EQ(CDX8w52PrimObject::SetVertexWithDiffuseNoNorm(bytes.data(), kPos, diffuse, kUV), bytes.data() + 24);
  EXPECT_EQ(bytes, expected);

  bytes = Sentinels(48);
  expected = bytes;
  PutFloats(expected, 0, {kPos.x, kPos.y, kPos.z, kNormal.x, kNormal.y, kNormal.z});
  EXPECT_EQ(CDX8w52PrimObject::SetVertexNoTexture(bytes.data(), kPos, kNormal), bytes.data() + 24);
  EXPECT_EQ(bytes, expected);
}

// The base class counts no vertices and no indices, and its Generate changes neither the vertex
// bytes nor the index passed in.
TEST(PrimObjectBase, ReportsNothingAndWritesNothing) {
  CDX8w52PrimObject base;
  EXPECT_EQ(base.GetNumVertices(), 0u);
  EXPECT_EQ(base.GetNumIndices(), 0u);
  std::vector<BYTE> bytes = Sentinels(64);
  WORD index = 0xBEEF;
  base.Generate(bytes.data(), &index, 32, 0);
  EXPECT_EQ(bytes, Sentinels(64));
  EXPECT_EQ(index, 0xBEEF);
}

// A generator over a fixed triangle list, for the smooth normals.
class Mesh : public CDX8w52PrimObject {
 public:
  // Mesh supplies only the two counts; CalcNormalVector takes the positions and indices as
  // arguments, so each test passes the member vectors' data.
  Mesh(std::vector<D3DXVECTOR3> p, std::vector<WORD> i) : positions(std::move(p)), indices(std::move(i)) {}
  DWORD GetNumVertices() override { return static_cast<DWORD>(positions.size()); }
  DWORD GetNumIndices() override { return static_cast<DWORD>(indices.size()); }
  std::vector<D3DXVECTOR3> positions;
  std::vector<WORD> indices;
};

// Both normal-bearing kinds tested here keep the normal at byte 12 of a vertex.
D3DXVECTOR3 NormalOf(const std::vector<BYTE>& bytes, int stride, int i) { return Vec3At(bytes.data(), i * stride + 12); }

float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PrimObjectNormals, FlatQuadGivesEveryVertexTheUnitFaceNormal) {
  // A quad of side 2 in the z = 0 plane; (P0 - P1) x (P1 - P2) points to -z for this winding.
  Mesh quad({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {2, 2, 0}}, {0, 1, 3, 0, 3, 2});
  // Kind PRIMVERTEX_POSNORMTEX holds position, normal and uv in 32 bytes; PRIMVERTEX_POSNORM holds
  // position and normal in 24.
  for (int kind : {PRIMVERTEX_POSNORMTEX, PRIMVERTEX_POSNORM}) {
    SCOPED_TRACE(kind);
    const int stride = kind == PRIMVERTEX_POSNORMTEX ? 32 : 24;
    std::vector<BYTE> bytes = Sentinels(4 * stride);
    // Triangle 0,1,3: P0 - P1 = (0, -2, 0) and P1 - P2 = (-2, 0, 0), whose cross product is (0, 0,
    // -4). Its length 4 is twice the triangle's area, and it normalises to (0, 0, -1).
    quad.CalcNormalVector(bytes.data(), kind, quad.positions.data(), quad.indices.data());
    for (int i = 0; i < 4; ++i) {
      ExpectNear(NormalOf(bytes, stride, i), {0, 0, -1});
      // Positions and uv belong to the owner.
      EXPECT_EQ(bytes[i * stride], kSentinel);
      EXPECT_EQ(bytes[i * stride + 11], kSentinel);
      if (kind == PRIMVERTEX_POSNORMTEX) {
        EXPECT_EQ(bytes[i * stride + 24], kSentinel);
      }
    }
  }
}

TEST(PrimObjectNormals, KindZeroAveragesUnitNormalsAndKindFiveWeightsByArea) {
  // Two triangles sharing the edge 0-1 on the z axis: a small one in the x-z plane and a large
  // one in the y-z plane, at a right angle.
  Mesh hinge({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 3, 0}}, {0, 1, 2, 1, 0, 3});
  // Triangle 0,1,2 gives (0, 0, -1) x (-1, 0, 1) = (0, 1, 0), length 1; triangle 1,0,3 gives (0,
  // 0, 1) x (0, -3, 0) = (3, 0, 0), length 3.
  const D3DXVECTOR3 small(0, 1, 0), large(1, 0, 0);  // face directions for this winding

  std::vector<BYTE> k0 = Sentinels(4 * 32);
  hinge.CalcNormalVector(k0.data(), PRIMVERTEX_POSNORMTEX, hinge.positions.data(), hinge.indices.data());
  // The plain mean of two perpendicular unit normals, not normalised again: length 1/sqrt(2).
  ExpectNear(NormalOf(k0, 32, 0), (small + large) * 0.5f);
  // The mean (0.5, 0.5, 0) has length sqrt(0.5), about 0.707, so kind 0 is not normalised after
  // averaging.
  EXPECT_NEAR(Length(NormalOf(k0, 32, 0)), std::sqrt(0.5f), 1e-5f);
  // Vertices 2 and 3 each lie in one triangle, so they take that face's unit normal unchanged.
  ExpectNear(NormalOf(k0, 32, 2), small);
  ExpectNear(NormalOf(k0, 32, 3), large);

  std::vector<BYTE> k5 = Sentinels(4 * 24);
  hinge.CalcNormalVector(k5.data(), PRIMVERTEX_POSNORM, hinge.positions.data(), hinge.indices.data());
  // Unnormalised face normals have lengths 1 and 3 (twice the areas); the sum is then normalised.
  D3DXVECTOR3 weighted = small * 1.0f + large * 3.0f;
  D3DXVec3Normalize(&weighted, &weighted);
  // The weighted sum (3, 1, 0) is normalised to (3, 1, 0) / sqrt(10), which leans towards the
  // larger face.
  ExpectNear(NormalOf(k5, 24, 0), weighted);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(Length(NormalOf(k5, 24, i)), 1.0f, 1e-5f);
}

// The buffer is sized for 56-byte vertices so it covers the widest stride, and any write at all by
// these kinds would change it.
TEST(PrimObjectNormals, OtherKindsWriteNothing) {
  Mesh quad({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {2, 2, 0}}, {0, 1, 3, 0, 3, 2});
  for (int kind : {int(PRIMVERTEX_POSTEX), 2, int(PRIMVERTEX_BUMP), int(PRIMVERTEX_POS), 8}) {
    std::vector<BYTE> bytes = Sentinels(4 * 56);
    quad.CalcNormalVector(bytes.data(), kind, quad.positions.data(), quad.indices.data());
    EXPECT_EQ(bytes, Sentinels(4 * 56)) << kind;
  }
}

TEST(PrimObjectNormals, UnusedVertexKeepsItsNormalAndBadIndicesAreSkipped) {
  // Vertex 3 is in no triangle; the second triangle names a vertex that does not exist.
  Mesh mesh({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {5, 5, 5}}, {0, 1, 2, 0, 1, 40});
  std::vector<BYTE> bytes = Sentinels(4 * 32);
  // Vertex 3 is given a known normal beforehand; because it is in no triangle, that normal must
  // survive.
  PutFloats(bytes, 3 * 32 + 12, {0, 1, 0});
  mesh.CalcNormalVector(bytes.data(), PRIMVERTEX_POSNORMTEX, mesh.positions.data(), mesh.indices.data());
  // Vertex 0 gets exactly the first triangle's normal. The triangle with index 40 adds nothing to
  // vertices 0 and 1.
  ExpectNear(NormalOf(bytes, 32, 0), {0, 0, -1});
  EXPECT_EQ(NormalOf(bytes, 32, 3), D3DXVECTOR3(0, 1, 0));
}

// The counts come from the virtual overrides on each call. After the vectors grow, the second call
// covers six vertices and two triangles, and the buffer is sized for six from the start.
TEST(PrimObjectNormals, ArraysFollowAGeneratorThatGrows) {
  Mesh mesh({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}}, {0, 1, 2});
  std::vector<BYTE> bytes = Sentinels(6 * 32);
  mesh.CalcNormalVector(bytes.data(), PRIMVERTEX_POSNORMTEX, mesh.positions.data(), mesh.indices.data());
  mesh.positions.insert(mesh.positions.end(), {{0, 0, 1}, {0, 2, 1}, {2, 0, 1}});
  mesh.indices.insert(mesh.indices.end(), {3, 5, 4});
  mesh.CalcNormalVector(bytes.data(), PRIMVERTEX_POSNORMTEX, mesh.positions.data(), mesh.indices.data());
  ExpectNear(NormalOf(bytes, 32, 0), {0, 0, -1});
  // Triangle 3,5,4 gives (-2, 0, 0) x (2, -2, 0) = (0, 0, 4), so the new vertices face +z.
  ExpectNear(NormalOf(bytes, 32, 5), {0, 0, 1});
}

// ---------------------------------------------------------------------------------------------
// Generators

struct Written {
  // Holds one generator's output. Pos, Normal and UV read offsets 0, 12 and 24, which is the
  // layout of kind PRIMVERTEX_POSNORMTEX.
  std::vector<BYTE> bytes;
  std::vector<WORD> indices;
  int stride;
  D3DXVECTOR3 Pos(int i) const { return Vec3At(bytes.data(), i * stride); }
  D3DXVECTOR3 Normal(int i) const { return Vec3At(bytes.data(), i * stride + 12); }
  D3DXVECTOR2 UV(int i) const {
    return {FloatAt(bytes.data(), i * stride + 24), FloatAt(bytes.data(), i * stride + 28)};
  }
};

// One spare vertex and one spare index are allocated and set to sentinels, so a test can check
// that the generator writes exactly the counts it reports and nothing past them.
Written Generate(CDX8w52PrimObject& obj, int kind = PRIMVERTEX_POSNORMTEX, int stride = 32) {
  Written w{Sentinels((obj.GetNumVertices() + 1) * stride), std::vector<WORD>(obj.GetNumIndices() + 1, 0xBEEF),
            stride};
  obj.Generate(w.bytes.data(), w.indices.data(), stride, kind);
  return w;
}

TEST(PlanePrimitive, DefaultIsAUnitQuadFacingMinusZ) {
  CDX8w52PrimObj_Plane plane;
  ASSERT_EQ(plane.GetNumVertices(), 4u);
  ASSERT_EQ(plane.GetNumIndices(), 6u);
  const Written w = Generate(plane);
  const D3DXVECTOR3 pos[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}};
  // The corners at y = -0.5 take v = 1 and those at y = 0.5 take v = 0, so v runs opposite to y.
  const D3DXVECTOR2 uv[4] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w.Pos(i), pos[i]) << i;
    EXPECT_EQ(w.Normal(i), D3DXVECTOR3(0, 0, -1)) << i;
    EXPECT_EQ(w.UV(i), uv[i]) << i;
  }
  EXPECT_EQ(std::vector<WORD>(w.indices.begin(), w.indices.begin() + 6), (std::vector<WORD>{0, 1, 3, 0, 3, 2}));
  EXPECT_EQ(w.indices[6], 0xBEEF);
  EXPECT_EQ(w.bytes[4 * 32], kSentinel);
}

TEST(PlanePrimitive, HorizontalPlaneLiesAtItsLevelWithTheUVRectangleSet) {
  CDX8w52PrimObj_Plane plane;
  // The arguments give a width of 2 along x and a depth of 3 along z. The expected corners are at
  // x = ±1 and z = ±1.5, with the normal turned to +y.
  plane.SetPlane(2, 3, true);
  plane.m_fLevel = 0.7f;
  plane.m_fUMin = 0.1f;
  plane.m_fUMax = 0.6f;
  plane.m_fVMin = 0.2f;
  plane.m_fVMax = 0.9f;
  const Written w = Generate(plane);
  const D3DXVECTOR3 pos[4] = {{-1, 0.7f, -1.5f}, {-1, 0.7f, 1.5f}, {1, 0.7f, -1.5f}, {1, 0.7f, 1.5f}};
  // The u range follows x and the v range is flipped against z, in the same pattern as the default
  // plane: vertices 0 and 2 take VMax, and vertices 1 and 3 take VMin.
  const D3DXVECTOR2 uv[4] = {{0.1f, 0.9f}, {0.1f, 0.2f}, {0.6f, 0.9f}, {0.6f, 0.2f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w.Pos(i), pos[i]) << i;
    EXPECT_EQ(w.Normal(i), D3DXVECTOR3(0, 1, 0)) << i;
    EXPECT_EQ(w.UV(i), uv[i]) << i;
  }
}

TEST(PlanePrimitive, SetUVRewritesOnlyTextureCoordinates) {
  CDX8w52PrimObj_Plane plane;
  for (const auto& [kind, stride] : std::vector<std::pair<int, int>>{{0, 32}, {1, 20}, {4, 56}, {5, 24}}) {
    SCOPED_TRACE(kind);
    Written w = Generate(plane, kind, stride);
    const std::vector<BYTE> before = w.bytes;
    // Only vertices 2 and 3 take u from m_fUMax, so only their uv differs from the generated
    // values. The plane is shared across the loop, so m_fUMax is put back to 1 before the next
    // case generates.
    plane.m_fUMax = 0.25f;
    plane.SetUV(w.bytes.data(), stride, kind);
    plane.m_fUMax = 1.0f;
    std::vector<BYTE> expected = before;
    // Kinds 4 and 5 carry no uv field here, so SetUV is expected to leave their bytes unchanged.
    const int uvAt = kind == 0 ? 24 : kind == 1 ? 12 : -1;
    if (uvAt >= 0) {
      PutFloats(expected, 2 * stride + uvAt, {0.25f, 1.0f});
      PutFloats(expected, 3 * stride + uvAt, {0.25f, 0.0f});
    }
    EXPECT_EQ(w.bytes, expected);
  }
}

TEST(Generators, NullIndexPointerWritesVerticesOnly) {
  CDX8w52PrimObj_Plane plane;
  CDX8w52PrimObj_Cube cube;
  CDX8w52PrimObj_WireCube wire;
  // With a null index pointer, each generator must still write all its vertices and nothing past
  // them.
  for (CDX8w52PrimObject* obj : std::initializer_list<CDX8w52PrimObject*>{&plane, &cube, &wire}) {
    const DWORD n = obj->GetNumVertices();
    std::vector<BYTE> bytes = Sentinels((n + 1) * 32);
    obj->Generate(bytes.data(), nullptr, 32, PRIMVERTEX_POSNORMTEX);
    // Byte 28 of the last vertex starts its v coordinate, so a changed byte there shows the last
    // vertex was reached.
    EXPECT_NE(bytes[(n - 1) * 32 + 28], kSentinel);
    EXPECT_EQ(bytes[n * 32], kSentinel);
  }
}

TEST(CubePrimitive, FacesUseHalfExtentsOutwardNormalsAndOneWinding) {
  CDX8w52PrimObj_Cube cube;
  // The values act as half extents: every corner has coordinates ±1, ±2 and ±3, so the box is 2 by
  // 4 by 6.
  cube.SetXYZ(1, 2, 3);
  ASSERT_EQ(cube.GetNumVertices(), 24u);
  ASSERT_EQ(cube.GetNumIndices(), 36u);
  const Written w = Generate(cube);
  const D3DXVECTOR3 normals[6] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const D3DXVECTOR3 extents(1, 2, 3);
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    std::set<std::array<float, 3>> corners;
    for (int i = 0; i < 4; ++i) {
      const D3DXVECTOR3 p = w.Pos(4 * f + i);
      EXPECT_EQ(w.Normal(4 * f + i), normals[f]);
      // On the face's plane, at a corner of the box.
      EXPECT_FLOAT_EQ(D3DXVec3Dot(&p, &normals[f]), std::fabs(D3DXVec3Dot(&extents, &normals[f])));
      EXPECT_EQ(std::fabs(p.x), 1.0f);
      EXPECT_EQ(std::fabs(p.y), 2.0f);
      EXPECT_EQ(std::fabs(p.z), 3.0f);
      corners.insert({p.x, p.y, p.z});
    }
    EXPECT_EQ(corners.size(), 4u);
    const WORD b = static_cast<WORD>(4 * f);
    // Each face uses its own four vertices b to b + 3 in the triangles (b, b + 1, b + 2) and (b +
    // 1, b + 3, b + 2).
    EXPECT_EQ(std::vector<WORD>(w.indices.begin() + 6 * f, w.indices.begin() + 6 * f + 6),
              (std::vector<WORD>{b, WORD(b + 1), WORD(b + 2), WORD(b + 1), WORD(b + 3), WORD(b + 2)}));
    // Both triangles of every face turn the same way relative to the outward normal.
    for (int t = 0; t < 2; ++t) {
      // The cross product of the edges from p0 must point along the outward normal, for both
      // triangles of each face.
      const D3DXVECTOR3 p0 = w.Pos(w.indices[6 * f + 3 * t]), p1 = w.Pos(w.indices[6 * f + 3 * t + 1]),
                        p2 = w.Pos(w.indices[6 * f + 3 * t + 2]);
      D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0, n;
      D3DXVec3Cross(&n, &e1, &e2);
      EXPECT_GT(D3DXVec3Dot(&n, &normals[f]), 0.0f) << "triangle " << t;
    }
  }
  // Face 0 is the z = -3 face.
  EXPECT_EQ(w.Pos(0), D3DXVECTOR3(-1, -2, -3));
  EXPECT_EQ(w.Pos(3), D3DXVECTOR3(1, 2, -3));
}

TEST(CubePrimitive, UVSizeIsTheLargestCoordinateOfEveryFace) {
  CDX8w52PrimObj_Cube cube;
  // The expected uv pattern repeats on all 24 vertices: u spans 0 to 0.5 and v spans 0 to 0.25,
  // with v = 0.25 at the even vertices of each face.
  cube.SetUVSize(0.5f, 0.25f);
  const Written w = Generate(cube);
  const D3DXVECTOR2 uv[4] = {{0, 0.25f}, {0, 0}, {0.5f, 0.25f}, {0.5f, 0}};
  for (int v = 0; v < 24; ++v) EXPECT_EQ(w.UV(v), uv[v % 4]) << v;
}

// Thirty-two indices make sixteen lines. Sixteen lines have 32 ends, and spread evenly over 8
// corners that is 4 ends per corner, while the distinct edges must number exactly twelve.
TEST(WireCubePrimitive, SixteenLinesCoverEveryEdgeWithFourEndsPerCorner) {
  CDX8w52PrimObj_WireCube wire;
  wire.SetXYZ(1, 2, 3);
  ASSERT_EQ(wire.GetNumVertices(), 8u);
  ASSERT_EQ(wire.GetNumIndices(), 32u);
  const Written w = Generate(wire);
  std::set<std::array<float, 3>> corners;
  for (int i = 0; i < 8; ++i) {
    const D3DXVECTOR3 p = w.Pos(i);
    corners.insert({p.x, p.y, p.z});
    EXPECT_EQ(std::fabs(p.x), 1.0f);
    EXPECT_EQ(std::fabs(p.y), 2.0f);
    EXPECT_EQ(std::fabs(p.z), 3.0f);
    // The wire cube is expected to give every vertex the same normal (0, 0, 1) and a uv of zero.
    EXPECT_EQ(w.Normal(i), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(w.UV(i), D3DXVECTOR2(0, 0));
  }
  EXPECT_EQ(corners.size(), 8u);
  EXPECT_EQ(w.Pos(0), D3DXVECTOR3(-1, 2, -3));

  std::map<WORD, int> ends;
  std::set<std::pair<WORD, WORD>> edges;
  for (int l = 0; l < 16; ++l) {
    const WORD a = w.indices[2 * l], b = w.indices[2 * l + 1];
    ASSERT_LT(a, 8);
    ASSERT_LT(b, 8);
    ++ends[a];
    ++ends[b];
    // Every line is a box edge: its ends differ in exactly one coordinate.
    const D3DXVECTOR3 d = w.Pos(a) - w.Pos(b);
    // Each comparison yields 0 or 1, so their sum counts how many coordinates differ between the
    // two ends.
    EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << "line " << l;
    edges.insert({std::min(a, b), std::max(a, b)});
  }
  EXPECT_EQ(edges.size(), 12u);
  for (WORD c = 0; c < 8; ++c) EXPECT_EQ(ends[c], 4) << c;
  // The spare index after the 32 written must keep its sentinel.
  EXPECT_EQ(w.indices[32], 0xBEEF);
}

TEST(Generators, OtherKindsAndWiderStridesLeaveTheRestOfEachVertex) {
  // Kind 4 into 56-byte vertices: the tangent bytes stay as they were.
  CDX8w52PrimObj_Cube cube;
  // The generator fills the first 32 bytes of each 56-byte vertex; bytes 32 to 55 must keep the
  // sentinel.
  const Written w = Generate(cube, PRIMVERTEX_BUMP, 56);
  for (int v = 0; v < 24; ++v) {
    for (int b = 32; b < 56; ++b) ASSERT_EQ(w.bytes[v * 56 + b], kSentinel) << v << ":" << b;
  }
  // Kind 1 into 20-byte vertices: position then uv.
  CDX8w52PrimObj_Plane plane;
  const Written t = Generate(plane, PRIMVERTEX_POSTEX, 20);
  // Kind 1 keeps the position at byte 0 and the uv at 12, so vertex 2, the (0.5, -0.5) corner, has
  // uv (1, 1) at bytes 12 and 16.
  EXPECT_EQ(Vec3At(t.bytes.data(), 2 * 20), D3DXVECTOR3(0.5f, -0.5f, 0));
  EXPECT_EQ(FloatAt(t.bytes.data(), 2 * 20 + 12), 1.0f);
  EXPECT_EQ(FloatAt(t.bytes.data(), 2 * 20 + 16), 1.0f);
}

}  // namespace
