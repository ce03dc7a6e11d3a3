/*
 * These tests check that Qmx model files are read, written and checked as the format lays them
 * out. QmxImage builds a binary image field by field: the range count and 20-byte ranges, the
 * material count and 68-byte materials, the vertex and index counts, the 32-byte vertices, the
 * 2-byte indices, then an optional icon length, icon bytes and cull byte. The fixture writes each
 * image into a temporary folder of its own, and CDX8w52PrimObj_Mesh::LoadfromFile reads it back
 * into attribute table, materials, vertices, indices, icon and cull flag. Further groups cover
 * saving and reading back, the comma-separated text form read by LoadfromTxtFile, and the static
 * SavetoFile that writes an ID3DXMesh made on a RecordingDevice.
 */
#include "DX8w52PrimObj_Mesh.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording_device.h"
#include "win/storefile.h"

namespace {

namespace fs = std::filesystem;

// Matches the 32-byte vertex record in the file: position, normal, then u and v.
struct Vert {
  float p[3], n[3], u, v;
};

// A Qmx byte image put together field by field, so a test can lie in any of them.
struct QmxImage {
  std::vector<D3DXATTRIBUTERANGE> ranges;
  std::vector<D3DMATERIAL8> materials;
  std::vector<Vert> vertices;
  std::vector<WORD> indices;
  std::vector<BYTE> icon;
  bool withIcon = false;
  // The cull byte is only appended when withIcon is set, because it follows the icon in the file.
  int cull = -1;  // -1: no cull byte
  // Stored counts; -1 stores the true one.
  int64_t n = -1, m = -1, v = -1, i = -1, l = -1;

  // The order is fixed: both vertex and index counts come before any vertex data. Each stored
  // count is the override when one is set, so one test can make a single count lie while the data
  // stays the same.
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> b;
    auto u32 = [&](uint32_t x) { b.insert(b.end(), reinterpret_cast<BYTE*>(&x), reinterpret_cast<BYTE*>(&x) + 4); };
    auto raw = [&](const void* p, size_t s) { b.insert(b.end(), (const BYTE*)p, (const BYTE*)p + s); };
    // A count of 0xFFFFFFFF fits in the int64_t override and goes through uint32_t unchanged.
    u32(n < 0 ? ranges.size() : uint32_t(n));
    // Twenty bytes per range are the five DWORDs AttribId, FaceStart, FaceCount, VertexStart and
    // VertexCount.
    raw(ranges.data(), ranges.size() * 20);
    u32(m < 0 ? materials.size() : uint32_t(m));
    raw(materials.data(), materials.size() * 68);
    u32(v < 0 ? vertices.size() : uint32_t(v));
    u32(i < 0 ? indices.size() : uint32_t(i));
    raw(vertices.data(), vertices.size() * 32);
    raw(indices.data(), indices.size() * 2);
    if (withIcon) {
      u32(l < 0 ? icon.size() : uint32_t(l));
      raw(icon.data(), icon.size());
      if (cull >= 0) b.push_back(BYTE(cull));
    }
    return b;
  }
};

// Each material gets its own red value and power, so a test can tell from Diffuse.r which material
// ended up in which slot.
D3DMATERIAL8 Material(float r) {
  D3DMATERIAL8 m{};
  m.Diffuse = {r, 0.5f, 0.25f, 1.0f};
  m.Ambient = {0.1f, 0.2f, 0.3f, 0.4f};
  m.Power = 10.0f + r;
  return m;
}

// Two triangles over four corners of a square, uv set, one range and one material.
QmxImage Square() {
  // The one range {7, 0, 2, 0, 4} is attribute 7, starting at face 0, spanning 2 faces and
  // starting at vertex 0 with 4 vertices.
  QmxImage q;
  q.vertices = {{{0, 0, 0}, {0, 0, -1}, 0, 0},
                {{2, 0, 0}, {0, 0, -1}, 1, 0},
                {{2, 2, 0}, {0, 0, -1}, 1, 1},
                {{0, 2, 0}, {0, 0, -1}, 0, 1}};
  q.indices = {0, 2, 1, 0, 3, 2};
  q.ranges = {{7, 0, 2, 0, 4}};
  q.materials = {Material(0.75f)};
  return q;
}

class QmxMesh : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so tests and concurrent runs never
  // share files; TearDown deletes the whole folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qmx_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writing the same name again replaces the earlier file, which the loops rely on when they reuse
  // the default name.
  std::string Write(const std::vector<BYTE>& bytes, const std::string& name = "model.qmx") {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  std::string WriteText(const std::string& text) {
    const std::string path = (dir_ / "model.txt").string();
    std::ofstream(path) << text;
    return path;
  }
  std::vector<BYTE> Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  fs::path dir_;
};

void ExpectVec(const D3DXVECTOR3& got, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(got.x, x, 1e-5f) << what;
  EXPECT_NEAR(got.y, y, 1e-5f) << what;
  EXPECT_NEAR(got.z, z, 1e-5f) << what;
}

