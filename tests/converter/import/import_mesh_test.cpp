// The imported mesh on the device: vertex format, device copy, drawing, X files and the Qmx file.
#include "DX8w52PrimObj_Mesh.h"
#include "ImportMesh.h"
#include "import_fixture.h"

#include <cmath>

namespace {

using namespace importtest;

constexpr DWORD kFvf112 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct Vertex32 {
  float x, y, z, nx, ny, nz, u, v;
};

std::vector<Vertex32> Vertices32(ID3DXBaseMesh* mesh) {
  std::vector<Vertex32> out(mesh->GetNumVertices());
  BYTE* p = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &p))) return {};
  std::memcpy(out.data(), p, out.size() * sizeof(Vertex32));
  mesh->UnlockVertexBuffer();
  return out;
}

D3DPOOL PoolOf(ID3DXBaseMesh* mesh) {
  IDirect3DVertexBuffer8* vb = nullptr;
  mesh->GetVertexBuffer(&vb);
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  vb->Release();
  return desc.Pool;
}

// Two triangles of a square in back-buffer pixels (8..40 on both axes), z 0.5.
std::string SquareDxf() {
  const Corner a{8, 8, 0.5f}, b{40, 8, 0.5f}, c{40, 40, 0.5f}, d{8, 40, 0.5f};
  return Model({Face({a, b, c}, "Top", 1), Face({a, c, d}, "Top", 1)});
}

class ImportMeshTest : public ImportTest {
 protected:
  void Import(CImportMesh& mesh, const std::string& text) {
    ASSERT_EQ(mesh.CreateFromDXF(dev_, Write("square.dxf", text).c_str()), S_OK);
  }

  // Draws the mesh with a transform-and-colour shader and reads the back buffer.
  std::vector<DWORD> Draw(CImportMesh& mesh) {
    const DWORD shader = MakeVertexShader(d3d8test::PositionDeclaration(), d3d8test::kTransformColourShader);
    dev_->SetVertexShader(shader);
    LoadScreenTransform();
    LoadColour(1, 1, 0, 1);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev_->BeginScene();
    EXPECT_EQ(mesh.Render(dev_), S_OK);
    dev_->EndScene();
    auto pixels = ReadBackBuffer();
    dev_->SetStreamSource(0, nullptr, 0);
    dev_->SetIndices(nullptr, 0);
    dev_->SetVertexShader(D3DFVF_XYZ);
    dev_->DeleteVertexShader(shader);
    return pixels;
  }

  static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[y * kSize + x]; }
};

TEST_F(ImportMeshTest, SetFvfMakesBothCopiesWithNormals) {
  CImportMesh mesh;
  EXPECT_EQ(mesh.SetFVF(dev_, kFvf112), E_FAIL);  // nothing imported yet
  Import(mesh, SquareDxf());
  ASSERT_EQ(mesh.SetFVF(dev_, kFvf112), S_OK);
  for (ID3DXMesh* m : {mesh.GetSysMemMesh(), mesh.GetLocalMesh()}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetFVF(), kFvf112);
    EXPECT_EQ(D3DXGetFVFVertexSize(m->GetFVF()), 32u);
    EXPECT_EQ(Indices(m), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    const auto v = Vertices32(m);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[2].x, 40.0f);
    EXPECT_EQ(v[2].y, 40.0f);
    EXPECT_EQ(v[3].x, 8.0f);
    // Clockwise as seen from -z in a left-handed frame: the normals face -z.
    for (const auto& n : v) {
      EXPECT_NEAR(n.nx, 0.0f, 1e-6f);
      EXPECT_NEAR(n.ny, 0.0f, 1e-6f);
      EXPECT_NEAR(std::fabs(n.nz), 1.0f, 1e-6f);
      EXPECT_EQ(n.nz, v[0].nz);
      EXPECT_EQ(n.u, 0.0f);
    }
  }
  EXPECT_EQ(PoolOf(mesh.GetSysMemMesh()), D3DPOOL_SYSTEMMEM);
  EXPECT_EQ(PoolOf(mesh.GetLocalMesh()), D3DPOOL_DEFAULT);

  // A format no mesh can have is refused and the copies stay as they were.
  ID3DXMesh* sys = mesh.GetSysMemMesh();
  ID3DXMesh* local = mesh.GetLocalMesh();
  EXPECT_EQ(mesh.SetFVF(dev_, D3DFVF_DIFFUSE), E_FAIL);
  EXPECT_EQ(mesh.GetSysMemMesh(), sys);
  EXPECT_EQ(mesh.GetLocalMesh(), local);
}

