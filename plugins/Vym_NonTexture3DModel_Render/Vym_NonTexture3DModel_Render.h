// The untextured 3D model layer: one model of the media set turning about an axis, lit by a
// point light in its own vertex shader with a diffuse and an ambient colour and, on request, a
// specular highlight.
#pragma once

#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CDX8w52PrimObj_Mesh;
class CQel_ColorValue;
class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CQel_VectorValue;
class DX8DynamicIB;
class DX8DynamicVB;

class CVym_NonTexture3DModel_Render : public CQelRenderBase {
 public:
  CVym_NonTexture3DModel_Render();
  ~CVym_NonTexture3DModel_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  void OnShow(int pos) override;
  BYTE GetActionStatus() override;

  CVym_NonTexture3DModel_Render(const CVym_NonTexture3DModel_Render&) = delete;
  CVym_NonTexture3DModel_Render& operator=(const CVym_NonTexture3DModel_Render&) = delete;

  CQel_ColorValue* m_pDiffuse = nullptr;   // "ﾃﾞｨﾌｭｰｽﾞ"
  CQel_ColorValue* m_pAmbient = nullptr;   // "ｱﾝﾋﾞｴﾝﾄ"
  CQel_FloatValue* m_pSpeed = nullptr;     // "回転速度"
  CQel_VectorValue* m_pAxis = nullptr;     // "回転軸"
  CQel_VectorValue* m_pEye = nullptr;      // "視点"
  CQel_VectorValue* m_pLookAt = nullptr;   // "注視点"
  CQel_VectorValue* m_pLightPos = nullptr; // "光源位置"
  CQel_EnumValue* m_pSpecular = nullptr;   // "ｽﾍﾟｷｭﾗ"
  CQel_PlugInCommValue* m_pModel = nullptr;  // 3D model slot per pos

  DWORD m_dwShaderVS = 0;
  CDX8w52PrimObj_Mesh* m_pMesh[2] = {nullptr, nullptr};  // the model manager's
  float m_fAngle[2] = {0.0f, 0.0f};
  D3DXVECTOR3 m_vEye[2];
  D3DXMATRIXA16 m_matWorld;
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matProjection;
  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 56-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;

 protected:
  void Render3DModel(int pos, IDirect3DDevice8* device, DWORD vertexCount, DWORD startIndex, DWORD indexCount);
};
