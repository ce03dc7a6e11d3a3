// A headless draw through the real device: the plane and the cube streamed through the dynamic
// buffers (append, then a wrap in mid-frame), transformed by the constant map, read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Cube.h"
#include "DX8w52PrimObj_Plane.h"
#include "capture.h"
#include "d3d8/d3d8.h"
#include "device_fixture.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

constexpr UINT kSize = 64;

testing::AssertionResult Near(DWORD got, DWORD want, int tol = 6) { return testsupport::NearRgb(got, want, tol); }

// Colour = (normal / 2 + 1/2, 1) x c25, from the half and one registers Initialization loads.
const char* const kBody =
    "void main() {\n"
    "  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));\n"
    "  oD0 = vec4(v1.xyz * c[2].x + c[2].x, c[1].x) * c[25];\n"
    "}\n";

std::vector<BYTE> ShaderBlob() {
  const DWORD version = D3DVS_VERSION(1, 1);
  std::string text(reinterpret_cast<const char*>(&version), 4);
  text += kBody;
  do text.push_back('\0'); while (text.size() % 4);
  return std::vector<BYTE>(text.begin(), text.end());
}

const DWORD kDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                       D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};

class HeadlessDraw : public testsupport::HeadlessDeviceTest {
 protected:
  HeadlessDraw() : HeadlessDeviceTest(kSize, kSize) {}
  void SetUp() override {
    HeadlessDeviceTest::SetUp();
    if (!device) return;
    ASSERT_EQ(D3D8SetPresentSink(device, &capture), D3D_OK);
  }

  testsupport::PresentCapture capture;
};

// Streams a generator into the manager's buffers and draws it as a triangle list.
void Stream(IDirect3DDevice8* device, CDX8DynamicVertexIndexManager& manager, CDX8w52PrimObject& obj,
            DWORD expectedStart) {
  DX8DynamicVB* vb = manager.QueryDynamicVB(32);
  ASSERT_NE(vb, nullptr);
  DWORD vOffset = 0, iStart = 0;
  void* v = vb->Lock(obj.GetNumVertices() * 32, vOffset);
  ASSERT_NE(v, nullptr);
  WORD* i = manager.m_pIB->Lock(obj.GetNumIndices(), iStart);
  ASSERT_NE(i, nullptr);
  obj.Generate(v, i, 32, PRIMVERTEX_POSNORMTEX);
  vb->Unlock();
  manager.m_pIB->Unlock();
  EXPECT_EQ(vOffset / 32, expectedStart);
  ASSERT_EQ(device->SetStreamSource(0, vb->m_pVB, 32), D3D_OK);
  ASSERT_EQ(device->SetIndices(manager.m_pIB->m_pIB, vOffset / 32), D3D_OK);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, obj.GetNumVertices(), iStart, obj.GetNumIndices() / 3),
            D3D_OK);
}

void SetColor(IDirect3DDevice8* device, float r, float g, float b) {
  const float c[4] = {r, g, b, 1};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, c, 1);
}

TEST_F(HeadlessDraw, PlaneAndCubeLandWhereTheConstantMapPutsThem) {
  // The shader comes from the program's resources, as the converter's and engine's do.
  static const std::vector<BYTE> blob = ShaderBlob();
  std::string program = win::GetModuleFileNameString(nullptr);
  program = program.substr(program.find_last_of('/') + 1);
  win::RegisterResource(program.c_str(), "RT_SHADER", "30001", blob.data(), blob.size());
  DWORD shader = 0;
  ASSERT_EQ(CDX8Shader::CreateFromResource(device, 30001, kDecl, 0, 0, &shader), D3D_OK);
  win::UnregisterModuleResources(program.c_str());

  // Room for 30 vertices: the plane (4) and the cube (24) fit, a second plane wraps.
  CDX8DynamicVertexIndexManager manager;
  manager.SetVertexInfoSize(3);
  manager.RegisterComponentSize(32);
  manager.RegisterComponentSize(20);
  manager.RegisterComponentSize(56);
  manager.VBInitialization(device, 0, 30);
  manager.IBInitialization(device, 100);

  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  manager.FrameMove();
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(CDX8Shader::Initialization(device), S_OK);

  D3DXMATRIXA16 identity, world, view, proj;
  D3DXMatrixIdentity(&identity);

  // A unit plane moved into the top-left quadrant of clip space; its normal (0, 0, -1) gives
  // (0.5, 0.5, 0), tinted red.
  CDX8w52PrimObj_Plane plane;
  D3DXMatrixTranslation(&world, -0.5f, 0.5f, 0);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, identity, identity);
  SetColor(device, 1, 0, 0);
  Stream(device, manager, plane, 0);

  // The cube, half size, seen in perspective from z = -5, lower right: its front face
  // (normal (0, 0, -1)) must be the one in sight, so the winding culls the right faces.
  CDX8w52PrimObj_Cube cube;
  cube.SetXYZ(0.5f, 0.5f, 0.5f);
  D3DXMatrixTranslation(&world, 1.2f, -1.2f, 0);
  const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, proj);
  SetColor(device, 1, 1, 1);
  Stream(device, manager, cube, 4);

  // A second plane no longer fits: the buffer is discarded and restarts at 0, and the draws
  // above must survive it. Top-right quadrant, green.
  D3DXMatrixTranslation(&world, 0.5f, 0.5f, 0);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, identity, identity);
  SetColor(device, 0, 1, 0);
  Stream(device, manager, plane, 0);

  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(capture.w, kSize);
  ASSERT_EQ(capture.h, kSize);

  const struct {
    UINT x, y;
    DWORD rgb;
    const char* what;
  } probes[] = {
      {16, 16, 0x800000, "red plane, top left"},
      {2, 2, 0x800000, "red plane corner"},
      {48, 16, 0x008000, "green plane after the wrap, top right"},
      {16, 48, 0x000040, "background, bottom left"},
      {52, 52, 0x808000, "cube front face"},
      {36, 36, 0x000040, "background between the quadrants and the cube"},
      {63, 34, 0x000040, "background just below the green plane"},
      {40, 30, 0x008000, "green plane just above its lower edge"},
  };
  for (const auto& p : probes) EXPECT_TRUE(Near(capture.At(p.x, p.y), p.rgb)) << p.what << " at " << p.x << "," << p.y;

  CDX8Shader::DeleteShader(device, 0, shader);
}

}  // namespace
