// The engine's four vertex shaders, created from its own resources on restore, each drawing its
// expected pixels; the registry holds them once and loses them with the device objects.
#include "QelShaderManager.h"
#include "engine_fixture.h"
#include "win/resource.h"

namespace enginetest {
namespace {

const char* const kFlat = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";
const char* const kLit = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";
const char* const kUnlit = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";
const char* const kSphere = "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B";

struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};

class EngineShaders : public EngineOnDevice {
 protected:
  DWORD Shader(const char* name) {
    DWORD handle = 0;
    EXPECT_EQ(engine->QueryShaderHandle(name, &handle), S_OK) << name;
    return handle;
  }
  void SetConstant(DWORD reg, float x, float y, float z, float w) {
    const float c[4] = {x, y, z, w};
    device->SetVertexShaderConstant(reg, c, 1);
  }
  // A full-screen quad of 32-byte vertices with one normal and one texture coordinate.
  void DrawQuad(float nx, float ny, float nz, float u, float v, float stride = 32) {
    const Vertex quad[4] = {{-1, -1, 0, nx, ny, nz, u, v},
                            {-1, 1, 0, nx, ny, nz, u, v},
                            {1, -1, 0, nx, ny, nz, u, v},
                            {1, 1, 0, nx, ny, nz, u, v}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, static_cast<UINT>(stride)), D3D_OK);
  }
  DWORD Draw(DWORD shader, float nx, float ny, float nz, float u, float v) {
    device->SetRenderTarget(backBuffer, depth);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetVertexShader(shader);
    DrawQuad(nx, ny, nz, u, v);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return capture.At(32, 32);
  }
};

TEST_F(EngineShaders, EachDrawsWhatItComputes) {
  Restore();
  // A texture whose left half is red and right half green; texture times diffuse.
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
          x < 2 ? 0xFFFF0000 : 0xFF00FF00;
  texture->UnlockRect(0);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, identity, identity, identity);  // world into c11-c14 too

  // flat billboard: v1 is the texture coordinate (u 0.7: green), c25 the colour
  SetConstant(SHADER_CV_COLOR, 1, 0.5f, 1, 1);
  {
    // its declaration reads v0 and v1 from a 20-byte layout; feed it position and uv
    const float quad[4][5] = {{-1, -1, 0, 0.7f, 0.5f}, {-1, 1, 0, 0.7f, 0.5f}, {1, -1, 0, 0.7f, 0.5f},
                              {1, 1, 0, 0.7f, 0.5f}};
    device->SetRenderTarget(backBuffer, depth);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    device->SetVertexShader(Shader(kFlat));
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 20);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Near(capture.At(32, 32), 0x008000));  // green texel x (1, 0.5, 1)
  }

  // lit: diffuse = (normal . c15) x c25 = 0.5 x (1, 0.5, 1)
  SetConstant(SHADER_CV_LIGHT_DIRECTION, 0, 0, -0.5f, 0);
  EXPECT_TRUE(Near(Draw(Shader(kLit), 0, 0, -1, 0.3f, 0.5f), 0x800000));
  // the light's sign reaches the colour: facing away is black
  SetConstant(SHADER_CV_LIGHT_DIRECTION, 0, 0, 0.5f, 0);
  EXPECT_TRUE(Near(Draw(Shader(kLit), 0, 0, -1, 0.3f, 0.5f), 0x000000));
  // unlit: the light does not matter
  EXPECT_TRUE(Near(Draw(Shader(kUnlit), 0, 0, -1, 0.3f, 0.5f), 0xFF0000));

  // sphere map: eye far in front, normal tilted to +x: the reflection lands at u = 0.8 (green),
  // whatever the vertex's own coordinate (0.3, red) says
  CDX8Shader::Initialization(device);  // c64 = (0.25, 0.5, 1, -1)
  SetConstant(SHADER_CV_EYE_LOCAL, 0, 0, -50, 1);
  SetConstant(SHADER_CV_LIGHT_DIRECTION, 0.6f, 0, -0.8f, 0);
  SetConstant(SHADER_CV_COLOR, 1, 1, 1, 1);
  EXPECT_TRUE(Near(Draw(Shader(kSphere), 0.6f, 0, -0.8f, 0.3f, 0.5f), 0x00FF00));
  // tilted to -x it lands at u = 0.2 (red), against the vertex coordinate 0.7
  SetConstant(SHADER_CV_LIGHT_DIRECTION, -0.6f, 0, -0.8f, 0);
  EXPECT_TRUE(Near(Draw(Shader(kSphere), -0.6f, 0, -0.8f, 0.7f, 0.5f), 0xFF0000));

  device->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(EngineShaders, RegistryIsEmptiedOnLossAndRefilledOnRestore) {
  Restore();
  DWORD before = Shader(kFlat);
  EXPECT_NE(before, 0u);
  EXPECT_EQ(engine->GetCommon_FlatBillboardVS(), before);
  EXPECT_EQ(engine->GetShaderManager()->GetCount(), 4);
  // a plug-in's shader under a taken name is refused
  EXPECT_EQ(engine->RegisterVertexShaderHandle(kSphere, 99), E_FAIL);

  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  EXPECT_EQ(engine->GetShaderManager()->GetCount(), 0);
  DWORD handle = 1;
  EXPECT_EQ(engine->QueryShaderHandle(kFlat, &handle), E_FAIL);
  EXPECT_EQ(handle, 0u);
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0);
  EXPECT_EQ(engine->GetShaderManager()->GetCount(), 4);
  EXPECT_NE(Shader(kUnlit), 0u);
}

TEST_F(EngineShaders, MissingResourcesAreInvalidArguments) {
  DWORD handle = 0;
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  EXPECT_EQ(CQelRenderEngine::CreateFromResource(device, "QelCore.dll", 4242, decl, 0, true, &handle), E_INVALIDARG);
  EXPECT_EQ(CQelRenderEngine::CreateFromResource(device, "Nowhere.dll", 2000, decl, 0, true, &handle), E_INVALIDARG);
  ASSERT_EQ(CQelRenderEngine::CreateFromResource(device, "QelCore.dll", 2000, decl, 0, true, &handle), D3D_OK);
  EXPECT_NE(handle, 0u);
  device->DeleteVertexShader(handle);
  // the resources are the blob form: the vs.1.0 token first
  const win::ResourceData res = win::FindResourceData("QelCore.dll", "RT_SHADER", 5001);
  ASSERT_TRUE(res);
  EXPECT_EQ(*static_cast<const DWORD*>(res.data), 0xFFFE0100u);
  EXPECT_EQ(res.size % 4, 0u);
}

}  // namespace
}  // namespace enginetest
