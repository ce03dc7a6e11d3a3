/*
 * Draws a bump-mapped model, one per pos, turning about an axis. InitDeviceObjects builds the
 * owned specular lookup texture. RestoreDeviceObjects finds or creates the vertex and pixel
 * shaders, takes the engine's dynamic buffers and passes them to the drawer;
 * InvalidateDeviceObjects clears them again. Each Render looks up the texture, bump map and model
 * from their slots and skips the frame unless all three exist. It then advances the angle and sets
 * the matrices, shaders, textures and light, hands the mesh to the drawer, and resets the pixel
 * shader and the four texture stages.
 */
#include "Vym_Bump3DModel_Render.h"

#include "DX8BumpUtil.h"
#include "DX8Shader.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "ModelMeshDraw.h"
#include "Qel3DModelManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_VectorValue.h"
#include "Vym_Bump3DModel_Drawer.h"

#ifndef VELMORA_PLUGIN_MODULE
// This module name is used to load the shader resources when the build gives none.
#define VELMORA_PLUGIN_MODULE "Vym_Bump3DModel_Render.dll"
#endif

namespace {

const char* const kVertexShaderName = "C1D5EA13-4005-404a-9372-778511B7587C";
const char* const kPixelShaderName = "47B7FCA8-6E13-4b23-91A8-6C6440CF3CC9";
constexpr DWORD kVertexShaderResource = 3000;
constexpr DWORD kPixelShaderResource = 3001;
constexpr BYTE kMedia3DModel = 2;
constexpr BYTE kMediaTexture = 5;
constexpr BYTE kMediaBump = 7;
constexpr DWORD kPixelLightScale = 2;  // pixel-shader constant register

// Position, normal, texture coordinate and the two tangent-basis vectors of the 56-byte vertex.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0),
                              D3DVSD_REG(0, D3DVSDT_FLOAT3),
                              D3DVSD_REG(1, D3DVSDT_FLOAT3),
                              D3DVSD_REG(2, D3DVSDT_FLOAT2),
                              D3DVSD_REG(3, D3DVSDT_FLOAT3),
                              D3DVSD_REG(4, D3DVSDT_FLOAT3),
                              D3DVSD_END()};

// Registers the group and makes a nameless slot variable of the given media kind in it.
CQel_PlugInCommValue* NewMedia(CQelRenderBase* layer, const char* group, BYTE kind) {
  return static_cast<CQel_PlugInCommValue*>(layer->RegisterParameter(group)->NewVariable("", 0, kind));
}

}  // namespace

CVym_Bump3DModel_Render::CVym_Bump3DModel_Render() : m_pDrawer(new CVym_Bump3DModel_Drawer) {}

CVym_Bump3DModel_Render::~CVym_Bump3DModel_Render() {
  delete m_pDrawer;
  // The drawer is owned; the specular map is released if it is still held.
  if (m_pSpecularMap) m_pSpecularMap->Release();
}

void CVym_Bump3DModel_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* shape = RegisterParameter("Shape");
  m_pSpeed = NewLayerFloat(shape, "回転速度", 0.5f);
  m_pAxis = NewLayerVector(shape, "回転軸", D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  m_pEye = NewLayerVector(shape, "視点", D3DXVECTOR3(0.0f, 0.1f, -2.0f));
  m_pLookAt = NewLayerVector(shape, "注視点", D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  m_pLight = NewLayerVector(shape, "光源方向", D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  m_pTexture = NewMedia(this, "COMMONTEXTURE", kMediaTexture);
  m_pBump = NewMedia(this, "COMMONBUMP", kMediaBump);
  m_pModel = NewMedia(this, "COMMON3DMODEL", kMedia3DModel);
}

HRESULT CVym_Bump3DModel_Render::InitDeviceObjects(IDirect3DDevice8* device) {
  if (!device) return E_INVALIDARG;
  if (m_pSpecularMap) {  // made again rather than leaked
    m_pSpecularMap->Release();
    m_pSpecularMap = nullptr;
  }
  // A level count of 0 asks for a full mip chain; the managed pool keeps the texture across a
  // device reset, so it is made here and not in RestoreDeviceObjects.
  HRESULT hr = device->CreateTexture(kSpecularMapSize, kSpecularMapSize, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &m_pSpecularMap);
  if (FAILED(hr)) {
    m_pSpecularMap = nullptr;
    return hr;
  }
  // The lookup is filled with power 200; on failure the error is returned and the texture is kept
  // for DeleteDeviceObjects to release.
  hr = CDX8BumpUtil::CreateSpecularMap(kSpecularPower, m_pSpecularMap);
  return FAILED(hr) ? hr : 0;
}

HRESULT CVym_Bump3DModel_Render::DeleteDeviceObjects(IDirect3DDevice8*) {
  if (m_pSpecularMap) m_pSpecularMap->Release();
  m_pSpecularMap = nullptr;
  return 0;
}

HRESULT CVym_Bump3DModel_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // The handles start at 0, so a failed restore leaves none stale.
  m_dwVertexShader = 0;
  m_dwPixelShader = 0;
  const HRESULT hr = QueryOrCreateVertexShader(this, device, VELMORA_PLUGIN_MODULE, kVertexShaderName,
                                               kVertexShaderResource, kDeclaration, &m_dwVertexShader);
  if (FAILED(hr)) return hr;
  // a pixel shader that cannot be made is not reported: the layer then draws without it
  if (FAILED(QueryShaderHandle(kPixelShaderName, &m_dwPixelShader))) {
    m_dwPixelShader = 0;
    // When the name is not found, the shader is made from the module resource and registered so
    // that the next query finds it.
    if (SUCCEEDED(CQelRenderEngine::CreateFromResource(device, VELMORA_PLUGIN_MODULE, kPixelShaderResource, nullptr,
                                                       0, false, &m_dwPixelShader)))
      RegisterPixelShaderHandle(kPixelShaderName, m_dwPixelShader);
    else
      m_dwPixelShader = 0;
  }
  modeldraw::TakeEngineBuffers(this, m_pDynamicVB, m_pDynamicIB);
  // The slot textures and angles of both pos start over after a restore.
  for (int pos = 0; pos < 2; ++pos) {
    m_pBumpTex[pos] = nullptr;
    m_pTex[pos] = nullptr;
    m_fAngle[pos] = 0.0f;
  }
  m_pDrawer->m_pDynamicVB = m_pDynamicVB;
  m_pDrawer->m_pDynamicIB = m_pDynamicIB;
  return m_pDrawer->RestoreDeviceObjects(device);
}

HRESULT CVym_Bump3DModel_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  m_pDrawer->InvalidateDeviceObjects(device);
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = m_pDrawer->m_pDynamicVB = nullptr;
  m_pDynamicIB = m_pDrawer->m_pDynamicIB = nullptr;
  return CQelRenderBase::InvalidateDeviceObjects(device);
}

