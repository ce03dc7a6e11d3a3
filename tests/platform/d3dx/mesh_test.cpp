/*
 * Checks the mesh container against FakeDevice, which keeps buffers in memory and records draws:
 * vertex sizes per FVF, creation limits and pools, the attribute table, attribute sort with and
 * without compaction, format-converting clones, normal generation and position-based adjacency.
 * Each MeshTest owns a fresh device, and its helpers lock a mesh's buffers to write known
 * positions, indices and attributes or read them back. Fill sets each vertex's x to its own
 * number, so after a reorder Xs shows which old vertex landed where, and the device's draws show
 * which index ranges DrawSubset issued.
 */
#include "d3dx/mesh.h"

#include "mesh_fake_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using meshtest::FakeDevice;
using meshtest::FakeIndexBuffer;
using meshtest::FakeVertexBuffer;

namespace {

// Position, normal and one 2D texture coordinate: 3 + 3 + 2 floats, 32 bytes per vertex, laid out
// as Vertex32.
constexpr DWORD kFvf112 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct Vertex32 {
  float x, y, z, nx, ny, nz, u, v;
};

// Lets std::unique_ptr hold one COM reference and give it back with Release; an empty pointer
// never reaches the deleter, so an empty Com from a failed Make releases nothing.
struct ComRelease {
  void operator()(IUnknown* p) const { p->Release(); }
};
template <typename T>
using Com = std::unique_ptr<T, ComRelease>;

class MeshTest : public ::testing::Test {
 protected:
  // Runs after the test body's Com locals are destroyed, so the meshes are released before the
  // fixture drops the reference it got from new.
  ~MeshTest() override { device->Release(); }

  // Uses EXPECT, so a refused creation is reported and an empty Com comes back instead of the test
  // ending here.
  Com<ID3DXMesh> Make(DWORD faces, DWORD vertices, DWORD options, DWORD fvf) {
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(faces, vertices, options, fvf, device, &mesh), S_OK);
    return Com<ID3DXMesh>(mesh);
  }

  // Writes positions (x = the vertex number, so moves can be traced), faces and attributes.
  static void Fill(ID3DXMesh* mesh, const std::vector<WORD>& indices, const std::vector<DWORD>& attributes) {
    BYTE* vb = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &vb), S_OK);
    // The stride comes from the mesh's FVF, so Fill serves any format; only the 12-byte position
    // is written and the rest of each vertex keeps what the buffer held.
    const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
      // x is the vertex number and y alternates 0 and 1, giving distinct positions: vertex 3 sits
      // at (3,1,0).
      const float p[3] = {float(v), float(v % 2), 0.0f};
      std::memcpy(vb + v * stride, p, sizeof p);
    }
    mesh->UnlockVertexBuffer();
    BYTE* ib = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, &ib), S_OK);
    // Indices are copied as 2-byte values, so Fill fits only meshes with 16-bit indices.
    std::memcpy(ib, indices.data(), indices.size() * 2);
    mesh->UnlockIndexBuffer();
    DWORD* attr = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attr), S_OK);
    std::memcpy(attr, attributes.data(), attributes.size() * 4);
    mesh->UnlockAttributeBuffer();
  }

  // Reads GetNumFaces × 3 16-bit indices, so it suits only meshes created without the 32-bit
  // option.
  static std::vector<WORD> Indices(ID3DXMesh* mesh) {
    BYTE* ib = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib), S_OK);
    std::vector<WORD> out(mesh->GetNumFaces() * 3);
    std::memcpy(out.data(), ib, out.size() * 2);
    mesh->UnlockIndexBuffer();
    return out;
  }

  // Returns the first float of each vertex; after Fill that is the vertex's original number, so a
  // reorder reads as a permutation such as {3, 2, 1, 0}.
  static std::vector<float> Xs(ID3DXMesh* mesh) {
    BYTE* vb = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb), S_OK);
    const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
    std::vector<float> out(mesh->GetNumVertices());
    for (size_t v = 0; v < out.size(); ++v) std::memcpy(&out[v], vb + v * stride, 4);
    mesh->UnlockVertexBuffer();
    return out;
  }

  // Asks once with a null array for the count and again to fill it; a mesh without a table yields
  // an empty vector.
  static std::vector<D3DXATTRIBUTERANGE> Table(ID3DXMesh* mesh) {
    DWORD n = 0;
    EXPECT_EQ(mesh->GetAttributeTable(nullptr, &n), S_OK);
    std::vector<D3DXATTRIBUTERANGE> out(n);
    EXPECT_EQ(mesh->GetAttributeTable(out.data(), &n), S_OK);
    return out;
  }

  FakeDevice* device = new FakeDevice();
};

