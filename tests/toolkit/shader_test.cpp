// Shader files, the W52SHADERLIB fallback, shader resources and the vertex-shader constant map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DX8Shader.h"
#include "recording_device.h"
#include "win/debug.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

using testsupport::RecordingDevice;
namespace fs = std::filesystem;

// Vertex declaration for stream 0 with two three-float registers, v0 and v1; the file-based tests
// check that the device receives exactly these words.
const DWORD kDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3), D3DVSD_END()};

// Builds a shader blob: the version's four bytes in memory order, then the body text, then, when
// terminate is set, a NUL and zero padding to a multiple of four bytes. For example, a
// 26-character body gives 4 + 26 + 1 = 31 bytes, padded to 32. Without terminate the blob ends
// right after the text.
std::vector<BYTE> Blob(DWORD version, const std::string& body, bool terminate = true) {
  std::string text(reinterpret_cast<const char*>(&version), 4);
  text += body;
  if (terminate) {
    text.push_back('\0');
    while (text.size() % 4) text.push_back('\0');
  }
  return std::vector<BYTE>(text.begin(), text.end());
}

// Binary mode, so the version bytes and padding reach the file as built.
void WriteFile(const fs::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The exact text the shader loader sends to debug output when no file opens, with the path as the
// loader tried it and a trailing newline.
std::string Message(const std::string& path) { return "シェーダ－ファイル " + path + " が見つかりません。\n"; }

// Each test gets its own temporary folder with a lib subfolder, named by process id, starts with
// W52SHADERLIB unset, and captures debug output.
class ShaderFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("toolkitA_shader_" + std::to_string(::getpid()));
    fs::create_directories(dir / "lib");
    // The old value is saved before the unset so TearDown can put it back; hadEnv tells an unset
    // variable from an empty one.
    const char* old = std::getenv("W52SHADERLIB");
    if (old) savedEnv = old;
    hadEnv = old != nullptr;
    ::unsetenv("W52SHADERLIB");
    // Every debug string is appended, so tests compare the whole output, including no output at
    // all. The sink captures this, which is why TearDown clears it first.
    win::SetDebugOutputSink([this](std::string_view text) { debug += text; });
  }
  void TearDown() override {
    win::SetDebugOutputSink({});
    if (hadEnv)
      ::setenv("W52SHADERLIB", savedEnv.c_str(), 1);
    else
      ::unsetenv("W52SHADERLIB");
    fs::remove_all(dir);
  }

  fs::path dir;
  std::string debug;
  std::string savedEnv;
  bool hadEnv = false;
  // Records created shaders, deleted shaders and constant-register writes so tests can inspect
  // what reached the device.
  RecordingDevice device;
};

// W52SHADERLIB points at a folder that does not exist, so success shows the file was opened
// directly. The handle starts at 99 to show it is overwritten; kind 0 makes a vertex shader.
TEST_F(ShaderFiles, FileThatOpensIsUsedWithoutTheFallbackFolder) {
  const fs::path file = dir / "direct.vsh";
  WriteFile(file, Blob(D3DVS_VERSION(1, 1), "void main() { oPos = v0; }"));
  ::setenv("W52SHADERLIB", (dir / "nowhere").c_str(), 1);
  DWORD handle = 99;
  EXPECT_EQ(CDX8Shader::LoadAndCreateShader(&device, file.c_str(), kDecl, 0x10, 0, &handle), S_OK);
  ASSERT_EQ(device.shaders.size(), 1u);
  EXPECT_EQ(handle, device.shaders[0].handle);
  EXPECT_FALSE(device.shaders[0].pixel);
  EXPECT_EQ(device.shaders[0].version, D3DVS_VERSION(1, 1));
  EXPECT_EQ(device.shaders[0].body, "void main() { oPos = v0; }");
  EXPECT_EQ(device.shaders[0].declaration, std::vector<DWORD>(std::begin(kDecl), std::end(kDecl)));
  EXPECT_EQ(device.shaders[0].usage, 0x10u);
  EXPECT_EQ(debug, "");
}

