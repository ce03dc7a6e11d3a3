/*
 * Draws one 3D model per frame for each of two positions. Render fetches the model and texture
 * from their media slots, FollowSound smooths the sound level, MoveCamera builds the world and
 * view matrices for the chosen camera motion, and the chosen look sets shader and texture-stage
 * state before Render3DModel issues the draw. Per-position state (mesh, texture, angle, followed
 * level, loud flag, eye) lives in two-entry arrays indexed by pos & 1, while the world, view and
 * projection matrices are shared and rebuilt on every call. Render relies on RestoreDeviceObjects
 * for the three shader handles and the engine's dynamic buffers, which InvalidateDeviceObjects
 * clears again.
 */
#include "Vym_3DModel_Render.h"

#include <algorithm>
#include <cmath>

#include "DX8ArcBall.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Mesh.h"
#include "LayerTexture.h"
#include "LayerValues.h"
#include "ModelMeshDraw.h"
#include "Qel3DModelManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_VectorValue.h"

#ifndef VELMORA_PLUGIN_MODULE
// Module name under which the two own shaders are looked up and created, used unless the build
// defines it.
#define VELMORA_PLUGIN_MODULE "Vym_3DModel_Render.dll"
#endif

namespace {

// Names under which shaders are registered: the sphere-map one is only queried, the other two are
// queried or created from this module's resources.
const char* const kSphereMapShader = "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B";  // the engine's
const char* const kShader1Name = "C51647FE-2F48-4b6b-A2A7-BA8297E29773";
const char* const kShader2Name = "78868DDF-6808-4bdf-8B7B-C440F42C5DC8";
constexpr DWORD kShader1Resource = 8000;
constexpr DWORD kShader2Resource = 8002;
// Media kinds passed to NewVariable for the model slot and the texture slot.
constexpr BYTE kMedia3DModel = 2;
constexpr BYTE kMediaTexture = 5;

}  // namespace

CVym_3DModel_Render::CVym_3DModel_Render() {
  // Both eyes start at the same point as the "視点" default registered in SetProperty.
  m_vEye[0] = m_vEye[1] = D3DXVECTOR3(0.0f, 0.1f, -2.0f);
  D3DXMatrixIdentity(&m_matWorld);
  D3DXMatrixIdentity(&m_matView);
  D3DXMatrixIdentity(&m_matProjection);
}

CVym_3DModel_Render::~CVym_3DModel_Render() = default;

void CVym_3DModel_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  // The enum items are listed in the order of the Look and Camera enums, which Render and
  // MoveCamera compare against m_bySelected.
  CQelParameter* shape = RegisterParameter("Shape");
  m_pLook = NewLayerEnum(shape, "表現", {"ｽﾌｨｱﾏｯﾌﾟ", "ﾜｲﾔｰﾌﾚｰﾑ", "ｼｪｰﾀﾞ１(V)", "ｼｪｰﾀﾞ２(V)"});
  m_pCamera = NewLayerEnum(shape, "ｶﾒﾗ",
                      {"ｽﾞｰﾑ", "回転(ﾊﾟﾗﾒｰﾀによってｽﾞｰﾑ)", "音によって回転", "ﾏｳｽで姿勢制御", "回転軸", "ｶﾒﾗを通過する"});
  m_pParameter = NewLayerFloat(shape, "ﾊﾟﾗﾒｰﾀ", 0.5f);
  m_pEye = NewLayerVector(shape, "視点", D3DXVECTOR3(0.0f, 0.1f, -2.0f));
  m_pLookAt = NewLayerVector(shape, "注視点", D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  m_pAxis = NewLayerVector(shape, "回転軸", D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  m_pLight = NewLayerVector(shape, "光源方向", D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  // Each media slot is its own parameter; the NewVariable result is cast down so Render can read
  // slot data and clear change flags.
  m_pModel = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMON3DMODEL")->NewVariable("", 0, kMedia3DModel));
  m_pTexture = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONTEXTURE")->NewVariable("", 0, kMediaTexture));
}

HRESULT CVym_3DModel_Render::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CVym_3DModel_Render::DeleteDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_3DModel_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // The restore fails before any own shader is made if the sphere-map shader is not registered.
  HRESULT hr = QueryShaderHandle(kSphereMapShader, &m_dwSphereMapVS);
  if (FAILED(hr)) return hr;
  // Shader 2 is only tried once shader 1 succeeded, and hr keeps the first failure code.
  if (FAILED(hr = modeldraw::QueryOrCreateShader(this, device, VELMORA_PLUGIN_MODULE, kShader1Name, kShader1Resource,
                                                 &m_dwShader1VS)) ||
      FAILED(hr = modeldraw::QueryOrCreateShader(this, device, VELMORA_PLUGIN_MODULE, kShader2Name, kShader2Resource,
                                                 &m_dwShader2VS)))
    return hr;
  // Borrows the engine's dynamic buffers; InvalidateDeviceObjects drops them again.
  modeldraw::TakeEngineBuffers(this, m_pDynamicVB, m_pDynamicIB);
  // After a device restore both positions start with zero angles and sound follower, and no mesh
  // or texture pointer is kept.
  for (int pos = 0; pos < 2; ++pos) {
    m_pMesh[pos] = nullptr;
    m_pTex[pos] = nullptr;
    m_fAngle[pos] = 0.0f;
    m_fFollowedLevel[pos] = 0.0f;
    m_iLoud[pos] = 0;
  }
  return 0;
}

HRESULT CVym_3DModel_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  return CQelRenderBase::InvalidateDeviceObjects(device);
}