// Arguments follow the field order of D3DXATTRIBUTERANGE, the same order the tests' aggregate
// initialisers use.
void ExpectRange(const D3DXATTRIBUTERANGE& r, DWORD id, DWORD faceStart, DWORD faceCount, DWORD vertexStart,
                 DWORD vertexCount) {
  EXPECT_EQ(r.AttribId, id);
  EXPECT_EQ(r.FaceStart, faceStart);
  EXPECT_EQ(r.FaceCount, faceCount);
  EXPECT_EQ(r.VertexStart, vertexStart);
  EXPECT_EQ(r.VertexCount, vertexCount);
}

}  // namespace

// Sizes are summed from the FVF parts: XYZB5 is a 12-byte position plus five 4-byte weights, 32,
// then a 12-byte normal, 4-byte point size and 4-byte specular colour make 52. Texture sets take
// two floats unless TEXCOORDSIZE overrides: set 1 with size 3 gives 12 + 8 + 12 = 32.
TEST(D3DXMeshFvf, VertexSizeFollowsTheFormatCode) {
  struct Case {
    DWORD fvf;
    UINT size;
  } cases[] = {
      {kFvf112, 32},
      {D3DFVF_XYZ, 12},
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
      {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 32},
      {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0), 16},
      {D3DFVF_XYZB5 | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_SPECULAR, 52},
      {D3DFVF_NORMAL, 0},  // no position
  };
  for (const auto& c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

// 4 vertices × 32 bytes = 128 and 2 faces × 3 indices × 2 bytes = 12 are what the fake buffers
// must hold.
TEST_F(MeshTest, CreationMakesBuffersOfTheOptionsPoolAndIndexSize) {
  auto mesh = Make(2, 4, D3DXMESH_SYSTEMMEM, kFvf112);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->GetNumFaces(), 2u);
  EXPECT_EQ(mesh->GetNumVertices(), 4u);
  EXPECT_EQ(mesh->GetFVF(), kFvf112);
  EXPECT_EQ(mesh->GetOptions(), DWORD(D3DXMESH_SYSTEMMEM));
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
  ASSERT_EQ(mesh->GetIndexBuffer(&ib), S_OK);
  auto* fvb = static_cast<FakeVertexBuffer*>(vb);
  auto* fib = static_cast<FakeIndexBuffer*>(ib);
  EXPECT_EQ(fvb->bytes.size(), 128u);
  EXPECT_EQ(fvb->desc.Pool, D3DPOOL_SYSTEMMEM);
  EXPECT_EQ(fib->bytes.size(), 12u);
  EXPECT_EQ(fib->desc.Format, D3DFMT_INDEX16);
  EXPECT_EQ(fvb->refs, 2u);  // the mesh's and ours
  vb->Release();
  ib->Release();
  EXPECT_EQ(Table(mesh.get()).size(), 0u);  // a new mesh has no attribute table

  // With D3DXMESH_32BIT, 1 face × 3 indices × 4 bytes is also 12; WRITEONLY reaches the buffer as
  // its usage, and without SYSTEMMEM the pool is the default one.
  auto wide = Make(1, 3, D3DXMESH_32BIT | D3DXMESH_WRITEONLY, D3DFVF_XYZ);
  ASSERT_EQ(wide->GetIndexBuffer(&ib), S_OK);
  EXPECT_EQ(static_cast<FakeIndexBuffer*>(ib)->bytes.size(), 12u);
  EXPECT_EQ(static_cast<FakeIndexBuffer*>(ib)->desc.Usage, DWORD(D3DUSAGE_WRITEONLY));
  EXPECT_EQ(static_cast<FakeIndexBuffer*>(ib)->desc.Pool, D3DPOOL_DEFAULT);
  ib->Release();
}

