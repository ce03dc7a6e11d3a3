// DXF files of 3DFACE entities imported into meshes: what is read, what is refused.
#include "ImportMesh.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

// One case the importer must take: the DXF text, the exact distinct positions in first-seen order,
// and the index list, read three entries per face.
struct Accepted {
  const char* name;
  std::string text;
  std::vector<Corner> vertices;
  std::vector<int> indices;
};

// Corners of a unit square at z 0, so that the faces A,B,C and C,B,D share the edge B–C.
const Corner A{0, 0, 0}, B{0, 1, 0}, C{1, 0, 0}, D{1, 1, 0};

std::vector<Accepted> AcceptedFiles() {
  std::vector<Accepted> cases;
  // Layer names and colour numbers split neither vertices nor attributes: B and C come back as
  // indices 1 and 2 in the second face, giving four positions and six indices.
  cases.push_back({"two triangles on two layers share an edge",
                   Model({Face({A, B, C}, "Body", 1), Face({C, B, D}, "Wing", 5)}), {A, B, C, D}, {0, 1, 2, 2, 1, 3}});
  // The fourth corner is dropped, so corner C never appears among the positions.
  cases.push_back({"a quadrilateral gives the triangle of its first three corners",
                   Model({Face({A, B, D, C}, "0", 256)}), {A, B, D}, {0, 1, 2}});
  // A face that gives no corner 2 keeps the one of the face before.
  cases.push_back({"a missing corner keeps its values from the previous face",
                   Model({Face({A, B, C}), Face({D, {2, 2, 2}})}), {A, B, C, D, {2, 2, 2}}, {0, 1, 2, 3, 4, 2}});
  // Degenerate faces are kept: the index list is still three long, so the face count stays one.
  cases.push_back({"a face repeating a corner keeps one vertex for it", Model({Face({A, A, B})}), {A, B}, {0, 0, 1}});
  // The lookup compares floats, so -0.0 equals 0 and the second corner reuses index 0 of A.
  cases.push_back({"-0 and 0 are one vertex", Model({Face({A, {-0.0f, 0, -0.0f}, C})}), {A, C}, {0, 0, 1}});
  // Padded codes still match, and a 999 pair and a 9 pair before the section name are passed over.
  // "1.5e1" reads as 15 and ".25" as 0.25.
  cases.push_back({"codes with leading blanks, CRLF line ends, lower-case section names and EOF",
                   Dxf({{"  999", "x"}, {"  0", "section"}, {"  9", "$ACADVER"}, {"  2", "Entities"},
                        {"  0", "3DFACE"}, {"  8", "L"}, {" 10", "1.5e1"}, {" 20", "-2"}, {" 30", ".25"},
                        {" 11", "3"}, {" 21", "4"}, {" 31", "5"}, {" 12", "6"}, {" 22", "7"}, {" 32", "8"},
                        {"  0", "ENDSEC"}, {"  0", "eof"}},
                       "\r\n"),
                   {{15, -2, 0.25f}, {3, 4, 5}, {6, 7, 8}},
                   {0, 1, 2}});
  // pop_back drops the last newline, the one after "EOF".
  std::string noFinalNewline = Model({Face({A, B, C})});
  noFinalNewline.pop_back();
  cases.push_back({"the last line may lack its end of line", noFinalNewline, {A, B, C}, {0, 1, 2}});
  // The first face has no earlier face to inherit from, so corner 0 is 0,0,0, and the unset y and
  // z of corners 1 and 2 are 0. The NaN sits in code 13, which is never read.
  cases.push_back({"the unused fourth corner may hold anything",
                   Dxf(Concat({kHead, {{"0", "3DFACE"}, {"11", "1"}, {"12", "2"}, {"13", "nan"}}, kTail})),
                   {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                   {0, 1, 2}});
  // "2.5mm" gives 2.5, "abc" gives 0, and " 3" gives 3 because leading blanks are skipped. The 9s
  // go to the unused fourth corner.
  cases.push_back({"values read as atof reads them: a number then anything, or nothing as 0",
                   Dxf(Concat({kHead,
                               {{"0", "3DFACE"}, {"10", "2.5mm"}, {"20", "abc"}, {"30", " 3"}, {"11", "1"},
                                {"12", "2"}, {"13", "9"}, {"23", "9"}, {"33", "9"}},
                               kTail})),
                   {{2.5f, 0, 3}, {1, 0, 0}, {2, 0, 0}},
                   {0, 1, 2}});
  return cases;
}

TEST_F(ImportTest, DxfFacesBecomeATriangleListOfSharedPositions) {
  for (const auto& c : AcceptedFiles()) {
    SCOPED_TRACE(c.name);
    CImportMesh mesh;
    // CreateFromDXF leaves only the system-memory mesh: position-only vertices, no device copy,
    // and no materials.
    ASSERT_EQ(mesh.CreateFromDXF(dev_, Write("model.dxf", c.text).c_str()), S_OK);
    ID3DXMesh* m = mesh.GetSysMemMesh();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mesh.GetLocalMesh(), nullptr);
    EXPECT_EQ(mesh.m_dwNumMaterials, 0u);
    EXPECT_EQ(m->GetFVF(), DWORD(D3DFVF_XYZ));
    EXPECT_EQ(m->GetOptions(), DWORD(D3DXMESH_SYSTEMMEM));
    // A triangle list holds three indices per face, so six indices mean two faces.
    EXPECT_EQ(m->GetNumFaces(), c.indices.size() / 3);
    EXPECT_EQ(Positions(m), c.vertices);
    EXPECT_EQ(Indices(m), c.indices);
    DWORD* attributes = nullptr;
    // Every face has attribute 0, whatever its layer or colour.
    ASSERT_EQ(m->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), S_OK);
    for (DWORD f = 0; f < m->GetNumFaces(); ++f) EXPECT_EQ(attributes[f], 0u);
    m->UnlockAttributeBuffer();
  }
}