// Showing a position restarts its camera motion from angle zero.
void CVym_3DModel_Render::OnShow(int pos) { m_fAngle[pos & 1] = 0.0f; }

BYTE CVym_3DModel_Render::GetActionStatus() {
  // Returns 3 only while position 0's camera is set to mouse control; before SetProperty, with no
  // camera enum, it returns 2.
  return m_pCamera && m_pCamera->m_bySelected[0] == kMouse ? 3 : 2;
}

void CVym_3DModel_Render::FollowSound(int pos, float level, float elapsed) {
  pos &= 1;
  if (level > m_fFollowedLevel[pos]) {
    m_fFollowedLevel[pos] = level;
    // The loud flag changes only on a rise: a peak of 0.6 sets it, and it stays set while the
    // level decays.
    m_iLoud[pos] = level > 0.5f;
  } else {
    // With elapsed = 0.1 s the factor is 0.8, so 0.6 becomes 0.48; a frame of 0.5 s or more drops
    // the level to zero.
    m_fFollowedLevel[pos] *= std::max(0.0f, 1.0f - 2.0f * elapsed);
  }
}

void CVym_3DModel_Render::MoveCamera(int pos, float time, float elapsed) {
  pos &= 1;
  // The "ﾊﾟﾗﾒｰﾀ" value serves each motion differently: as a turn rate, an orbit radius or a
  // fly-through depth.
  const float p = m_pParameter->GetValue(pos, false);
  const D3DXVECTOR3 e = m_pEye->GetValue(pos);
  const D3DXVECTOR3 l = m_pLookAt->GetValue(pos);
  const D3DXVECTOR3 axis = m_pAxis->GetValue(pos);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  // seconds per two bars of the tempo; a tempo of 0 makes it infinite and the turn stop
  const float bars = 480.0f / static_cast<float>(GetBPM());
  float& angle = m_fAngle[pos];
  D3DXVECTOR3& eye = m_vEye[pos];
  // The target is the look-at point unless the fly-through motion replaces it.
  D3DXVECTOR3 target = l;
  eye = e;
  switch (m_pCamera->m_bySelected[pos]) {
    case kZoom:
    default:
      angle += elapsed * p;
      // The eye bobs ±2 in y at 0.9 rad/s and swings in z between 7 and 1 units in front of the
      // set eye as the angle turns at rate p.
      eye = D3DXVECTOR3(e.x, e.y + 2.0f * std::cos(0.9f * time), e.z + 3.0f * std::sin(angle) - 4.0f);
      D3DXMatrixRotationAxis(&m_matWorld, &axis, angle);
      break;
    case kRotation: {
      // Turns at 1 rad/s; while the loud flag is set, the rate is three times the followed level,
      // so 0.6 gives 1.8 rad/s.
      angle += elapsed * (m_iLoud[pos] ? m_fFollowedLevel[pos] * 3.0f : 1.0f);
      // p = 0.5 gives an orbit of radius 2 around the set eye in the XZ plane.
      const float r = 4.0f * p;
      eye = D3DXVECTOR3(e.x + r * std::cos(-angle), e.y + std::cos(0.9f * time), e.z + r * std::sin(-angle));
      D3DXMatrixRotationAxis(&m_matWorld, &axis, angle);
      break;
    }
    case kSoundRotation:
      // The rate is p times the followed level, so silence stops the turn; the 2π factor makes one
      // unit of angle a full turn.
      angle += elapsed * p * m_fFollowedLevel[pos];
      D3DXMatrixRotationY(&m_matWorld, 2.0f * D3DX_PI * angle);
      break;
    case kMouse: {
      CQelRenderEngine* engine = GetRenderEngine();
      CDX8ArcBall* arcBall = engine ? engine->GetArcBall() : nullptr;
      // Without an engine or arc ball the model stays unrotated.
      if (arcBall)
        m_matWorld = *arcBall->GetRotationMatrix();
      else
        D3DXMatrixIdentity(&m_matWorld);
      break;
    }
    case kAxis:
      // At 120 BPM bars is 4 s, so with p = 1 the angle grows by 1.5 rad per second.
      angle += (elapsed * p * 6.0f) / bars;
      D3DXMatrixRotationAxis(&m_matWorld, &axis, -angle);
      break;
    case kFlyThrough: {
      // At 120 BPM the angle grows by 0.75 rad per second whatever p is.
      angle += (elapsed * 3.0f) / bars;
      // The model slides along z, ±10 units around the look-at z for p = 0.5, and the target
      // follows it.
      const float z = p * std::sin(angle) * 20.0f + l.z;
      D3DXMatrixRotationZ(&m_matWorld, -angle);
      m_matWorld._43 = z;
      target = D3DXVECTOR3(l.x, l.y, z);
      break;
    }
  }
  // Every motion ends here, with a view from the eye to the target with Y up.
  D3DXMatrixLookAtLH(&m_matView, &eye, &target, &up);
}

