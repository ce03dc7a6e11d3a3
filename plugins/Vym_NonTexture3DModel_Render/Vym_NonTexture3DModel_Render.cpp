/*
 * Draws one model from the media set with a vertex shader that this layer finds or creates, and no
 * texture. SetProperty registers the parameters; RestoreDeviceObjects gets the shader and the
 * engine's dynamic buffers and sets the projection; InvalidateDeviceObjects drops those buffer
 * pointers. Each Render call looks the mesh up again, advances the angle, builds the world and
 * view matrices, writes the mesh into the dynamic buffers, loads the shader constants and draws
 * through Render3DModel. Per-pos state sits in two-element arrays, and every pos is folded with &
 * 1.
 */
#include "Vym_NonTexture3DModel_Render.h"

#include "DX8Shader.h"
#include "DX8w52PrimObj_Mesh.h"
#include "LayerValues.h"
#include "ModelMeshDraw.h"
#include "Qel3DModelManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_VectorValue.h"

#ifndef VELMORA_PLUGIN_MODULE
#define VELMORA_PLUGIN_MODULE "Vym_NonTexture3DModel_Render.dll"
#endif

namespace {

const char* const kShaderName = "CD8DD82B-768C-4fb1-B821-2A098D651611";
constexpr DWORD kShaderResource = 4000;
constexpr BYTE kMedia3DModel = 2;
// registers the shader reads besides the toolkit's
constexpr DWORD kEyeRegister = 22;
constexpr DWORD kLightPosition = 16;
constexpr DWORD kWorldView = 30;
constexpr DWORD kAmbient = 60, kDiffuse = 61, kSpecularColor = 62, kAttenuation = 63, kExponent = 64;

}  // namespace

CVym_NonTexture3DModel_Render::CVym_NonTexture3DModel_Render() {
  // Both eye copies start at the eye parameter's default, so they hold a real point before the
  // first Render.
  m_vEye[0] = m_vEye[1] = D3DXVECTOR3(0.0f, 0.0f, -2.0f);
  D3DXMatrixIdentity(&m_matWorld);
  D3DXMatrixIdentity(&m_matView);
  D3DXMatrixIdentity(&m_matProjection);
}

CVym_NonTexture3DModel_Render::~CVym_NonTexture3DModel_Render() = default;