TEST_F(ImportTest, DxfOutsideTheSubsetIsRefused) {
  const std::string face = Dxf(Face({A, B, C}));
  // Each text is complete enough to look like DXF, yet breaks one rule of the accepted subset:
  // section order, pair codes, case, end marker, numeric range, or having at least one face.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"first section is HEADER though ENTITIES follows",
       "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + face +
           "0\nENDSEC\n0\nEOF\n"},
      {"no section at all", "999\nhello\n0\nEOF\n"},
      {"a section without a name", "0\nSECTION\n8\nx\n"},
      {"first pair after the name has another code", "0\nSECTION\n2\nENTITIES\n8\nL\n" + face + "0\nENDSEC\n0\nEOF\n"},
      {"another entity before ENDSEC", "0\nSECTION\n2\nENTITIES\n" + face + "0\nLINE\n10\n0\n0\nENDSEC\n0\nEOF\n"},
      {"endsec in lower case", "0\nSECTION\n2\nENTITIES\n" + face + "0\nendsec\n0\nEOF\n"},
      {"no EOF", "0\nSECTION\n2\nENTITIES\n" + face + "0\nENDSEC\n"},
      {"something else than EOF", "0\nSECTION\n2\nENTITIES\n" + face + "0\nENDSEC\n0\nSECTION\n"},
      {"EOF with another code", "0\nSECTION\n2\nENTITIES\n" + face + "0\nENDSEC\n1\nEOF\n"},
      {"no face at all", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"},
      {"an empty file", ""},
      {"a line without end", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n1\n" + std::string(100000, 'x') + "\n" + face +
                                 "0\nENDSEC\n0\nEOF\n"},
      {"binary bytes", std::string("\x00\x01\xff\n\x00", 5)},
      {"a coordinate that is no number (nan)",
       Dxf(Concat({kHead, {{"0", "3DFACE"}, {"10", "nan"}, {"20", "0"}, {"30", "0"}, {"11", "1"}, {"12", "2"}}, kTail}))},
      {"an infinite coordinate", Dxf(Concat({kHead, {{"0", "3DFACE"}, {"21", "-inf"}, {"12", "2"}}, kTail}))},
      {"a coordinate past a float's range", Dxf(Concat({kHead, {{"0", "3DFACE"}, {"32", "1e39"}}, kTail}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CImportMesh mesh;
    // E_FAIL for the structure; a file without faces fails where the mesh is made.
    EXPECT_TRUE(FAILED(mesh.CreateFromDXF(dev_, Write("bad.dxf", c.text).c_str())));
    EXPECT_EQ(mesh.GetSysMemMesh(), nullptr);
  }
  CImportMesh mesh;
  // A missing file, a folder and a null path each give E_FAIL itself, not just some failure code.
  EXPECT_EQ(mesh.CreateFromDXF(dev_, (dir_ / "missing.dxf").c_str()), E_FAIL);
  EXPECT_EQ(mesh.CreateFromDXF(dev_, dir_.c_str()), E_FAIL);  // a folder
  EXPECT_EQ(mesh.CreateFromDXF(dev_, nullptr), E_FAIL);
}

TEST_F(ImportTest, DxfLowerCaseFaceEndsTheFaceLoop) {
  std::string text = "0\nSECTION\n2\nENTITIES\n" + Dxf(Face({A, B, C})) + Dxf(Face({B, C, D})) + "0\nENDSEC\n0\nEOF\n";
  // rfind picks the second face. Six is the length of "3DFACE". Read in lower case it no longer
  // counts as a face, and since it is not ENDSEC either, the file is refused.
  text.replace(text.rfind("3DFACE"), 6, "3dface");
  CImportMesh mesh;
  EXPECT_EQ(mesh.CreateFromDXF(dev_, Write("lower.dxf", text).c_str()), E_FAIL);
}

// Cut anywhere before the end marker is read, a file is refused, and nothing past its end is read.
TEST_F(ImportTest, DxfCutShortAnywhereIsRefused) {
  const std::string full = Model({Face({A, B, C}, "L", 3), Face({C, B, D, A}, "M", 4)});
  // Every cut from 0 up to complete-1 must fail. A cut at complete-1 ends in "EO".
  const std::size_t complete = full.size() - 1;  // "EOF" without its end of line is still whole
  for (std::size_t n = 0; n < complete; ++n) {
    CImportMesh mesh;
    ASSERT_EQ(mesh.CreateFromDXF(dev_, Write("cut.dxf", full.substr(0, n)).c_str()), E_FAIL) << "cut at " << n;
  }
  CImportMesh mesh;
  EXPECT_EQ(mesh.CreateFromDXF(dev_, Write("whole.dxf", full.substr(0, complete)).c_str()), S_OK);
}

// 16-bit indices address 65535 vertices; one more is refused while reading.
TEST_F(ImportTest, DxfVertexCountIsBoundBySixteenBitIndices) {
  // Every face gets three corners never seen before. x is 3f+k and y is x mod 7, via codes 1k and
  // 2k. No 3k pair is written, so z is 0, and no two corners ever merge.
  auto distinct = [](int faces) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int f = 0; f < faces; ++f) {
      text += "0\n3DFACE\n";
      for (int k = 0; k < 3; ++k) {
        const int v = 3 * f + k;
        text += "1" + std::to_string(k) + "\n" + std::to_string(v) + "\n2" + std::to_string(k) + "\n" +
                std::to_string(v % 7) + "\n";
      }
    }
    return text + "0\nENDSEC\n0\nEOF\n";
  };
  CImportMesh mesh;
  // 21845 faces times 3 makes 65535 vertices, the highest index being 65534.
  ASSERT_EQ(mesh.CreateFromDXF(dev_, Write("max.dxf", distinct(21845)).c_str()), S_OK);
  EXPECT_EQ(mesh.GetSysMemMesh()->GetNumVertices(), 65535u);
  const auto idx = Indices(mesh.GetSysMemMesh());
  EXPECT_EQ(idx.back(), 65534);
  EXPECT_EQ(Positions(mesh.GetSysMemMesh()).back(), (Corner{65534, 65534 % 7, 0}));
  // 65538 vertices: one face too many.
  EXPECT_TRUE(FAILED(mesh.CreateFromDXF(dev_, Write("over.dxf", distinct(21846)).c_str())));
  // A failed import also clears the mesh that the previous successful import left.
  EXPECT_EQ(mesh.GetSysMemMesh(), nullptr);
}

}  // namespace