TEST_F(MeshTest, MeshesDirect3DCannotHoldAreRefused) {
  // A non-null dummy shows that a refused creation writes null to the out pointer.
  ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
  EXPECT_EQ(D3DXCreateMeshFVF(1, 65536, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh, nullptr);
  // Each call below changes one thing against a valid creation: zero faces, an FVF without a
  // position, a null device.
  EXPECT_EQ(D3DXCreateMeshFVF(0, 3, 0, D3DFVF_XYZ, device, &mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_NORMAL, device, &mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, nullptr, &mesh), D3DERR_INVALIDCALL);
  // A device failure is passed on as its own error code, and the out pointer is still nulled.
  device->failCreate = true;
  EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, device, &mesh), E_OUTOFMEMORY);
  EXPECT_EQ(mesh, nullptr);
  device->failCreate = false;
  // 65535 vertices still fit 16-bit indices; more need the 32-bit option.
  ASSERT_EQ(D3DXCreateMeshFVF(1, 65535, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &mesh), S_OK);
  mesh->Release();
  ASSERT_EQ(D3DXCreateMeshFVF(1, 65536, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, device, &mesh), S_OK);
  mesh->Release();
  EXPECT_EQ(device->refs, 1u);  // every mesh let go of the device
}

// The first range covers faces 0 to 2 and vertices 0 to 4; the second, attribute 7, covers face 3
// and vertices 2 to 5.
TEST_F(MeshTest, AttributeTableRoundTrips) {
  auto mesh = Make(4, 6, D3DXMESH_SYSTEMMEM, kFvf112);
  const D3DXATTRIBUTERANGE table[] = {{0, 0, 3, 0, 5}, {7, 3, 1, 2, 4}};
  ASSERT_EQ(mesh->SetAttributeTable(table, 2), S_OK);
  auto got = Table(mesh.get());
  ASSERT_EQ(got.size(), 2u);
  ExpectRange(got[0], 0, 0, 3, 0, 5);
  ExpectRange(got[1], 7, 3, 1, 2, 4);
  // A caller's smaller array receives only what fits.
  D3DXATTRIBUTERANGE one[1];
  // n goes in as the array's capacity and comes back as the count written.
  DWORD n = 1;
  ASSERT_EQ(mesh->GetAttributeTable(one, &n), S_OK);
  EXPECT_EQ(n, 1u);
  ExpectRange(one[0], 0, 0, 3, 0, 5);
  // Ranges past the faces or vertices are refused and the table stays.
  const D3DXATTRIBUTERANGE bad[] = {{1, 2, 3, 0, 1}};
  // FaceStart 2 + FaceCount 3 reaches 5, past the mesh's 4 faces; below, VertexStart 5 + 2 reaches
  // 7, past 6 vertices.
  EXPECT_EQ(mesh->SetAttributeTable(bad, 1), D3DERR_INVALIDCALL);
  const D3DXATTRIBUTERANGE badVertices[] = {{1, 0, 1, 5, 2}};
  EXPECT_EQ(mesh->SetAttributeTable(badVertices, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(Table(mesh.get()).size(), 2u);
  // The table survives a clone, and drawing a subset uses its ranges.
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(mesh->CloneMeshFVF(0, kFvf112, device, &clone), S_OK);
  Com<ID3DXMesh> hold(clone);
  ASSERT_EQ(Table(clone).size(), 2u);
  // Subset 7's range gives startIndex = FaceStart 3 × 3 = 9, primCount = FaceCount 1, minIndex =
  // VertexStart 2 and numVertices = VertexCount 4.
  ASSERT_EQ(clone->DrawSubset(7), S_OK);
  ASSERT_EQ(device->draws.size(), 1u);
  const auto& d = device->draws[0];
  EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(d.minIndex, 2u);
  EXPECT_EQ(d.numVertices, 4u);
  EXPECT_EQ(d.startIndex, 9u);
  EXPECT_EQ(d.primCount, 1u);
  EXPECT_EQ(device->stride, 32u);
  EXPECT_EQ(clone->DrawSubset(3), S_OK);  // no such subset: nothing drawn
  EXPECT_EQ(device->draws.size(), 1u);
}

// Faces with attributes 1, 0, 1 and vertex 4 unused. Sorted stably: old faces 1, 0, 2.
// Vertices renumbered by first use: old 3, 2, 1, 0; old 4 dropped by COMPACT.
TEST_F(MeshTest, AttributeSortIsStableAndCompactDropsUnusedVertices) {
  auto mesh = Make(3, 5, D3DXMESH_SYSTEMMEM, kFvf112);
  // Faces (0,1,2), (3,2,1) and (1,0,3) with attributes 1, 0, 1.
  Fill(mesh.get(), {0, 1, 2, 3, 2, 1, 1, 0, 3}, {1, 0, 1});
  std::vector<DWORD> adjacency(9), adjacencyOut(9), faceRemap(3);
  // With epsilon 0 and every vertex at a distinct position, faces join only where they share
  // vertex numbers.
  ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), S_OK);
  ID3DXBuffer* vertexRemap = nullptr;
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_COMPACT, adjacency.data(), adjacencyOut.data(),
                                  faceRemap.data(), &vertexRemap),
            S_OK);
  Com<ID3DXBuffer> remapHold(vertexRemap);

  EXPECT_EQ(mesh->GetNumVertices(), 4u);
  // Sorted faces old 1, 0, 2 are (3,2,1), (0,1,2), (1,0,3); renaming 3→0, 2→1, 1→2, 0→3 gives
  // these indices.
  EXPECT_EQ(Indices(mesh.get()), (std::vector<WORD>{0, 1, 2, 3, 2, 1, 2, 3, 0}));
  EXPECT_EQ(Xs(mesh.get()), (std::vector<float>{3, 2, 1, 0}));
  EXPECT_EQ(faceRemap, (std::vector<DWORD>{1, 0, 2}));
  // One DWORD per kept vertex, 4 × 4 = 16 bytes; entry i names the old vertex now at i.
  ASSERT_EQ(vertexRemap->GetBufferSize(), 16u);
  const DWORD* vr = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
  EXPECT_EQ(std::vector<DWORD>(vr, vr + 4), (std::vector<DWORD>{3, 2, 1, 0}));
  DWORD* attr = nullptr;
  mesh->LockAttributeBuffer(0, &attr);
  EXPECT_EQ(std::vector<DWORD>(attr, attr + 3), (std::vector<DWORD>{0, 1, 1}));
  mesh->UnlockAttributeBuffer();
  auto table = Table(mesh.get());
  ASSERT_EQ(table.size(), 2u);
  // Subset 0 is face 0 using vertices 0 to 2; subset 1 is faces 1 and 2, which together use all of
  // 0 to 3.
  ExpectRange(table[0], 0, 0, 1, 0, 3);
  ExpectRange(table[1], 1, 1, 2, 0, 4);
  // The adjacency follows the faces to their new places.
  std::vector<DWORD> regenerated(9);
  ASSERT_EQ(mesh->GenerateAdjacency(0.0f, regenerated.data()), S_OK);
  EXPECT_EQ(adjacencyOut, regenerated);
}

