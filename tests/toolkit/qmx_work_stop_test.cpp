// A Qmx model whose load is stopped (the thread's work stop, asked for between vertices, indices
// or faces) ends with E_ABORT and a mesh that holds nothing; the same file loads without it.
#include "DX8w52PrimObj_Mesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "qmx_file.h"
#include "work_stop_at.h"

namespace {

namespace fs = std::filesystem;

constexpr int kVertices = 5000;  // more than one look's worth of vertices, indices and faces

// A strip of triangles over kVertices vertices, with texture coordinates so the basis is made.
std::string WriteStrip() {
  modeltest::QmxModel model;
  for (int k = 0; k < kVertices; ++k)
    model.vertices.push_back({{float(k), float(k % 2), 0}, {0, 0, -1}, float(k) / kVertices, float(k % 2)});
  for (int k = 0; k + 2 < kVertices; ++k)
    for (int c : {k, k + 1, k + 2}) model.indices.push_back(static_cast<WORD>(c));
  const fs::path path = fs::temp_directory_path() / ("velmora_qmx_stop_" + std::to_string(::getpid()) + ".qmx");
  EXPECT_TRUE(model.Write(path.string()));
  return path.string();
}

struct QmxWorkStop : ::testing::Test {
  static void SetUpTestSuite() { path = WriteStrip(); }
  static void TearDownTestSuite() { fs::remove(path); }
  static inline std::string path;
};

TEST_F(QmxWorkStop, AStoppedLoadEndsWithAbortAndAnEmptyMesh) {
  const workstop::StopAt cases[] = {{"qmx vertices", 1}, {"qmx vertices", 2}, {"qmx indices", 1}, {"qmx indices", 3}};
  for (const auto& at : cases) {
    SCOPED_TRACE(std::string(at.piece) + " #" + std::to_string(at.nth));
    CDX8w52PrimObj_Mesh mesh;
    ASSERT_EQ(mesh.LoadfromFile(path.c_str()), S_OK);  // a model held before is let go too
    HRESULT hr = S_OK;
    EXPECT_EQ(workstop::RunStoppedAt(at, [&] { hr = mesh.LoadfromFile(path.c_str()); }), at.nth);
    EXPECT_EQ(hr, E_ABORT);
    EXPECT_EQ(mesh.m_dwNumVertices, 0u);
    EXPECT_EQ(mesh.m_dwNumIndices, 0u);
    EXPECT_EQ(mesh.m_pVertices, nullptr);
    EXPECT_EQ(mesh.m_pIndices, nullptr);
  }
}

TEST_F(QmxWorkStop, TheTangentBasisStopsBetweenFaces) {
  CDX8w52PrimObj_Mesh mesh;
  ASSERT_EQ(mesh.LoadfromFile(path.c_str()), S_OK);
  HRESULT hr = S_OK;
  EXPECT_EQ(workstop::RunStoppedAt({"bump basis faces", 2}, [&] { hr = mesh.ComputeTangent(); }), 2);
  EXPECT_EQ(hr, E_ABORT);
}

TEST_F(QmxWorkStop, TheSameModelLoadsWholeInAScopeNotStopped) {
  CDX8w52PrimObj_Mesh mesh;
  HRESULT load = E_FAIL, basis = E_FAIL;
  const auto passed = workstop::PiecesPassed([&] {
    load = mesh.LoadfromFile(path.c_str());
    basis = mesh.ComputeTangent();
  });
  EXPECT_EQ(load, S_OK);
  EXPECT_EQ(basis, S_OK);
  EXPECT_EQ(mesh.m_dwNumVertices, static_cast<DWORD>(kVertices));
  EXPECT_EQ(mesh.m_dwNumIndices, static_cast<DWORD>(3 * (kVertices - 2)));
  EXPECT_EQ(passed, (std::set<std::string>{"qmx vertices", "qmx indices", "bump basis faces"}));
}

}  // namespace