// Showing a pos starts its turn from angle 0.
void CVym_Bump3DModel_Render::OnShow(int pos) { m_fAngle[pos & 1] = 0.0f; }

BYTE CVym_Bump3DModel_Render::GetActionStatus() { return 0; }

HRESULT CVym_Bump3DModel_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time,
                                        float elapsed) {
  pos &= 1;
  if (!m_pModel || !device) return 0;  // never given its values: not part of a tree
  CQelRenderEngine* engine = GetRenderEngine();
  CQelTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
  CQel3DModelManager* models = engine ? engine->Get3DModelManager() : nullptr;
  // All three media are asked for every frame, not only when the slot number changes: loading
  // a slot again frees the texture or model it held, and a kept pointer would then be stale.
  m_pTexture->ClearChangeFlag(pos);
  m_pBump->ClearChangeFlag(pos);
  // Cleared first, so a failed query leaves null rather than last frame's texture.
  m_pTex[pos] = nullptr;
  m_pBumpTex[pos] = nullptr;
  if (textures) {
    textures->QueryTexture(m_pTexture->GetData(pos), m_pTex[pos], 0);
    textures->QueryBump(m_pBump->GetData(pos), m_pBumpTex[pos]);
  }
  CDX8w52PrimObj_Mesh* mesh = nullptr;
  if (models) models->Query3DModel(m_pModel->GetData(pos), mesh);
  // A frame without all of model, bump map and texture draws nothing and leaves the angle
  // unchanged.
  if (!mesh || !m_pBumpTex[pos] || !m_pTex[pos]) return 0;

  // The angle, in radians, grows by twice the speed per second: speed 0.5 over 0.016 s adds 0.016.
  m_fAngle[pos] += m_pSpeed->GetValue(pos, false) * elapsed * 2.0f;

  D3DXMATRIXA16 projection, view, world;
  // A 45-degree field of view, a 4:3 aspect and depth from 0.1 to 100.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4.0f, 4.0f / 3.0f, 0.1f, 100.0f);
  const D3DXVECTOR3 eye = m_pEye->GetValue(pos);
  const D3DXVECTOR3 target = m_pLookAt->GetValue(pos);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  const D3DXVECTOR3 axis = m_pAxis->GetValue(pos);
  D3DXMatrixLookAtLH(&view, &eye, &target, &up);
  D3DXMatrixRotationAxis(&world, &axis, m_fAngle[pos]);

  CDX8Shader::SetSHADER_CV_EYE_LOCAL(device, view);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, projection);
  device->SetVertexShader(m_dwVertexShader);
  device->SetPixelShader(m_dwPixelShader);
  // Stage 0 takes the bump map, stage 2 the specular lookup and stage 3 the colour texture; stage
  // 1 is left empty.
  device->SetTexture(0, m_pBumpTex[pos]);
  device->SetTexture(1, nullptr);
  device->SetTexture(2, m_pSpecularMap);
  device->SetTexture(3, m_pTex[pos]);
  // Every component of pixel-shader constant 2 is 100.
  const FLOAT scale[4] = {100.0f, 100.0f, 100.0f, 100.0f};
  device->SetPixelShaderConstant(kPixelLightScale, scale, 1);
  for (DWORD stage = 0; stage < 4; ++stage) {
    // Only the specular lookup is clamped; the other stages wrap, so coordinates past the edges
    // repeat the texture.
    const DWORD address = stage == 2 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    device->SetTextureStageState(stage, D3DTSS_ADDRESSU, address);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSV, address);
    device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  }
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, m_pLight->GetValue(pos));

  // The drawer reads the mesh of this pos, which is set each frame because the slot may now hold a
  // new model.
  m_pDrawer->m_pMesh[pos] = mesh;
  // The current sound level, divided by 65535.
  m_pDrawer->m_fSoundLevel = static_cast<float>(GetSoundCurrentLevel()) / 65535.0f;
  m_pDrawer->m_pSpectrum = GetSoundFFTLevel();
  m_pDrawer->Render(pos, device, time, elapsed);

  // The pixel shader and all four stages are reset, with textures unbound and addressing back to
  // clamp, so the next layer starts from that state.
  device->SetPixelShader(0);
  for (DWORD stage = 0; stage < 4; ++stage) {
    device->SetTexture(stage, nullptr);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  return 0;
}