TEST_F(MeshTest, AttributeSortWithoutCompactKeepsEveryVertex) {
  auto mesh = Make(3, 5, D3DXMESH_SYSTEMMEM, kFvf112);
  Fill(mesh.get(), {0, 1, 2, 3, 2, 1, 1, 0, 3}, {1, 0, 1});
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Vertices are renumbered the same way, and unused old vertex 4 stays, placed after the used
  // ones.
  EXPECT_EQ(Xs(mesh.get()), (std::vector<float>{3, 2, 1, 0, 4}));
  // Drawing a subset draws its range.
  ASSERT_EQ(mesh->DrawSubset(1), S_OK);
  ASSERT_EQ(device->draws.size(), 1u);
  // Subset 1 starts at face 1, so at index 3, and spans 2 faces.
  EXPECT_EQ(device->draws[0].startIndex, 3u);
  EXPECT_EQ(device->draws[0].primCount, 2u);
}

TEST_F(MeshTest, WithoutATableSubsetsComeFromTheAttributeBuffer) {
  auto mesh = Make(4, 6, D3DXMESH_SYSTEMMEM, kFvf112);
  // Attributes 2, 2, 0, 2 give subset 2 two separate runs, faces 0 and 1 and then face 3, hence
  // two draws.
  Fill(mesh.get(), {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5}, {2, 2, 0, 2});
  ASSERT_EQ(mesh->DrawSubset(2), S_OK);
  ASSERT_EQ(device->draws.size(), 2u);
  EXPECT_EQ(device->draws[0].startIndex, 0u);
  EXPECT_EQ(device->draws[0].primCount, 2u);
  EXPECT_EQ(device->draws[1].startIndex, 9u);
  EXPECT_EQ(device->draws[1].primCount, 1u);
  // numVertices is the mesh's 6 vertices, not only the three face 3 uses.
  EXPECT_EQ(device->draws[1].numVertices, 6u);
}