TEST_F(QmxMesh, ReadsAValidFileWithEveryField) {
  QmxImage q = Square();
  q.withIcon = true;
  q.icon.assign(4140, 0x5A);
  q.cull = 0;
  CDX8w52PrimObj_Mesh mesh;
  // The icon and a cull byte of 0 make this image use every section of the format.
  ASSERT_EQ(mesh.LoadfromFile(Write(q.Bytes()).c_str()), S_OK);
  ASSERT_EQ(mesh.m_dwNumAttrib, 1u);
  EXPECT_EQ(mesh.m_pAttribTable[0].AttribId, 7u);
  EXPECT_EQ(mesh.m_pAttribTable[0].FaceCount, 2u);
  EXPECT_EQ(mesh.m_pAttribTable[0].VertexCount, 4u);
  ASSERT_NE(mesh.m_pMaterials, nullptr);
  EXPECT_EQ(std::memcmp(&mesh.m_pMaterials[0], &q.materials[0], sizeof(D3DMATERIAL8)), 0);
  EXPECT_EQ(mesh.GetNumVertices(), 4u);
  EXPECT_EQ(mesh.GetNumIndices(), 6u);
  EXPECT_EQ(std::vector<WORD>(mesh.m_pIndices, mesh.m_pIndices + 6), q.indices);
  DWORD iconSize = 0;
  const BYTE* icon = mesh.GetIconData(iconSize);
  ASSERT_EQ(iconSize, 4140u);
  EXPECT_EQ(std::vector<BYTE>(icon, icon + iconSize), q.icon);
  EXPECT_FALSE(mesh.IsCull());
  // uv, normals as stored; positions centred on (1, 1, 0) and divided by |max| = |(2, 2, 0)|.
  const float k = 1.0f / std::sqrt(8.0f);
  ExpectVec(mesh.m_pVertices[2].p, k, k, 0, "corner");
  ExpectVec(mesh.m_pVertices[0].n, 0, 0, -1, "normal");
  EXPECT_FLOAT_EQ(mesh.m_pVertices[1].tu, 1.0f);
  EXPECT_FLOAT_EQ(mesh.m_pVertices[3].tv, 1.0f);
}