HRESULT CVym_3DModel_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pLook) return 0;  // never given its values: not part of a tree
  // The sound level is scaled from 0..65535 to 0..1 before it is followed.
  FollowSound(pos, static_cast<float>(GetSoundCurrentLevel()) / 65535.0f, elapsed);

  CQelRenderEngine* engine = GetRenderEngine();
  // Both media are asked for every frame, not only when the slot number changes: loading a slot
  // again frees the model or texture it held, and a kept pointer would then be stale.
  m_pModel->ClearChangeFlag(pos);
  CQel3DModelManager* models = engine ? engine->Get3DModelManager() : nullptr;
  m_pMesh[pos] = nullptr;
  // The mesh is cleared first, so an absent manager or a failed query leaves null and the frame
  // draws nothing.
  if (models) models->Query3DModel(m_pModel->GetData(pos), m_pMesh[pos]);
  CDX8w52PrimObj_Mesh* mesh = m_pMesh[pos];
  // Without a model the texture slot is not queried either.
  if (!mesh) return 0;
  m_pTexture->ClearChangeFlag(pos);
  m_pTex[pos] = QuerySlotTexture(this, m_pTexture, pos);

  // 30° field of view (0.5236 rad), fixed 4:3 aspect, near plane 0.01 and far plane 200.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, 0.5236f, 4.0f / 3.0f, 0.01f, 200.0f);
  const D3DXVECTOR3 light = m_pLight->GetValue(pos);
  MoveCamera(pos, time, elapsed);

  DWORD startIndex = 0;
  // Copies the mesh into the dynamic buffers and gets back where its indices start; if the write
  // fails the frame is skipped.
  if (!modeldraw::WriteMesh(device, mesh, m_pDynamicVB, m_pDynamicIB, startIndex)) return 0;

  const FLOAT eye[4] = {m_vEye[pos].x, m_vEye[pos].y, m_vEye[pos].z, 1.0f};
  device->SetVertexShaderConstant(22, eye, 1);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, m_matWorld, m_matView, m_matProjection);
  CDX8Shader::SetSHADER_CV_EYE_LOCAL(device, m_matView);
  const FLOAT white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, white, 1);
  // Wrap addressing and linear filtering apply to every look; addressing goes back to clamp after
  // the draw.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  for (DWORD stage = 0; stage < 2; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  }

  const BYTE look = m_pLook->m_bySelected[pos];
  const FLOAT toolkitConstants[4] = {0.25f, 0.5f, 1.0f, -1.0f};
  switch (look) {
    // Sphere map and wireframe share the engine shader; the wireframe fill mode and edge
    // antialiasing are reset to solid and off after the draw, whatever the look.
    case kSphereMap:
    case kWireframe:
    default:
      CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, m_matWorld, light);
      device->SetVertexShaderConstant(SHADER_CV_CONSTANTS, toolkitConstants, 1);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      if (look == kWireframe) {
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);
      }
      device->SetVertexShader(m_dwSphereMapVS);
      break;
    case kShader1: {
      CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, m_matWorld, light);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      device->SetVertexShader(m_dwShader1VS);
      // The drift grows by 0.1 per second in its first two components.
      const FLOAT drift[4] = {0.1f * time, 0.1f * time, 0.0f, 0.0f};
      device->SetVertexShaderConstant(28, drift, 1);
      break;
    }
    case kShader2:
      // Unlike the other looks, shader 2 gets the light direction without the world matrix.
      CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, light);
      device->SetVertexShader(m_dwShader2VS);
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
      device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
      device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
      device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
      device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
      break;
  }

  device->SetPixelShader(0);
  device->SetTexture(0, m_pTex[pos]);
  Render3DModel(pos, device, mesh->GetNumVertices(), startIndex, mesh->GetNumIndices());
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  // Only shader 2 turns on stage 1's alpha operation, so only it turns it off again.
  if (look == kShader2) device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  return 0;
}

void CVym_3DModel_Render::Render3DModel(int pos, IDirect3DDevice8* device, DWORD vertexCount, DWORD startIndex,
                                        DWORD indexCount) {
  const CDX8w52PrimObj_Mesh* mesh = m_pMesh[pos & 1];
  if (!device || !mesh) return;
  // Meshes not marked for culling are drawn two-sided; culling goes back to counter-clockwise
  // afterwards in either case.
  if (!mesh->IsCull()) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  modeldraw::DrawRanges(device, *mesh, vertexCount, startIndex, indexCount);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