TEST_F(MeshTest, OptimizeRefusesIndicesOutsideTheMeshAndChangesNothing) {
  auto mesh = Make(2, 4, D3DXMESH_SYSTEMMEM, kFvf112);
  // Index 9 names a vertex the 4-vertex mesh lacks.
  Fill(mesh.get(), {0, 1, 2, 3, 2, 9}, {1, 0});
  EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->GetNumVertices(), 4u);
  EXPECT_EQ(Indices(mesh.get()), (std::vector<WORD>{0, 1, 2, 3, 2, 9}));
  EXPECT_EQ(Table(mesh.get()).size(), 0u);
}

TEST_F(MeshTest, CloneConvertsTheVertexFormatAndIndexSize) {
  auto mesh = Make(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ);
  Fill(mesh.get(), {0, 2, 1}, {5});
  ID3DXMesh* raw = nullptr;
  ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, kFvf112, device, &raw), S_OK);
  Com<ID3DXMesh> clone(raw);
  EXPECT_EQ(clone->GetFVF(), kFvf112);
  BYTE* vb = nullptr;
  ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, &vb), S_OK);
  Vertex32 v[3];
  std::memcpy(v, vb, sizeof v);
  clone->UnlockVertexBuffer();
  EXPECT_EQ(v[2].x, 2.0f);
  EXPECT_EQ(v[1].y, 1.0f);
  // Fields the XYZ source lacks are expected as zero in the clone.
  EXPECT_EQ(v[2].nz, 0.0f);
  EXPECT_EQ(v[2].u, 0.0f);
  BYTE* ib = nullptr;
  ASSERT_EQ(clone->LockIndexBuffer(D3DLOCK_READONLY, &ib), S_OK);
  DWORD idx[3];
  std::memcpy(idx, ib, sizeof idx);
  clone->UnlockIndexBuffer();
  EXPECT_EQ(idx[1], 2u);
  DWORD* attr = nullptr;
  clone->LockAttributeBuffer(0, &attr);
  EXPECT_EQ(attr[0], 5u);
  clone->UnlockAttributeBuffer();

  // Back to position only: the normal and uv are dropped.
  ID3DXMesh* back = nullptr;
  // Converting down to position only and 16-bit indices keeps positions and index order.
  ASSERT_EQ(clone->CloneMeshFVF(0, D3DFVF_XYZ, device, &back), S_OK);
  Com<ID3DXMesh> backHold(back);
  EXPECT_EQ(Xs(back), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(Indices(back), (std::vector<WORD>{0, 2, 1}));
}