void CVym_NonTexture3DModel_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* shape = RegisterParameter("Shape");
  m_pDiffuse = NewLayerColor(shape, "ﾃﾞｨﾌｭｰｽﾞ", D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
  m_pAmbient = NewLayerColor(shape, "ｱﾝﾋﾞｴﾝﾄ", D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
  m_pSpeed = NewLayerFloat(shape, "回転速度", 0.5f);
  m_pAxis = NewLayerVector(shape, "回転軸", D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  m_pEye = NewLayerVector(shape, "視点", D3DXVECTOR3(0.0f, 0.0f, -2.0f));
  m_pLookAt = NewLayerVector(shape, "注視点", D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  m_pLightPos = NewLayerVector(shape, "光源位置", D3DXVECTOR3(0.0f, 0.0f, -10.0f));
  m_pSpecular = NewLayerSwitch(shape, "ｽﾍﾟｷｭﾗ", "Off", "On", 0);
  // The model slot is a plug-in communication value of media kind kMedia3DModel; Render reads its
  // data per pos as the key to look up in the model manager.
  m_pModel = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMON3DMODEL")->NewVariable("", 0, kMedia3DModel));
}

// Nothing is made here or freed in DeleteDeviceObjects; all device state is taken in
// RestoreDeviceObjects.
HRESULT CVym_NonTexture3DModel_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_NonTexture3DModel_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_NonTexture3DModel_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  const HRESULT hr = modeldraw::QueryOrCreateShader(this, device, VELMORA_PLUGIN_MODULE, kShaderName,
                                                    kShaderResource, &m_dwShaderVS);
  // On failure the buffers are not taken and the projection is not set, so a later Render has no
  // buffers to write into.
  if (FAILED(hr)) return hr;
  modeldraw::TakeEngineBuffers(this, m_pDynamicVB, m_pDynamicIB);
  // A restore clears both kept meshes and restarts both rotations.
  for (int pos = 0; pos < 2; ++pos) {
    m_pMesh[pos] = nullptr;
    m_fAngle[pos] = 0.0f;
  }
  // The field of view is 0.5236 radians (about 30 degrees), with a 4:3 aspect ratio, a near plane
  // at 0.01 and a far plane at 200.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, 0.5236f, 4.0f / 3.0f, 0.01f, 200.0f);
  return 0;
}

HRESULT CVym_NonTexture3DModel_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  return CQelRenderBase::InvalidateDeviceObjects(device);
}

// Each show of a pos starts its model turning from angle 0.
void CVym_NonTexture3DModel_Render::OnShow(int pos) { m_fAngle[pos & 1] = 0.0f; }

BYTE CVym_NonTexture3DModel_Render::GetActionStatus() { return 0; }

HRESULT CVym_NonTexture3DModel_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float,
                                              float elapsed) {
  // Folds any pos into 0 or 1 to index the two-element arrays.
  pos &= 1;
  if (!m_pModel) return 0;  // never given its values: not part of a tree
  // Asked for every frame, not only when the slot number changes: loading a slot again frees
  // the model it held, and a kept pointer would then be stale.
  m_pModel->ClearChangeFlag(pos);
  CQelRenderEngine* engine = GetRenderEngine();
  CQel3DModelManager* models = engine ? engine->Get3DModelManager() : nullptr;
  // Cleared first, so a missing engine, manager or model leaves null and the frame draws nothing.
  m_pMesh[pos] = nullptr;
  if (models) models->Query3DModel(m_pModel->GetData(pos), m_pMesh[pos]);
  CDX8w52PrimObj_Mesh* mesh = m_pMesh[pos];
  if (!mesh) return 0;

  // The angle grows by speed × elapsed × 2 radians: at the default speed of 0.5, one second adds 1
  // radian.
  m_fAngle[pos] += m_pSpeed->GetValue(pos, false) * elapsed * 2.0f;
  m_vEye[pos] = m_pEye->GetValue(pos);
  const D3DXVECTOR3 axis = m_pAxis->GetValue(pos);
  const D3DXVECTOR3 target = m_pLookAt->GetValue(pos);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixRotationAxis(&m_matWorld, &axis, m_fAngle[pos]);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &target, &up);

  DWORD startIndex = 0;
  // When the buffers cannot take the mesh, the frame is skipped and still reports success.
  if (!modeldraw::WriteMesh(device, mesh, m_pDynamicVB, m_pDynamicIB, startIndex)) return 0;

  // The eye goes in as a point with w = 1.
  const FLOAT eye[4] = {m_vEye[pos].x, m_vEye[pos].y, m_vEye[pos].z, 1.0f};
  device->SetVertexShaderConstant(kEyeRegister, eye, 1);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, m_matWorld, m_matView, m_matProjection);
  CDX8Shader::SetSHADER_CV_EYE_LOCAL(device, m_matView);
  const D3DXCOLOR diffuse = m_pDiffuse->GetColor(pos);
  const D3DXCOLOR ambient = m_pAmbient->GetColor(pos);
  // The diffuse colour goes to both SHADER_CV_COLOR and kDiffuse.
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(diffuse), 1);
  const D3DXVECTOR3 light = m_pLightPos->GetValue(pos);
  const FLOAT lightPosition[4] = {light.x, light.y, light.z, 1.0f};
  device->SetVertexShaderConstant(kLightPosition, lightPosition, 1);
  device->SetVertexShaderConstant(kAmbient, static_cast<const FLOAT*>(ambient), 1);
  device->SetVertexShaderConstant(kDiffuse, static_cast<const FLOAT*>(diffuse), 1);
  // The specular colour, attenuation and exponent are fixed values, not layer parameters.
  const FLOAT specular[4] = {10.0f, 10.0f, 10.0f, 1.0f};
  const FLOAT attenuation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  const FLOAT exponent[4] = {0.0f, 0.0f, 0.0f, 50.0f};
  device->SetVertexShaderConstant(kSpecularColor, specular, 1);
  device->SetVertexShaderConstant(kAttenuation, attenuation, 1);
  device->SetVertexShaderConstant(kExponent, exponent, 1);
  D3DXMATRIXA16 worldView, transposed, inverse;
  // The world-view product is transposed before it fills the four registers from kWorldView.
  D3DXMatrixMultiply(&worldView, &m_matWorld, &m_matView);
  D3DXMatrixTranspose(&transposed, &worldView);
  device->SetVertexShaderConstant(kWorldView, static_cast<const FLOAT*>(transposed), 4);
  // the normal rows; a model squashed flat has no inverse, and keeps the toolkit's rows
  if (D3DXMatrixInverse(&inverse, nullptr, &worldView))
    device->SetVertexShaderConstant(SHADER_CV_WORLD_TRANSPOSED, static_cast<const FLOAT*>(inverse), 3);
  // The stage passes its second argument through, so no texture colours the model.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetVertexShader(m_dwShaderVS);
  device->SetPixelShader(0);

  Render3DModel(pos, device, mesh->GetNumVertices(), startIndex, mesh->GetNumIndices());
  // After the draw, the texture is unbound, solid fill is set and edge antialiasing is turned off
  // for the layers drawn after this one.
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  return 0;
}

void CVym_NonTexture3DModel_Render::Render3DModel(int pos, IDirect3DDevice8* device, DWORD vertexCount,
                                                  DWORD startIndex, DWORD indexCount) {
  pos &= 1;
  const CDX8w52PrimObj_Mesh* mesh = m_pMesh[pos];
  // Also covers a call made before Render has found a mesh for this pos.
  if (!device || !mesh) return;
  if (!mesh->IsCull()) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Specular is turned on only when the switch is at option 1, "On", and it is turned off again
  // after the draw.
  if (m_pSpecular->m_bySelected[pos] == 1) device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  modeldraw::DrawRanges(device, *mesh, vertexCount, startIndex, indexCount);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
