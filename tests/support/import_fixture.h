// A device, a scratch folder, and helpers that write DXF files and read back what a mesh holds.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "D3D8Fixture.h"
#include "d3dx/d3dx8.h"

namespace importtest {

namespace fs = std::filesystem;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Positions copies the first twelve bytes of each vertex into this, so it must stay three packed
// floats.
struct Corner {
  float x, y, z;
  bool operator==(const Corner&) const = default;
};

// A DXF text from group-code and value pairs, one item per line.
inline std::string Dxf(const Pairs& pairs, const char* eol = "\n") {
  std::string text;
  // Each pair becomes a code line then a value line; passing "\r\n" as eol writes files with CRLF
  // endings.
  for (const auto& [code, value] : pairs) text += code + eol + value + eol;
  return text;
}

inline std::string Num(float f) {
  char buf[32];
  // Nine significant digits let any float read back exactly.
  std::snprintf(buf, sizeof buf, "%.9g", f);
  return buf;
}

// One 3DFACE on a layer with a colour, as drawing programs write them; both are ignored.
inline Pairs Face(const std::vector<Corner>& corners, const std::string& layer = "0", int colour = 7) {
  Pairs p{{"0", "3DFACE"}, {"8", layer}, {"62", std::to_string(colour)}};
  // Corner k gets codes "1k", "2k" and "3k", so corner 0 writes 10/20/30 and corner 3 writes
  // 13/23/33.
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const std::string n = std::to_string(k);
    p.push_back({"1" + n, Num(corners[k].x)});
    p.push_back({"2" + n, Num(corners[k].y)});
    p.push_back({"3" + n, Num(corners[k].z)});
  }
  return p;
}

inline Pairs Concat(std::initializer_list<Pairs> parts) {
  Pairs out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline const Pairs kHead{{"999", "made by a test"}, {"0", "SECTION"}, {"2", "ENTITIES"}};
inline const Pairs kTail{{"0", "ENDSEC"}, {"0", "EOF"}};

// Wraps the faces in one ENTITIES section, in the given order, followed by EOF.
inline std::string Model(const std::vector<Pairs>& faces) {
  Pairs all = kHead;
  for (const auto& f : faces) all.insert(all.end(), f.begin(), f.end());
  all.insert(all.end(), kTail.begin(), kTail.end());
  return Dxf(all);
}

class ImportTest : public d3d8test::DeviceTest {
 protected:
  // The device goes first; the error_code keeps a failed folder removal from throwing.
  void TearDown() override {
    d3d8test::DeviceTest::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  static std::vector<Corner> Positions(ID3DXBaseMesh* mesh) {
    std::vector<Corner> out;
    BYTE* p = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &p))) return out;
    // The stride comes from the mesh's FVF, so normals or texture coordinates after the position
    // are skipped.
    const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
      Corner c;
      std::memcpy(&c, p + v * stride, sizeof c);
      out.push_back(c);
    }
    mesh->UnlockVertexBuffer();
    return out;
  }

  static std::vector<int> Indices(ID3DXBaseMesh* mesh) {
    std::vector<int> out;
    BYTE* p = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &p))) return out;
    // Reads 16-bit indices, three per face, so only meshes with a 16-bit index buffer read back
    // correctly.
    const auto* w = reinterpret_cast<const WORD*>(p);
    for (DWORD i = 0; i < 3 * mesh->GetNumFaces(); ++i) out.push_back(w[i]);
    mesh->UnlockIndexBuffer();
    return out;
  }

  // Built when the fixture is constructed, before SetUp; the process id and test name keep
  // concurrent runs and tests in separate folders.
  fs::path dir_ = [] {
    fs::path d = fs::temp_directory_path() /
                 ("velmora_import_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(d);
    return d;
  }();
};

}  // namespace importtest