// With W52SHADERLIB unset, a missing file fails, zeroes the handle and is reported once under the
// path exactly as given.
TEST_F(ShaderFiles, MissingFileWithoutFallbackReportsAndFails) {
  DWORD handle = 99;
  EXPECT_EQ(CDX8Shader::LoadAndCreateShader(&device, "absent.vsh", kDecl, 0, 0, &handle), E_FAIL);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(debug, Message("absent.vsh"));
  EXPECT_TRUE(device.shaders.empty());
}

// Kind 1 with a null declaration makes a pixel shader. The file exists only as lib/ps.psh, so
// every case depends on how the folder and the path are joined.
TEST_F(ShaderFiles, FallbackJoinsFolderSeparatorAndPathAsTheyStand) {
  WriteFile(dir / "lib" / "ps.psh", Blob(D3DPS_VERSION(1, 1), "void main() { r0 = t0; }"));
  const struct {
    std::string folder;
    const char* path;
    bool found;
  } cases[] = {
      {(dir / "lib").string(), "ps.psh", true},
      {(dir / "lib").string() + "/", "ps.psh", true},  // a doubled separator is harmless here
      {(dir / "lib").string(), "other.psh", false},
      {"", "ps.psh", false},  // an empty folder makes the path start at the separator
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + " + " + c.path);
    debug.clear();
    // Cleared per case so each assertion sees only the current case's output and shaders.
    device.shaders.clear();
    ::setenv("W52SHADERLIB", c.folder.c_str(), 1);
    DWORD handle = 99;
    const HRESULT hr = CDX8Shader::LoadAndCreateShader(&device, c.path, nullptr, 0, 1, &handle);
    if (c.found) {
      EXPECT_EQ(hr, S_OK);
      ASSERT_EQ(device.shaders.size(), 1u);
      EXPECT_TRUE(device.shaders[0].pixel);
      EXPECT_EQ(device.shaders[0].body, "void main() { r0 = t0; }");
      EXPECT_NE(handle, 0u);
      EXPECT_EQ(debug, "");
    } else {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(handle, 0u);
      // The reported path is the folder, a slash and the path joined as they stand, so an empty
      // folder yields "/ps.psh".
      EXPECT_EQ(debug, Message(c.folder + "/" + c.path));
    }
  }
}

// When the device refuses the shader, LoadAndCreateShader returns E_FAIL rather than the device's
// code and zeroes the handle.
TEST_F(ShaderFiles, CreationFailureAndOtherKinds) {
  const fs::path file = dir / "s.vsh";
  WriteFile(file, Blob(D3DVS_VERSION(1, 0), "void main() {}"));
  DWORD handle = 99;
  device.shaderResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(CDX8Shader::LoadAndCreateShader(&device, file.c_str(), kDecl, 0, 0, &handle), E_FAIL);
  EXPECT_EQ(handle, 0u);

  // A kind that is neither vertex nor pixel creates nothing and counts as success.
  device.shaderResult = D3D_OK;
  handle = 99;
  EXPECT_EQ(CDX8Shader::LoadAndCreateShader(&device, file.c_str(), kDecl, 0, 2, &handle), S_OK);
  EXPECT_EQ(handle, 0u);
  EXPECT_TRUE(device.shaders.empty());
}

// Here the blob is 4 + 29 = 33 bytes, with no NUL and not a multiple of four; the body must still
// arrive as exactly the file's text.
TEST_F(ShaderFiles, BlobWithoutTerminatorReachesTheDeviceTerminated) {
  // A file cut short of its NUL padding must not let the device read past the bytes read.
  const fs::path file = dir / "cut.vsh";
  WriteFile(file, Blob(D3DVS_VERSION(1, 1), "void main() { oPos = v0; }xyz", false));
  DWORD handle = 0;
  EXPECT_EQ(CDX8Shader::LoadAndCreateShader(&device, file.c_str(), kDecl, 0, 0, &handle), S_OK);
  ASSERT_EQ(device.shaders.size(), 1u);
  EXPECT_EQ(device.shaders[0].body, "void main() { oPos = v0; }xyz");
}