TEST_F(ImportMeshTest, DeviceCopyIsDroppedAndMadeAgainFromTheSystemCopy) {
  CImportMesh mesh;
  EXPECT_EQ(mesh.RestoreDeviceObjects(dev_), E_FAIL);
  Import(mesh, SquareDxf());
  ASSERT_EQ(mesh.SetFVF(dev_, kFvf112), S_OK);
  const auto before = Vertices32(mesh.GetSysMemMesh());
  EXPECT_EQ(mesh.InvalidateDeviceObjects(), S_OK);
  EXPECT_EQ(mesh.GetLocalMesh(), nullptr);
  EXPECT_EQ(mesh.Render(dev_), E_FAIL);  // nothing to draw, nothing drawn

  // Only a device without default-pool resources can be reset, as after a device loss.
  ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
  ASSERT_EQ(mesh.RestoreDeviceObjects(dev_), S_OK);
  ASSERT_NE(mesh.GetLocalMesh(), nullptr);
  EXPECT_EQ(mesh.GetLocalMesh()->GetFVF(), kFvf112);
  EXPECT_EQ(PoolOf(mesh.GetLocalMesh()), D3DPOOL_DEFAULT);
  const auto after = Vertices32(mesh.GetLocalMesh());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(Vertex32)), 0);

  // Restoring again replaces the copy, and Destroy lets go of everything.
  ASSERT_EQ(mesh.RestoreDeviceObjects(dev_), S_OK);
  EXPECT_EQ(mesh.Destroy(), S_OK);
  EXPECT_EQ(mesh.GetSysMemMesh(), nullptr);
  EXPECT_EQ(mesh.GetLocalMesh(), nullptr);
  EXPECT_EQ(mesh.m_dwNumMaterials, 0u);
  EXPECT_EQ(dev_->Reset(&pp_), D3D_OK);
}

// The square is drawn from the device copy in 32-byte vertices, and a copy still in the
// imported 12-byte format draws the same square rather than reading past its buffer.
TEST_F(ImportMeshTest, RenderDrawsTheDeviceCopy) {
  for (const bool setFvf : {true, false}) {
    SCOPED_TRACE(setFvf ? "32-byte vertices" : "12-byte vertices");
    CImportMesh mesh;
    Import(mesh, SquareDxf());
    if (setFvf) {
      ASSERT_EQ(mesh.SetFVF(dev_, kFvf112), S_OK);
    }
    ASSERT_EQ(mesh.RestoreDeviceObjects(dev_), S_OK);
    const auto pixels = Draw(mesh);
    EXPECT_TRUE(d3d8test::Near(At(pixels, 24, 24), 1, 1, 0, 1));
    EXPECT_TRUE(d3d8test::Near(At(pixels, 10, 37), 1, 1, 0, 1));
    EXPECT_TRUE(d3d8test::Near(At(pixels, 50, 24), 0, 0, 0, 1));
    EXPECT_TRUE(d3d8test::Near(At(pixels, 24, 50), 0, 0, 0, 1));
  }
}