TEST_F(QmxMesh, OptionalTailReadsAsTheFormatSays) {
  // With no cull byte the flag is expected to read true; only a stored 0 turns it off.
  struct Case {
    const char* name;
    bool withIcon;
    size_t iconBytes;
    int cull;
    DWORD wantIcon;
    bool wantCull;
  } cases[] = {
      {"ends after the indices", false, 0, -1, 0, true},
      {"icon without cull byte", true, 12, -1, 12, true},
      {"empty icon, cull 0", true, 0, 0, 0, false},
      {"icon, cull 1", true, 3, 1, 3, true},
  };
  for (const Case& c : cases) {
    QmxImage q = Square();
    q.withIcon = c.withIcon;
    q.icon.assign(c.iconBytes, 0x11);
    q.cull = c.cull;
    CDX8w52PrimObj_Mesh mesh;
    // A stale icon set beforehand must be replaced by the file's icon, or cleared when the file
    // has none.
    mesh.SetIconData(5, reinterpret_cast<const BYTE*>("stale"));
    ASSERT_EQ(mesh.LoadfromFile(Write(q.Bytes()).c_str()), S_OK) << c.name;
    DWORD size = 99;
    const BYTE* icon = mesh.GetIconData(size);
    EXPECT_EQ(size, c.wantIcon) << c.name;
    EXPECT_EQ(icon == nullptr, c.wantIcon == 0) << c.name;
    EXPECT_EQ(mesh.IsCull(), c.wantCull) << c.name;
  }
  // One to three stray bytes after the indices are not a length: no icon.
  std::vector<BYTE> bytes = Square().Bytes();
  bytes.push_back(4);
  bytes.push_back(0);
  CDX8w52PrimObj_Mesh mesh;
  // Two stray bytes cannot hold a 4-byte length, so the load still succeeds with no icon and a
  // size of 0.
  EXPECT_EQ(mesh.LoadfromFile(Write(bytes).c_str()), S_OK);
  DWORD size = 99;
  EXPECT_EQ(mesh.GetIconData(size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(QmxMesh, BrokenOrLyingFilesAreRefused) {
  struct Case {
    const char* name;
    QmxImage q;
  };
  std::vector<Case> cases;
  // Each case starts from the valid square and changes one thing, so its refusal can only come
  // from that change.
  auto add = [&](const char* name, auto change) {
    QmxImage q = Square();
    change(q);
    cases.push_back({name, q});
  };
  add("4097 ranges", [](QmxImage& q) { q.ranges.assign(4097, {0, 0, 0, 0, 0}); q.materials.clear(); });
  add("range count beyond the file", [](QmxImage& q) { q.n = 100; });
  add("range count 0xFFFFFFFF", [](QmxImage& q) { q.n = 0xFFFFFFFF; });
  add("material count beyond the file", [](QmxImage& q) { q.m = 1000000; });
  add("material count 0xFFFFFFFF", [](QmxImage& q) { q.m = 0xFFFFFFFF; });
  // Five vertices need 160 bytes, but only 128 vertex bytes and 12 index bytes follow the counts.
  add("vertex count beyond the file", [](QmxImage& q) { q.v = 5; });
  add("vertex count 0xFFFFFFFF", [](QmxImage& q) { q.v = 0xFFFFFFFF; });
  add("index count beyond the file", [](QmxImage& q) { q.i = 9; });
  add("index count 0xFFFFFFFF", [](QmxImage& q) { q.i = 0xFFFFFFFF; });
  add("index count not a multiple of 3", [](QmxImage& q) { q.indices.push_back(0); });
  add("index past the vertices", [](QmxImage& q) { q.indices[4] = 4; });
  add("index 0xFFFF", [](QmxImage& q) { q.indices[0] = 0xFFFF; });
  // Three faces need 9 indices but only 6 exist; likewise VertexStart 1 plus 4 vertices passes the
  // 4 stored.
  add("faces of a range past the indices", [](QmxImage& q) { q.ranges[0].FaceCount = 3; });
  // FaceStart 0xFFFFFFFF plus 2 faces overflows 32 bits, so a check done by wrapping addition
  // would wrongly pass.
  add("face start wraps around", [](QmxImage& q) { q.ranges[0].FaceStart = 0xFFFFFFFF; });
  add("vertices of a range past the vertices", [](QmxImage& q) { q.ranges[0].VertexStart = 1; });
  add("icon length beyond the file", [](QmxImage& q) { q.withIcon = true; q.icon.assign(10, 1); q.l = 11; });
  add("icon length 0xFFFFFFFF", [](QmxImage& q) { q.withIcon = true; q.l = 0xFFFFFFFF; });

  for (const Case& c : cases) {
    CDX8w52PrimObj_Mesh mesh;
    // A refused file must leave the mesh empty, with no vertices, indices, ranges or vertex array
    // kept.
    EXPECT_EQ(mesh.LoadfromFile(Write(c.q.Bytes()).c_str()), E_FAIL) << c.name;
    EXPECT_EQ(mesh.GetNumVertices(), 0u) << c.name;
    EXPECT_EQ(mesh.GetNumIndices(), 0u) << c.name;
    EXPECT_EQ(mesh.m_dwNumAttrib, 0u) << c.name;
    EXPECT_EQ(mesh.m_pVertices, nullptr) << c.name;
  }

  // Every cut of a valid file inside its required sections is refused.
  const std::vector<BYTE> whole = Square().Bytes();
  // The square has no icon, so every byte of it lies in a required section. Every prefix from the
  // empty file up to one byte short must fail.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    CDX8w52PrimObj_Mesh mesh;
    const std::vector<BYTE> part(whole.begin(), whole.begin() + cut);
    EXPECT_EQ(mesh.LoadfromFile(Write(part).c_str()), E_FAIL) << "cut at " << cut;
  }
}

TEST_F(QmxMesh, RangeCountLimitIs4096) {
  QmxImage q = Square();
  // Exactly 4096 ranges are accepted, one more than the refused case; with no materials stored,
  // m_pMaterials stays null.
  q.ranges.assign(4096, {0, 0, 2, 0, 4});
  q.materials.clear();
  CDX8w52PrimObj_Mesh mesh;
  ASSERT_EQ(mesh.LoadfromFile(Write(q.Bytes()).c_str()), S_OK);
  EXPECT_EQ(mesh.m_dwNumAttrib, 4096u);
  EXPECT_EQ(mesh.m_pMaterials, nullptr);
}

TEST_F(QmxMesh, AFailedLoadKeepsTheModelWhenTheFileCannotBeOpenedAndDropsItWhenBroken) {
  CDX8w52PrimObj_Mesh mesh;
  ASSERT_EQ(mesh.LoadfromFile(Write(Square().Bytes()).c_str()), S_OK);
  // A path that cannot be opened fails without touching the model already loaded.
  EXPECT_EQ(mesh.LoadfromFile((dir_ / "missing.qmx").c_str()), E_FAIL);
  EXPECT_EQ(mesh.GetNumVertices(), 4u);

  QmxImage broken = Square();
  broken.indices[0] = 9;
  // A file that opens but fails the checks drops the old model: vertices and materials are gone
  // and the cull flag is back to true.
  EXPECT_EQ(mesh.LoadfromFile(Write(broken.Bytes(), "broken.qmx").c_str()), E_FAIL);
  EXPECT_EQ(mesh.GetNumVertices(), 0u);
  EXPECT_EQ(mesh.m_pMaterials, nullptr);
  EXPECT_TRUE(mesh.IsCull());
  EXPECT_EQ(mesh.LoadfromFile(nullptr), E_FAIL);
}

TEST_F(QmxMesh, MaterialsAreOnePerRange) {
  struct Case {
    size_t ranges, materials;
    std::vector<float> want;  // diffuse red of each range's material; empty: none
  } cases[] = {
      {2, 2, {0.1f, 0.2f}},
      {3, 1, {0.1f, 0.1f, 0.1f}},  // too few: the last one repeats
      {1, 3, {0.1f}},              // too many: the extra ones are not kept
      {2, 0, {}},
      {0, 2, {}},
  };
  for (const Case& c : cases) {
    QmxImage q = Square();
    q.ranges.assign(c.ranges, {0, 0, 2, 0, 4});
    q.materials.clear();
    // Material k gets red 0.1 * (k + 1), so 0.1, 0.2 and 0.3 name the first three materials.
    for (size_t k = 0; k < c.materials; ++k) q.materials.push_back(Material(0.1f * (k + 1)));
    CDX8w52PrimObj_Mesh mesh;
    ASSERT_EQ(mesh.LoadfromFile(Write(q.Bytes()).c_str()), S_OK);
    if (c.want.empty()) {
      EXPECT_EQ(mesh.m_pMaterials, nullptr);
      continue;
    }
    ASSERT_NE(mesh.m_pMaterials, nullptr);
    for (size_t k = 0; k < c.want.size(); ++k) EXPECT_FLOAT_EQ(mesh.m_pMaterials[k].Diffuse.r, c.want[k]);
  }
}

TEST_F(QmxMesh, TextureCoordinatesSummingToZeroAreTakenFromThePositions) {
  struct Case {
    const char* name;
    float u[2], v[2];
    bool replaced;
  } cases[] = {
      {"all zero", {0, 0}, {0, 0}, true},
      {"u cancels, v zero", {0.5f, -0.5f}, {0, 0}, true},
      {"u cancels, v not", {0.5f, -0.5f}, {0.25f, 0}, false},
  };
  for (const Case& c : cases) {
    QmxImage q;
    // No ranges or indices are stored, and the load is still expected to succeed.
    q.vertices = {{{3, 4, 1}, {0, 1, 0}, c.u[0], c.v[0]}, {{-1, 2, 5}, {0, 1, 0}, c.u[1], c.v[1]}};
    CDX8w52PrimObj_Mesh mesh;
    ASSERT_EQ(mesh.LoadfromFile(Write(q.Bytes()).c_str()), S_OK) << c.name;
    // From the positions as read, before they are recentred.
    EXPECT_FLOAT_EQ(mesh.m_pVertices[0].tu, c.replaced ? 3.0f : c.u[0]) << c.name;
    // The uv comes from position x and y only when the u values and the v values both sum to zero;
    // in the third case v sums to 0.25, so it stays as stored.
    EXPECT_FLOAT_EQ(mesh.m_pVertices[0].tv, c.replaced ? 4.0f : c.v[0]) << c.name;
    EXPECT_FLOAT_EQ(mesh.m_pVertices[1].tu, c.replaced ? -1.0f : c.u[1]) << c.name;
    EXPECT_FLOAT_EQ(mesh.m_pVertices[1].tv, c.replaced ? 2.0f : c.v[1]) << c.name;
  }
}

TEST_F(QmxMesh, PositionsAreRecentredAndScaledByTheLargerCornerVector) {
  // For corners (0, 0, 0) and (2, 2, 2) the centre is (1, 1, 1), the offsets are ±(1, 1, 1), and
  // the longer corner has length sqrt(12).
  const float k = 1.0f / std::sqrt(12.0f);
  struct Case {
    const char* name;
    std::vector<Vert> in;
    std::vector<D3DXVECTOR3> want;
  } cases[] = {
      {"cube corners (0,0,0) and (2,2,2)",
       {{{0, 0, 0}, {}, 1, 1}, {{2, 2, 2}, {}, 1, 1}},
       {{-k, -k, -k}, {k, k, k}}},
      {"one vertex ends at the origin", {{{1, 2, 3}, {}, 1, 1}}, {{0, 0, 0}}},
      {"all at the origin stay there", {{{0, 0, 0}, {}, 1, 1}, {{0, 0, 0}, {}, 1, 1}}, {{0, 0, 0}, {0, 0, 0}}},
      {"min vector longer than max", {{{-4, 0, 0}, {}, 1, 1}, {{2, 0, 0}, {}, 1, 1}}, {{-0.75f, 0, 0}, {0.75f, 0, 0}}},
      {"no vertices", {}, {}},
  };
  for (const Case& c : cases) {
    QmxImage q;
    q.vertices = c.in;
    CDX8w52PrimObj_Mesh mesh;
    // For (-4, 0, 0) and (2, 0, 0) the centre is (-1, 0, 0), the offsets are ±3, and the divisor
    // is |(-4, 0, 0)| = 4, so the result is ±0.75. Points all at the origin are expected to stay
    // there even though both corner lengths are zero.
    ASSERT_EQ(mesh.LoadfromFile(Write(q.Bytes()).c_str()), S_OK) << c.name;
    ASSERT_EQ(mesh.GetNumVertices(), c.want.size()) << c.name;
    for (size_t j = 0; j < c.want.size(); ++j) ExpectVec(mesh.m_pVertices[j].p, c.want[j].x, c.want[j].y, c.want[j].z, c.name);
  }
}

TEST_F(QmxMesh, WrittenModelReadsBackEqual) {
  QmxImage q = Square();
  q.ranges = {{0, 0, 1, 0, 4}, {1, 1, 1, 0, 4}};
  q.materials = {Material(0.2f), Material(0.4f)};
  q.vertices[0].p[2] = 2;  // not flat, so a second centring changes something
  CDX8w52PrimObj_Mesh first;
  ASSERT_EQ(first.LoadfromFile(Write(q.Bytes()).c_str()), S_OK);
  const BYTE icon[6] = {1, 2, 3, 4, 5, 6};
  first.SetIconData(6, icon);
  // m_bCull is set directly so the saved cull byte is 0, which differs from the default.
  first.m_bCull = false;
  const std::string saved = (dir_ / "saved.qmx").string();
  ASSERT_EQ(first.SavetoFile(saved.c_str()), S_OK);
  for (const auto& entry : fs::directory_iterator(dir_))  // no new file is left beside it
    EXPECT_EQ(entry.path().string().rfind(saved + ".", 0), std::string::npos) << entry.path();

  CDX8w52PrimObj_Mesh again;
  ASSERT_EQ(again.LoadfromFile(saved.c_str()), S_OK);
  ASSERT_EQ(again.m_dwNumAttrib, 2u);
  EXPECT_EQ(std::memcmp(again.m_pAttribTable, first.m_pAttribTable, 2 * sizeof(D3DXATTRIBUTERANGE)), 0);
  ASSERT_NE(again.m_pMaterials, nullptr);
  EXPECT_EQ(std::memcmp(again.m_pMaterials, first.m_pMaterials, 2 * sizeof(D3DMATERIAL8)), 0);
  ASSERT_EQ(again.GetNumVertices(), 4u);
  ASSERT_EQ(again.GetNumIndices(), 6u);
  EXPECT_EQ(std::memcmp(again.m_pIndices, first.m_pIndices, 12), 0);
  DWORD size = 0;
  const BYTE* gotIcon = again.GetIconData(size);
  ASSERT_EQ(size, 6u);
  EXPECT_EQ(std::memcmp(gotIcon, icon, 6), 0);
  EXPECT_FALSE(again.IsCull());

  // Normals and uv as they were; positions centred and scaled once more.
  D3DXVECTOR3 sum(0, 0, 0), lo = first.m_pVertices[0].p, hi = lo;
  // The expected second placement applies the same rule to the first load's vertices: subtract
  // their mean and divide by the longer of the minimum and maximum corner vectors.
  for (int j = 0; j < 4; ++j) {
    sum += first.m_pVertices[j].p;
    D3DXVec3Minimize(&lo, &lo, &first.m_pVertices[j].p);
    D3DXVec3Maximize(&hi, &hi, &first.m_pVertices[j].p);
  }
  const float r = std::max(D3DXVec3Length(&lo), D3DXVec3Length(&hi));
  for (int j = 0; j < 4; ++j) {
    const D3DXVECTOR3 want = (first.m_pVertices[j].p - sum / 4.0f) / r;
    ExpectVec(again.m_pVertices[j].p, want.x, want.y, want.z, "position");
    ExpectVec(again.m_pVertices[j].n, first.m_pVertices[j].n.x, first.m_pVertices[j].n.y, first.m_pVertices[j].n.z,
              "normal");
    EXPECT_EQ(again.m_pVertices[j].tu, first.m_pVertices[j].tu);
    EXPECT_EQ(again.m_pVertices[j].tv, first.m_pVertices[j].tv);
  }

  // The bytes of a file without materials or icon, as the format lays them out.
  CDX8w52PrimObj_Mesh plain;
  QmxImage bare = Square();
  bare.materials.clear();
  ASSERT_EQ(plain.LoadfromFile(Write(bare.Bytes(), "bare.qmx").c_str()), S_OK);
  ASSERT_EQ(plain.SavetoFile(saved.c_str()), S_OK);
  const std::vector<BYTE> bytes = Read(saved);
  // One range has 20 bytes, M = 0 adds no material bytes, 4 vertices take 128 bytes and 6 indices
  // take 12. The icon length and the cull byte are always written, even with no icon.
  ASSERT_EQ(bytes.size(), 4u + 20 + 4 + 4 + 4 + 4 * 32 + 6 * 2 + 4 + 1);
  // Byte 24 is the first byte of M, just after the 4-byte N and the single 20-byte range.
  EXPECT_EQ(bytes[24], 0);           // M = 0
  // The last five bytes are the 4-byte icon length and the cull byte; the flag is 1 because the
  // loaded file had no cull byte.
  EXPECT_EQ(bytes[bytes.size() - 5], 0);  // icon length 0
  EXPECT_EQ(bytes.back(), 1);        // cull
}

TEST_F(QmxMesh, SavingWhereNoFileCanBeMadeFails) {
  CDX8w52PrimObj_Mesh mesh;
  EXPECT_EQ(mesh.SavetoFile((dir_ / "no" / "such" / "folder.qmx").c_str()), E_FAIL);
  EXPECT_EQ(mesh.SavetoFile(nullptr), E_FAIL);
  // An earlier file at the path is kept whichever step of the store fails, and errno says why.
  const std::string path = Write(Square().Bytes());
  // A model is loaded first so each save has content to write over the earlier file.
  ASSERT_EQ(mesh.LoadfromFile(path.c_str()), S_OK);
  // Each step of the store is made to fail in turn, and every time the save must return E_FAIL,
  // leave errno at the injected ENOSPC and keep the old bytes.
  for (const win::StoreStep step :
       {win::StoreStep::kCreate, win::StoreStep::kWrite, win::StoreStep::kFlush, win::StoreStep::kRename}) {
    win::InjectStoreFailure(step, ENOSPC, path);
    errno = 0;
    EXPECT_EQ(mesh.SavetoFile(path.c_str()), E_FAIL);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(Read(path), Square().Bytes());
  }
  win::ClearStoreFailure();
  // After all the failed saves only the original file remains in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(QmxMesh, GenerateWritesTheVertexKindAndCopiesIndices) {
  CDX8w52PrimObj_Mesh mesh;
  ASSERT_EQ(mesh.LoadfromFile(Write(Square().Bytes()).c_str()), S_OK);
  // On this square, u grows along +x and v along +y, and the expected tangent is (1, 0, 0) with
  // binormal (0, -1, 0).
  ASSERT_EQ(mesh.ComputeTangent(), S_OK);
  ExpectVec(mesh.m_pVertices[0].s, 1, 0, 0, "tangent");
  ExpectVec(mesh.m_pVertices[0].t, 0, -1, 0, "binormal");

  // Kind 0 into 32-byte vertices.
  std::vector<CDX8w52PrimObjectVertex> flat(4);
  // The index array is reused by each Generate call below, and the final comparison relies on it
  // still holding the mesh's indices.
  std::vector<WORD> idx(6, 0xEEEE);
  mesh.Generate(flat.data(), idx.data(), 32, PRIMVERTEX_POSNORMTEX);
  for (int j = 0; j < 4; ++j) {
    // Kind 0 copies the first 32 bytes of each stored vertex, so m_pVertices begins with position,
    // normal and uv.
    EXPECT_EQ(std::memcmp(&flat[j], &mesh.m_pVertices[j], 32), 0) << j;
  }
  EXPECT_EQ(std::memcmp(idx.data(), mesh.m_pIndices, 12), 0);

  // Kind 4 into 56-byte vertices leaves the tangent bytes alone; kind 1 writes position and uv.
  std::vector<BYTE> bump(4 * 56, 0xAB);
  // Kind 4 writes only the same first 32 bytes, so bytes 32 to 55 keep the 0xAB fill.
  mesh.Generate(bump.data(), idx.data(), 56, PRIMVERTEX_BUMP);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(std::memcmp(&bump[j * 56], &mesh.m_pVertices[j], 32), 0) << j;
    for (int b = 32; b < 56; ++b) ASSERT_EQ(bump[j * 56 + b], 0xAB);
  }
  std::vector<CDX8w52PrimObjectTexVertex> tex(4);
  mesh.Generate(tex.data(), idx.data(), 20, PRIMVERTEX_POSTEX);
  EXPECT_FLOAT_EQ(tex[2].tu, 1.0f);
  EXPECT_FLOAT_EQ(tex[2].tv, 1.0f);
  ExpectVec(tex[2].p, mesh.m_pVertices[2].p.x, mesh.m_pVertices[2].p.y, mesh.m_pVertices[2].p.z, "tex position");

  // GenerateBump hands out the 56-byte vertices, tangents included.
  std::vector<CDX8w52PrimObjectBumpVertex> whole(4);
  std::vector<WORD> idx2(6);
  // GenerateBump copies the full 56 bytes of each stored vertex, so the tangents computed above
  // come along.
  mesh.GenerateBump(whole.data(), idx2.data());
  EXPECT_EQ(std::memcmp(whole.data(), mesh.m_pVertices, 4 * 56), 0);
  EXPECT_EQ(idx2, idx);
}

TEST_F(QmxMesh, IconIsCopiedAndReplaced) {
  CDX8w52PrimObj_Mesh mesh;
  DWORD size = 7;
  EXPECT_EQ(mesh.GetIconData(size), nullptr);
  EXPECT_EQ(size, 0u);
  std::vector<BYTE> icon(4140, 0x42);
  // The icon is copied: changing the source array afterwards does not change what the mesh
  // returns.
  mesh.SetIconData(4140, icon.data());
  icon[0] = 0;
  EXPECT_EQ(mesh.GetIconData(size)[0], 0x42);
  EXPECT_EQ(size, 4140u);
  // Setting the mesh's own icon again keeps it intact.
  mesh.SetIconData(size, mesh.GetIconData(size));
  // Passing the mesh's own icon buffer back in must not lose its bytes, even though source and
  // target are the same buffer.
  EXPECT_EQ(mesh.GetIconData(size)[4139], 0x42);
  // A size of 0 with a null pointer clears the icon, and the size then reads 0.
  mesh.SetIconData(0, nullptr);
  EXPECT_EQ(mesh.GetIconData(size), nullptr);
  EXPECT_EQ(size, 0u);
}

// ---- the text form -----------------------------------------------------------------------

TEST_F(QmxMesh, TextFormIsRecentredToRadiusFourWithItsWindingReversed) {
  // The first line holds the vertex and index counts. Each vertex line then holds a position, a
  // normal, one integer field and a uv, and the last line lists the indices separated by commas.
  const std::string path = WriteText(
      "3, 3\n"
      "1.0,0.0,0.0, 0.0,0.0,-1.0, 7, 0.5,0.25\n"
      "3.0,0.0,0.0, 0.0,0.0,-1.0, 7, 1.0,0.25\n"
      "2.0,3.0,0.0, 0.0,0.0,-1.0, 7, 0.75,1.0\n"
      "0,1,2,\n");
  CDX8w52PrimObj_Mesh mesh;
  mesh.SetIconData(3, reinterpret_cast<const BYTE*>("abc"));
  mesh.m_bCull = false;
  ASSERT_EQ(mesh.LoadfromTxtFile(path.c_str()), S_OK);
  ASSERT_EQ(mesh.GetNumVertices(), 3u);
  ASSERT_EQ(mesh.GetNumIndices(), 3u);
  // Each triangle's last two indices are swapped, so 0,1,2 is stored as 0,2,1.
  EXPECT_EQ((std::vector<WORD>(mesh.m_pIndices, mesh.m_pIndices + 3)), (std::vector<WORD>{0, 2, 1}));
  ASSERT_EQ(mesh.m_dwNumAttrib, 1u);
  // The text form gets one range of attribute 0 that covers every face and vertex, and no
  // materials.
  EXPECT_EQ(mesh.m_pAttribTable[0].AttribId, 0u);
  EXPECT_EQ(mesh.m_pAttribTable[0].FaceStart, 0u);
  EXPECT_EQ(mesh.m_pAttribTable[0].FaceCount, 1u);
  EXPECT_EQ(mesh.m_pAttribTable[0].VertexStart, 0u);
  EXPECT_EQ(mesh.m_pAttribTable[0].VertexCount, 3u);
  EXPECT_EQ(mesh.m_pMaterials, nullptr);
  // Mean (2, 1, 0); the farthest point (2, 3, 0) is 2 away, so every offset is doubled.
  ExpectVec(mesh.m_pVertices[0].p, -2, -2, 0, "first");
  // The mean x is (1 + 3 + 2) / 3 = 2 and the mean y is 1. The offsets (-1, -1, 0), (1, -1, 0) and
  // (0, 2, 0) are scaled by 4 / 2 = 2.
  ExpectVec(mesh.m_pVertices[2].p, 0, 4, 0, "farthest at radius 4");
  ExpectVec(mesh.m_pVertices[1].n, 0, 0, -1, "normal");
  EXPECT_FLOAT_EQ(mesh.m_pVertices[2].tu, 0.75f);
  EXPECT_FLOAT_EQ(mesh.m_pVertices[2].tv, 1.0f);
  // Icon and cull flag are left as they were.
  DWORD size = 0;
  // Unlike the binary load, the text load keeps the icon and cull flag that were set before it.
  EXPECT_NE(mesh.GetIconData(size), nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_FALSE(mesh.IsCull());
}

// The centre x is 0.01 and the largest offset is 0.01. That is raised to a radius of 0.1, so the
// factor is 4 / 0.1 = 40 and vertex 1 ends at 0.01 * 40 = 0.4. An index count of 0 is accepted.
TEST_F(QmxMesh, TinyTextModelsGrowByNoMoreThanFortyTimes) {
  // Everything within 0.1 of the centre: the radius counts as 0.1.
  const std::string path = WriteText(
      "2, 0\n"
      "0.0,0.0,0.0, 0,0,1, 0, 0,0\n"
      "0.02,0.0,0.0, 0,0,1, 0, 0,0\n");
  CDX8w52PrimObj_Mesh mesh;
  ASSERT_EQ(mesh.LoadfromTxtFile(path.c_str()), S_OK);
  ExpectVec(mesh.m_pVertices[1].p, 0.4f, 0, 0, "scaled by 40");
}

TEST_F(QmxMesh, BrokenTextFilesAreRefused) {
  const char* cases[] = {
      "",                                                          // no counts
      "1, 3\n0,0,0, 0,0,1, 0, 0,0\n0,1,2,\n",                      // index past the vertices
      "3, 3\n0,0,0, 0,0,1, 0, 0,0\n1,0,0, 0,0,1, 0, 0,0\n",        // a vertex line missing
      "3, 6\n0,0,0, 0,0,1, 0, 0,0\n1,0,0, 0,0,1, 0, 0,0\n0,1,0, 0,0,1, 0, 0,0\n0,1,2,\n",  // a triangle missing
      "3, 4\n0,0,0, 0,0,1, 0, 0,0\n1,0,0, 0,0,1, 0, 0,0\n0,1,0, 0,0,1, 0, 0,0\n0,1,2,0,\n",  // not whole triangles
      "-1, 3\n",                                                   // negative count
      "2000000000, 0\n",                                           // more vertices than the file holds
      "3, 3\n0,0,0, 0,0,1, 0, 0,0\n1,0,0, 0,0,1, 0, 0,0\n0,1,0, 0,0,1, 0, 0,0\n0,-1,2,\n",  // negative index
  };
  for (const char* text : cases) {
    CDX8w52PrimObj_Mesh mesh;
    // A refused text file must leave no vertices and no ranges.
    EXPECT_EQ(mesh.LoadfromTxtFile(WriteText(text).c_str()), E_FAIL) << text;
    EXPECT_EQ(mesh.GetNumVertices(), 0u) << text;
    EXPECT_EQ(mesh.m_dwNumAttrib, 0u) << text;
  }
  CDX8w52PrimObj_Mesh mesh;
  EXPECT_EQ(mesh.LoadfromTxtFile((dir_ / "missing.txt").c_str()), E_FAIL);
}

// ---- writing from a D3DX mesh ------------------------------------------------------------

class D3DXMeshSave : public QmxMesh {
 protected:
  // Three triangles in three ranges over six vertices, FVF 0x112 in system memory.
  void SetUp() override {
    QmxMesh::SetUp();
    // Three faces and six vertices; the FVF value is used as it stands.
    ASSERT_EQ(D3DXCreateMeshFVF(3, 6, D3DXMESH_SYSTEMMEM, 0x112, &device_, &mesh_), S_OK);
    BYTE* vb = nullptr;
    ASSERT_EQ(mesh_->LockVertexBuffer(0, &vb), S_OK);
    for (int j = 0; j < 6; ++j) {
      // Vertex j sits at (j, j % 2, 0) with uv (0.1j, 0.2j), so every vertex has a different
      // position and uv.
      const Vert v = {{float(j), float(j % 2), 0}, {0, 0, -1}, 0.1f * j, 0.2f * j};
      std::memcpy(vb + j * 32, &v, 32);
    }
    mesh_->UnlockVertexBuffer();
    BYTE* ib = nullptr;
    ASSERT_EQ(mesh_->LockIndexBuffer(0, &ib), S_OK);
    const WORD idx[9] = {0, 1, 2, 2, 1, 3, 3, 4, 5};
    std::memcpy(ib, idx, sizeof idx);
    mesh_->UnlockIndexBuffer();
    // Each range holds one face. The vertex starts 0, 1 and 3, each with 3 vertices, cover faces
    // 0,1,2, then 2,1,3, then 3,4,5.
    const D3DXATTRIBUTERANGE table[3] = {{0, 0, 1, 0, 3}, {1, 1, 1, 1, 3}, {2, 2, 1, 3, 3}};
    ASSERT_EQ(mesh_->SetAttributeTable(table, 3), S_OK);
  }
  void TearDown() override {
    if (mesh_) mesh_->Release();
    QmxMesh::TearDown();
  }

  testsupport::RecordingDevice device_;
  ID3DXMesh* mesh_ = nullptr;
};

TEST_F(D3DXMeshSave, WritesEveryRangeAndReadsBack) {
  const D3DMATERIAL8 mats[3] = {Material(0.1f), Material(0.2f), Material(0.3f)};
  const BYTE icon[4] = {9, 8, 7, 6};
  const std::string path = (dir_ / "all.qmx").string();
  // A null selection array writes every range; the icon is 4 bytes and the cull flag is false.
  ASSERT_EQ(CDX8w52PrimObj_Mesh::SavetoFile(path.c_str(), mesh_, mats, 3, nullptr, 4, icon, false), S_OK);

  // Byte image: ranges, materials, counts, the vertices as they are, indices, icon, cull.
  const std::vector<BYTE> bytes = Read(path);
  // The sizes are N, 3 ranges of 20 bytes, M, 3 materials of 68 bytes, the two counts, 6 vertices
  // of 32 bytes, 9 indices of 2 bytes, then the icon length, 4 icon bytes and the cull byte.
  ASSERT_EQ(bytes.size(), 4u + 3 * 20 + 4 + 3 * 68 + 8 + 6 * 32 + 9 * 2 + 4 + 4 + 1);
  BYTE* vb = nullptr;
  mesh_->LockVertexBuffer(D3DLOCK_READONLY, &vb);
  // Vertex bytes begin at offset 4 + 60 + 4 + 204 + 8 = 280 and must equal the mesh's buffer byte
  // for byte, so saving does not re-place the positions.
  EXPECT_EQ(std::memcmp(bytes.data() + 4 + 60 + 4 + 204 + 8, vb, 6 * 32), 0);
  mesh_->UnlockVertexBuffer();

  CDX8w52PrimObj_Mesh read;
  ASSERT_EQ(read.LoadfromFile(path.c_str()), S_OK);
  ASSERT_EQ(read.m_dwNumAttrib, 3u);
  EXPECT_EQ(read.m_pAttribTable[2].FaceStart, 2u);
  EXPECT_EQ(read.m_pAttribTable[2].VertexStart, 3u);
  EXPECT_FLOAT_EQ(read.m_pMaterials[1].Diffuse.r, 0.2f);
  EXPECT_EQ(read.GetNumVertices(), 6u);
  EXPECT_EQ(read.GetNumIndices(), 9u);
  EXPECT_EQ(read.m_pIndices[5], 3);
  DWORD size = 0;
  EXPECT_EQ(std::memcmp(read.GetIconData(size), icon, 4), 0);
  EXPECT_FALSE(read.IsCull());
}

TEST_F(D3DXMeshSave, SelectionPicksRangesAndTheirMaterialsByTablePosition) {
  const D3DMATERIAL8 mats[3] = {Material(0.1f), Material(0.2f), Material(0.3f)};
  const bool select[3] = {true, false, true};
  const std::string path = (dir_ / "some.qmx").string();
  // The count the caller gives does not decide N: the selected ranges do.
  ASSERT_EQ(CDX8w52PrimObj_Mesh::SavetoFile(path.c_str(), mesh_, mats, 3, select, 0, nullptr, true), S_OK);
  // Selection entries 0 and 2 are kept, and each keeps the material at the same table position:
  // 0.1 for the first and 0.3 for the third.
  CDX8w52PrimObj_Mesh read;
  ASSERT_EQ(read.LoadfromFile(path.c_str()), S_OK);
  ASSERT_EQ(read.m_dwNumAttrib, 2u);
  EXPECT_EQ(read.m_pAttribTable[0].AttribId, 0u);
  EXPECT_EQ(read.m_pAttribTable[1].AttribId, 2u);
  EXPECT_FLOAT_EQ(read.m_pMaterials[0].Diffuse.r, 0.1f);
  EXPECT_FLOAT_EQ(read.m_pMaterials[1].Diffuse.r, 0.3f);
  EXPECT_TRUE(read.IsCull());
  // A null icon with length 0 is read back as no icon, whatever size the caller passed in.
  DWORD size = 1;
  EXPECT_EQ(read.GetIconData(size), nullptr);

  // Without materials, M is 0.
  ASSERT_EQ(CDX8w52PrimObj_Mesh::SavetoFile(path.c_str(), mesh_, nullptr, 0, nullptr, 0, nullptr, true), S_OK);
  const std::vector<BYTE> bytes = Read(path);
  // Byte 64 is the first byte of M, after the 4-byte N and three 20-byte ranges.
  EXPECT_EQ(bytes[4 + 60], 0);
  ASSERT_EQ(read.LoadfromFile(path.c_str()), S_OK);
  EXPECT_EQ(read.m_pMaterials, nullptr);
}

// Each refused mesh must return E_FAIL and create no file: a different FVF, 32-bit indices, a null
// mesh, or a target folder that does not exist.
TEST_F(D3DXMeshSave, MeshesThatAreNoQmxAreRefused) {
  const std::string path = (dir_ / "x.qmx").string();
  ID3DXMesh* other = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, &device_, &other), S_OK);
  EXPECT_EQ(CDX8w52PrimObj_Mesh::SavetoFile(path.c_str(), other, nullptr, 0, nullptr, 0, nullptr, true), E_FAIL);
  other->Release();
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, 0x112, &device_, &other), S_OK);
  EXPECT_EQ(CDX8w52PrimObj_Mesh::SavetoFile(path.c_str(), other, nullptr, 0, nullptr, 0, nullptr, true), E_FAIL);
  other->Release();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(CDX8w52PrimObj_Mesh::SavetoFile(path.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, true), E_FAIL);
  EXPECT_EQ(CDX8w52PrimObj_Mesh::SavetoFile((dir_ / "no" / "x.qmx").c_str(), mesh_, nullptr, 0, nullptr, 0, nullptr,
                                            true),
            E_FAIL);
}

}  // namespace