// Resources are found under the running program's own file name.
std::string ProgramName() {
  // A null module asks for the running program's path. The name is the part after the last '/';
  // with no '/', find_last_of gives npos, npos + 1 wraps to 0, and the whole string is kept.
  const std::string path = win::GetModuleFileNameString(nullptr);
  return path.substr(path.find_last_of('/') + 1);
}

TEST(ShaderResources, CreatedFromTheProgramsOwnResources) {
  // Static storage keeps these bytes alive for the rest of the program, past the registration
  // calls.
  static const std::vector<BYTE> vs = Blob(D3DVS_VERSION(1, 1), "void main() { oPos = v0; oD0 = c[25]; }");
  static const std::vector<BYTE> ps = Blob(D3DPS_VERSION(1, 1), "void main() { r0 = v0; }");
  static const std::vector<BYTE> cut = Blob(D3DVS_VERSION(1, 1), "void main() {}", false);
  const std::string program = ProgramName();
  win::RegisterResource(program.c_str(), "RT_SHADER", "24000", vs.data(), vs.size());
  // Registered under the name with ".exe" added; the lookup at 372 shows that this name is found
  // too.
  win::RegisterResource((program + ".exe").c_str(), "RT_SHADER", "24001", ps.data(), ps.size());
  win::RegisterResource(program.c_str(), "RT_SHADER", "24002", cut.data(), cut.size());
  // The same id in a library does not count: only the program's module is searched.
  win::RegisterResource("SomeLayer.dll", "RT_SHADER", "24003", vs.data(), vs.size());

  RecordingDevice device;
  DWORD handle = 0;
  EXPECT_EQ(CDX8Shader::CreateFromResource(&device, 24000, kDecl, 0, 0, &handle), S_OK);
  ASSERT_EQ(device.shaders.size(), 1u);
  EXPECT_EQ(handle, device.shaders[0].handle);
  EXPECT_EQ(device.shaders[0].body, "void main() { oPos = v0; oD0 = c[25]; }");

  // A pixel shader from a resource, with no declaration.
  EXPECT_EQ(CDX8Shader::CreateFromResource(&device, 24001, nullptr, 0, 1, &handle), S_OK);
  ASSERT_EQ(device.shaders.size(), 2u);
  EXPECT_TRUE(device.shaders[1].pixel);

  // A resource without NUL padding still gives its text unchanged.
  EXPECT_EQ(CDX8Shader::CreateFromResource(&device, 24002, kDecl, 0, 0, &handle), S_OK);
  EXPECT_EQ(device.shaders.back().body, "void main() {}");

  handle = 1234;
  // A kind of 5 fails for resources, while LoadAndCreateShader treats an unknown kind as success
  // with nothing created.
  EXPECT_EQ(CDX8Shader::CreateFromResource(&device, 24003, kDecl, 0, 0, &handle), E_FAIL);
  EXPECT_EQ(CDX8Shader::CreateFromResource(&device, 24000, kDecl, 0, 5, &handle), E_FAIL);
  // The device's own failure comes back unchanged, and the handle is not cleared first.
  device.shaderResult = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(CDX8Shader::CreateFromResource(&device, 24000, kDecl, 0, 0, &handle), D3DERR_OUTOFVIDEOMEMORY);
  // The handle keeps 1234 through all three failures above.
  EXPECT_EQ(handle, 1234u);

  // Removes the registrations so other tests see none of these resources.
  win::UnregisterModuleResources(program.c_str());
  win::UnregisterModuleResources((program + ".exe").c_str());
  win::UnregisterModuleResources("SomeLayer.dll");
}