// Two squares of two materials in pixels, faces interleaved by material, and a vertex no face uses.
const char kTwoMaterials[] = R"(xof 0303txt 0032
Mesh Squares {
 9;
 0;0;0.5;, 24;0;0.5;, 24;24;0.5;, 0;24;0.5;,
 40;40;0.5;, 64;40;0.5;, 64;64;0.5;, 40;64;0.5;,
 99;99;0.5;;
 4;
 3;4,5,6;,
 3;0,1,2;,
 3;4,6,7;,
 3;0,2,3;;
 MeshMaterialList {
  2; 4; 1, 0, 1, 0;;
  Material { 1.0;0.0;0.0;1.0;; 8.0; 0.1;0.2;0.3;; 0.0;0.0;0.0;; }
  Material { 0.0;0.5;1.0;0.75;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "blue.bmp"; } }
 }
}
)";

TEST_F(ImportMeshTest, XFileLoadsOptimisedWithItsMaterials) {
  CImportMesh mesh;
  ASSERT_EQ(mesh.CreateFromX(dev_, Write("squares.x", kTwoMaterials).c_str()), S_OK);
  ID3DXMesh* m = mesh.GetSysMemMesh();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetNumFaces(), 4u);
  EXPECT_EQ(m->GetNumVertices(), 8u);  // the unused vertex is compacted away
  DWORD n = 0;
  ASSERT_EQ(m->GetAttributeTable(nullptr, &n), S_OK);
  ASSERT_EQ(n, 2u);
  D3DXATTRIBUTERANGE table[2];
  ASSERT_EQ(m->GetAttributeTable(table, &n), S_OK);
  EXPECT_EQ(table[0].AttribId, 0u);
  EXPECT_EQ(table[0].FaceStart, 0u);
  EXPECT_EQ(table[0].FaceCount, 2u);
  EXPECT_EQ(table[1].AttribId, 1u);
  EXPECT_EQ(table[1].FaceStart, 2u);
  // The faces of material 0 are the first square's.
  const auto pos = Positions(m);
  const auto idx = Indices(m);
  for (int k = 0; k < 6; ++k) EXPECT_LE(pos[idx[k]].x, 24.0f);
  for (int k = 6; k < 12; ++k) EXPECT_GE(pos[idx[k]].x, 40.0f);

  ASSERT_EQ(mesh.m_dwNumMaterials, 2u);
  const D3DMATERIAL8& red = mesh.m_pMaterials[0];
  EXPECT_EQ(red.Diffuse.r, 1.0f);
  EXPECT_EQ(red.Power, 8.0f);
  EXPECT_EQ(red.Specular.b, 0.3f);
  const D3DMATERIAL8& blue = mesh.m_pMaterials[1];
  for (const D3DMATERIAL8* mat : {&red, &blue}) {
    EXPECT_EQ(mat->Ambient.r, mat->Diffuse.r);
    EXPECT_EQ(mat->Ambient.g, mat->Diffuse.g);
    EXPECT_EQ(mat->Ambient.b, mat->Diffuse.b);
    EXPECT_EQ(mat->Ambient.a, mat->Diffuse.a);
  }
  EXPECT_EQ(blue.Ambient.a, 0.75f);
  EXPECT_EQ(mesh.m_pTextures[0], nullptr);
  EXPECT_EQ(mesh.m_pTextures[1], nullptr);  // texture names are not loaded

  // With materials each subset is drawn in turn: both squares appear.
  ASSERT_EQ(mesh.SetFVF(dev_, kFvf112), S_OK);
  const auto pixels = Draw(mesh);
  EXPECT_TRUE(d3d8test::Near(At(pixels, 12, 12), 1, 1, 0, 1));
  EXPECT_TRUE(d3d8test::Near(At(pixels, 52, 52), 1, 1, 0, 1));
  EXPECT_TRUE(d3d8test::Near(At(pixels, 32, 32), 0, 0, 0, 1));
}

