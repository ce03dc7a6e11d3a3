// A model import whose read is stopped (the thread's work stop, asked for between DXF pairs or X
// file items) ends with E_ABORT and an import that holds nothing; the same file imports without it.
#include "ImportMesh.h"
#include "import_fixture.h"
#include "work_stop_at.h"

namespace {

using namespace importtest;

// A strip of faces: pairs enough for several looks at the stop while the faces are read.
std::string StripDxf() {
  std::vector<Pairs> faces;
  for (int k = 0; k < 1000; ++k) {
    const float x = static_cast<float>(k);
    faces.push_back(Face({{x, 0, 0}, {x, 1, 0}, {x + 1, 0, 0}}));
  }
  return Model(faces);
}

const char kTriangleX[] = "xof 0303txt 0032 Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; }";

TEST_F(ImportTest, AStoppedImportEndsWithAbortAndHoldsNothing) {
  const std::string dxf = Write("strip.dxf", StripDxf()), x = Write("triangle.x", kTriangleX);
  const struct {
    const std::string& file;
    workstop::StopAt at;
  } cases[] = {
      {dxf, {"dxf pairs", 1}},  // while the ENTITIES section is looked for
      {dxf, {"dxf pairs", 2}},  // among the faces
      {dxf, {"dxf pairs", 3}},
      {x, {"x tokens", 1}},
      {x, {"x items", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.at.piece + " #" + std::to_string(c.at.nth));
    const bool isDxf = &c.file == &dxf;
    CImportMesh mesh;
    HRESULT hr = S_OK;
    EXPECT_EQ(workstop::RunStoppedAt(c.at,
                                     [&] {
                                       hr = isDxf ? mesh.CreateFromDXF(dev_, c.file.c_str())
                                                  : mesh.CreateFromX(dev_, c.file.c_str());
                                     }),
              c.at.nth);
    EXPECT_EQ(hr, E_ABORT);
    EXPECT_EQ(mesh.GetSysMemMesh(), nullptr);
    EXPECT_EQ(mesh.GetLocalMesh(), nullptr);
    EXPECT_EQ(mesh.m_pMaterials, nullptr);
    EXPECT_EQ(mesh.m_dwNumMaterials, 0u);
  }
  // Without the stop both import whole.
  CImportMesh strip, triangle;
  const auto passed = workstop::PiecesPassed([&] {
    EXPECT_EQ(strip.CreateFromDXF(dev_, dxf.c_str()), S_OK);
    EXPECT_EQ(triangle.CreateFromX(dev_, x.c_str()), S_OK);
  });
  ASSERT_NE(strip.GetSysMemMesh(), nullptr);
  EXPECT_EQ(strip.GetSysMemMesh()->GetNumFaces(), 1000u);
  ASSERT_NE(triangle.GetSysMemMesh(), nullptr);
  EXPECT_EQ(triangle.GetSysMemMesh()->GetNumFaces(), 1u);
  EXPECT_TRUE(passed.count("dxf pairs") && passed.count("x items"));
}

}  // namespace