// A zero handle makes no device call. Kind 0 deletes a vertex shader and any other kind, including
// 2 and -1, deletes a pixel shader. The caller's handle always ends at zero.
TEST(ShaderDelete, DeletesByKindOnlyWhenThereIsAHandle) {
  const struct {
    int kind;
    DWORD handle;
    bool called;
    bool pixel;
  } cases[] = {{0, 0, false, false}, {1, 0, false, false}, {0, 16, true, false}, {1, 32, true, true},
               {2, 48, true, true},  {-1, 64, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " handle " << c.handle);
    RecordingDevice device;
    DWORD handle = c.handle;
    CDX8Shader::DeleteShader(&device, c.kind, handle);
    EXPECT_EQ(handle, 0u);
    ASSERT_EQ(device.deleted.size(), c.called ? 1u : 0u);
    if (c.called) {
      EXPECT_EQ(device.deleted[0].handle, c.handle);
      EXPECT_EQ(device.deleted[0].pixel, c.pixel);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Constant map

void ExpectRegisters(const RecordingDevice& device, DWORD reg, const D3DXMATRIX& m) {
  // Register reg + r is compared with row r of the matrix, so four consecutive registers hold one
  // matrix.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(device.C(reg + r)[c], m.m[r][c], 1e-5f) << "c" << reg + r << "[" << c << "]";
}

// Only the first count components are checked; values past count are ignored, which lets
// three-component registers be tested.
void ExpectRegister(const RecordingDevice& device, DWORD reg, std::initializer_list<float> v, int count = 4) {
  int i = 0;
  for (float f : v) {
    if (i < count) {
      EXPECT_NEAR(device.C(reg)[i], f, 1e-5f) << "c" << reg << "[" << i << "]";
    }
    ++i;
  }
}

D3DXMATRIXA16 Identity() {
  D3DXMATRIXA16 m;
  D3DXMatrixIdentity(&m);
  return m;
}

D3DXMATRIXA16 Translation(float x, float y, float z) {
  D3DXMATRIXA16 m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// The fixed registers get their constants. Registers 3, 63 and 65 are expected at -777, showing
// that nothing outside the fixed set was written.
TEST(ShaderConstants, InitializationLoadsTheFixedRegistersOnly) {
  RecordingDevice device;
  EXPECT_EQ(CDX8Shader::Initialization(&device), S_OK);
  ExpectRegister(device, SHADER_CV_ZERO, {0, 0, 0, 0});
  ExpectRegister(device, SHADER_CV_ONE, {1, 1, 1, 1});
  ExpectRegister(device, SHADER_CV_HALF, {0.5f, 0.5f, 0.5f, 0.5f});
  ExpectRegister(device, SHADER_CV_CONSTANTS, {0.25f, 0.5f, 1, -1});
  ExpectRegister(device, 3, {-777, -777, -777, -777});
  ExpectRegister(device, 63, {-777, -777, -777, -777});
  ExpectRegister(device, 65, {-777, -777, -777, -777});
}

TEST(ShaderConstants, WorldViewProjectionRegisters) {
  RecordingDevice device;
  // The overload without matrices loads identity into c3 to c6 in a single four-register write.
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(&device);
  ExpectRegisters(device, 3, Identity());
  ASSERT_EQ(device.constantWrites.size(), 1u);
  EXPECT_EQ(device.constantWrites[0].reg, 3u);
  EXPECT_EQ(device.constantWrites[0].count, 4u);

  RecordingDevice ident;
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(&ident, Identity(), Identity(), Identity());
  // The three-matrix overload fills three blocks: c3, c11 and c7.
  for (DWORD reg : {3u, 7u, 11u}) ExpectRegisters(ident, reg, Identity());

  // A world that only translates: stored with the translation in row 4, transposed in column 4.
  RecordingDevice moved;
  // World is a pure translation by (1, 2, 3). c11 to c14 hold world as stored, with the
  // translation in its last row; c7 to c10 hold its transpose, so the translation ends each row.
  // Writes go in the order c3, c11, c7.
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(&moved, Translation(1, 2, 3), Identity(), Identity());
  ExpectRegister(moved, 14, {1, 2, 3, 1});
  ExpectRegister(moved, 11, {1, 0, 0, 0});
  ExpectRegister(moved, 7, {1, 0, 0, 1});
  ExpectRegister(moved, 8, {0, 1, 0, 2});
  ExpectRegister(moved, 9, {0, 0, 1, 3});
  ExpectRegister(moved, 10, {0, 0, 0, 1});
  ASSERT_EQ(moved.constantWrites.size(), 3u);
  EXPECT_EQ(moved.constantWrites[0].reg, 3u);
  EXPECT_EQ(moved.constantWrites[1].reg, 11u);
  EXPECT_EQ(moved.constantWrites[2].reg, 7u);
}

TEST(ShaderConstants, ProductsAreRowVectorOrderAndTransposedWhereTheMapSays) {
  D3DXMATRIXA16 world, view, proj;
  D3DXMatrixRotationY(&world, 0.7f);
  world._41 = 5;
  const D3DXVECTOR3 eye(0, 2, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, 0.1f, 100.0f);

  // transpose(W x V x P): a position times the product, as four dot products with c3-c6.
  const D3DXVECTOR3 p(1, 2, 3);
  D3DXVECTOR4 expected;
  // Row-vector order: world first, then view, then projection.
  D3DXMATRIX wvp = world * view * proj;
  D3DXVec3Transform(&expected, &p, &wvp);

  D3DXMATRIXA16 made;
  CDX8Shader::Make_WORLDVIEWPROJ(made, world, view, proj);
  RecordingDevice device;
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(&device, world, view, proj);
  ExpectRegisters(device, 3, made);
  for (int r = 0; r < 4; ++r) {
    const float* row = device.C(3 + r);
    // The dot of each register with (p, 1) must give one component of p transformed by the
    // product, which holds only if c3 to c6 store the product transposed.
    const float dot = row[0] * p.x + row[1] * p.y + row[2] * p.z + row[3];
    EXPECT_NEAR(dot, (&expected.x)[r], 1e-4f) << r;
  }

  CDX8Shader::SetSHADER_CV_VIEWPROJ(&device, view, proj);
  // The view-projection product goes into c30 without a transpose.
  ExpectRegisters(device, 30, view * proj);
}

TEST(ShaderConstants, EyeInObjectSpace) {
  RecordingDevice device;
  // The eye is the view-space origin carried back through the inverse. For a translation by (0, 0,
  // 10), the inverse's last row gives (0, 0, -10).
  CDX8Shader::SetSHADER_CV_EYE_LOCAL(&device, Translation(0, 0, 10));
  ExpectRegister(device, 21, {0, 0, -10, 1});

  D3DXMATRIXA16 m;
  D3DXMatrixRotationY(&m, D3DX_PI / 2);
  m._41 = 3;
  CDX8Shader::SetSHADER_CV_EYE_LOCAL(&device, m);
  // The origin of view space carried back through the inverse: rotation undone, then shifted.
  D3DXMATRIXA16 inv;
  D3DXMatrixInverse(&inv, nullptr, &m);
  ExpectRegister(device, 21, {inv._41, inv._42, inv._43, 1});

  // A matrix without an inverse leaves the register as it was.
  D3DXMATRIXA16 flat;
  // A zero x scale has no inverse.
  D3DXMatrixScaling(&flat, 0, 1, 1);
  CDX8Shader::SetSHADER_CV_EYE_LOCAL(&device, flat);
  ExpectRegister(device, 21, {inv._41, inv._42, inv._43, 1});
}

TEST(ShaderConstants, LightDirection) {
  RecordingDevice device;
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(&device, Identity(), D3DXVECTOR3(0, 0, 2));
  // With an identity matrix, (0, 0, 2) is normalized and negated to (0, 0, -1).
  ExpectRegister(device, 15, {0, 0, -1}, 3);
  // Without a matrix, the direction is normalized but keeps its sign.
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(&device, D3DXVECTOR3(0, 0, 2));
  ExpectRegister(device, 15, {0, 0, 1}, 3);

  // Object turned 90 degrees about y and moved: the translation plays no part.
  D3DXMATRIXA16 m;
  D3DXMatrixRotationY(&m, D3DX_PI / 2);
  m._41 = 7;
  m._42 = -3;
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(&device, m, D3DXVECTOR3(4, 0, 0));
  // Rotating (1, 0, 0) back by -90 degrees about y gives (0, 0, 1); towards the light is -(that).
  ExpectRegister(device, 15, {0, 0, -1}, 3);
}

}  // namespace