TEST_F(ImportMeshTest, BrokenXFilesAreRefused) {
  const std::string whole = kTwoMaterials;
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"no header", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
      {"a face naming a vertex that is not there",
       "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n"},
      {"a count far beyond the file", "xof 0303txt 0032\nMesh { 4000000000; 0;0;0;; 1; 3;0,0,0;; }\n"},
      {"a binary file cut short", std::string("xof 0303bin 0032\x03\x00\x04\x00Mesh", 24)},
  };
  for (std::size_t cut : {20ul, 60ul, whole.find("4;"), whole.find("MeshMaterialList") + 20, whole.size() - 4})
    cases.push_back({"text cut at " + std::to_string(cut), whole.substr(0, cut)});
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    CImportMesh mesh;
    EXPECT_TRUE(FAILED(mesh.CreateFromX(dev_, Write("bad.x", text).c_str())));
    EXPECT_EQ(mesh.GetSysMemMesh(), nullptr);
    EXPECT_EQ(mesh.m_dwNumMaterials, 0u);
  }
  CImportMesh mesh;
  EXPECT_TRUE(FAILED(mesh.CreateFromX(dev_, (dir_ / "missing.x").c_str())));
}

// What the converter and the media set do with a DXF model: 32-byte vertices, the device copy
// written as a Qmx file, and the file read back as the same model.
TEST_F(ImportMeshTest, DxfModelSavedAsQmxReadsBack) {
  CImportMesh mesh;
  Import(mesh, Model({Face({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, "A", 1), Face({{1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, "B", 2),
                      Face({{1, 0, 0}, {1, 1, 1}, {2, 0, 0}, {9, 9, 9}}, "B", 2)}));
  ASSERT_EQ(mesh.SetFVF(dev_, kFvf112), S_OK);
  ASSERT_EQ(mesh.RestoreDeviceObjects(dev_), S_OK);
  const auto source = Vertices32(mesh.GetLocalMesh());
  const auto sourceIndices = Indices(mesh.GetLocalMesh());
  ASSERT_EQ(source.size(), 5u);

  for (const bool cull : {true, false}) {
    SCOPED_TRACE(cull ? "cull" : "no cull");
    const std::string path = (dir_ / (cull ? "model.qmx" : "twosided.qmx")).string();
    ASSERT_EQ(CDX8w52PrimObj_Mesh::SavetoFile(path.c_str(), mesh.GetLocalMesh(), nullptr, 0, nullptr, 0, nullptr, cull),
              S_OK);
    CDX8w52PrimObj_Mesh qmx;
    ASSERT_EQ(qmx.LoadfromFile(path.c_str()), S_OK);
    EXPECT_EQ(qmx.IsCull(), cull);
    ASSERT_EQ(qmx.m_dwNumVertices, source.size());
    ASSERT_EQ(qmx.m_dwNumIndices, sourceIndices.size());
    // The reader recentres and rescales a model as it loads it: the shape is what must come back.
    auto length = [](float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); };
    const auto& q0 = qmx.m_pVertices[0];
    const auto& q1 = qmx.m_pVertices[1];
    const float scale = length(q1.p.x - q0.p.x, q1.p.y - q0.p.y, q1.p.z - q0.p.z) /
                        length(source[1].x - source[0].x, source[1].y - source[0].y, source[1].z - source[0].z);
    ASSERT_GT(scale, 0.0f);
    for (std::size_t v = 0; v < source.size(); ++v) {
      const auto& q = qmx.m_pVertices[v];
      EXPECT_NEAR(q.p.x - q0.p.x, scale * (source[v].x - source[0].x), 1e-5f);
      EXPECT_NEAR(q.p.y - q0.p.y, scale * (source[v].y - source[0].y), 1e-5f);
      EXPECT_NEAR(q.p.z - q0.p.z, scale * (source[v].z - source[0].z), 1e-5f);
      EXPECT_EQ(q.n.x, source[v].nx);
      EXPECT_EQ(q.n.y, source[v].ny);
      EXPECT_EQ(q.n.z, source[v].nz);
    }
    for (std::size_t i = 0; i < sourceIndices.size(); ++i) EXPECT_EQ(qmx.m_pIndices[i], sourceIndices[i]);
    DWORD iconSize = 1;
    EXPECT_EQ(qmx.GetIconData(iconSize), nullptr);
    EXPECT_EQ(iconSize, 0u);
  }
}

}  // namespace