TEST_F(MeshTest, ComputeNormalsAveragesTheClockwiseFaceNormals) {
  // Two faces meeting at a right angle along the edge from (0,0,0) to (0,1,0): one faces -z,
  // the other -x (clockwise seen from outside).
  auto mesh = Make(2, 4, D3DXMESH_SYSTEMMEM, kFvf112);
  BYTE* vb = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(0, &vb), S_OK);
  // Normals start as 9s so the checks prove they were overwritten.
  const Vertex32 vs[4] = {{0, 0, 0, 9, 9, 9, 0, 0}, {0, 1, 0, 9, 9, 9, 0, 0}, {1, 0, 0, 9, 9, 9, 0, 0},
                          {0, 0, 1, 9, 9, 9, 0, 0}};
  std::memcpy(vb, vs, sizeof vs);
  mesh->UnlockVertexBuffer();
  BYTE* ib = nullptr;
  ASSERT_EQ(mesh->LockIndexBuffer(0, &ib), S_OK);
  // Face 0: (v1−v0)×(v2−v0) = (0,1,0)×(1,0,0) = (0,0,−1). Face 1: (0,0,1)×(0,1,0) = (−1,0,0).
  const WORD idx[6] = {0, 1, 2, 0, 3, 1};
  std::memcpy(ib, idx, sizeof idx);
  mesh->UnlockIndexBuffer();

  ASSERT_EQ(D3DXComputeNormals(mesh.get(), nullptr), S_OK);
  Vertex32 out[4];
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb), S_OK);
  std::memcpy(out, vb, sizeof out);
  mesh->UnlockVertexBuffer();
  EXPECT_FLOAT_EQ(out[2].nz, -1.0f);  // only on the first face
  EXPECT_FLOAT_EQ(out[3].nx, -1.0f);  // only on the second
  // Vertex 0 lies on both faces: (−1,0,−1) normalised is −1/√2 ≈ −0.7071 on x and z.
  EXPECT_NEAR(out[0].nx, -0.70710678f, 1e-6f);
  EXPECT_NEAR(out[0].nz, -0.70710678f, 1e-6f);
  EXPECT_EQ(out[0].x, 0.0f);  // positions untouched

  auto plain = Make(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ);
  // A format without a normal has nowhere to store one and is refused.
  EXPECT_EQ(D3DXComputeNormals(plain.get(), nullptr), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, AdjacencyJoinsCornersAtTheSamePlace) {
  // Two triangles on the edge (0,0,0)-(0,1,0), each with its own copies of the edge's corners;
  // the second copy of (0,1,0) is off by 1e-4.
  auto mesh = Make(2, 6, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ);
  BYTE* vb = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(0, &vb), S_OK);
  const float p[18] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 1.0001f, 0};
  std::memcpy(vb, p, sizeof p);
  mesh->UnlockVertexBuffer();
  BYTE* ib = nullptr;
  ASSERT_EQ(mesh->LockIndexBuffer(0, &ib), S_OK);
  const WORD idx[6] = {0, 1, 2, 3, 4, 5};  // edge (0,1) here meets edge (5,3) there
  std::memcpy(ib, idx, sizeof idx);
  mesh->UnlockIndexBuffer();
  const DWORD none = D3DX_UNUSED_FACE;
  std::vector<DWORD> adj(6);
  ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adj.data()), S_OK);
  // At epsilon 0 the 1e-4 gap keeps the two faces apart.
  EXPECT_EQ(adj, (std::vector<DWORD>(6, none)));
  ASSERT_EQ(mesh->GenerateAdjacency(0.001f, adj.data()), S_OK);
  // Within 0.001, face 0's first edge (0→1) meets face 1's third edge (5→3), so entry 0 names face
  // 1 and entry 5 names face 0; the other edges stay D3DX_UNUSED_FACE.
  EXPECT_EQ(adj, (std::vector<DWORD>{1, none, none, none, none, 0}));
  // Exact copies join without any epsilon.
  ASSERT_EQ(mesh->LockVertexBuffer(0, &vb), S_OK);
  const float exact = 1.0f;
  // Byte offset 16 × 4 is float 16, the y of vertex 5, which starts at float 15.
  std::memcpy(vb + 16 * 4, &exact, 4);
  mesh->UnlockVertexBuffer();
  ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adj.data()), S_OK);
  EXPECT_EQ(adj, (std::vector<DWORD>{1, none, none, none, none, 0}));
}
