// The bump-mapped 3D model layer: one model of the media set turning about an axis, lit per
// pixel through a bump map and a texture, with a specular highlight from a lookup texture.
#pragma once

#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CQel_FloatValue;
class CQel_PlugInCommValue;
class CQel_VectorValue;
class CVym_Bump3DModel_Drawer;
class DX8DynamicIB;
class DX8DynamicVB;

class CVym_Bump3DModel_Render : public CQelRenderBase {
 public:
  static constexpr UINT kSpecularMapSize = 64;
  static constexpr float kSpecularPower = 200.0f;

  CVym_Bump3DModel_Render();
  ~CVym_Bump3DModel_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  void OnShow(int pos) override;
  BYTE GetActionStatus() override;

  CVym_Bump3DModel_Render(const CVym_Bump3DModel_Render&) = delete;
  CVym_Bump3DModel_Render& operator=(const CVym_Bump3DModel_Render&) = delete;

  CQel_FloatValue* m_pSpeed = nullptr;     // "回転速度"
  CQel_VectorValue* m_pAxis = nullptr;     // "回転軸"
  CQel_VectorValue* m_pEye = nullptr;      // "視点"
  CQel_VectorValue* m_pLookAt = nullptr;   // "注視点"
  CQel_VectorValue* m_pLight = nullptr;    // "光源方向"
  CQel_PlugInCommValue* m_pTexture = nullptr;  // texture slot per pos
  CQel_PlugInCommValue* m_pBump = nullptr;     // bump-map slot per pos
  CQel_PlugInCommValue* m_pModel = nullptr;    // 3D model slot per pos

  IDirect3DTexture8* m_pSpecularMap = nullptr;  // owned
  DWORD m_dwVertexShader = 0;
  DWORD m_dwPixelShader = 0;
  IDirect3DTexture8* m_pBumpTex[2] = {nullptr, nullptr};  // the texture manager's
  IDirect3DTexture8* m_pTex[2] = {nullptr, nullptr};      // the texture manager's
  float m_fAngle[2] = {0.0f, 0.0f};
  CVym_Bump3DModel_Drawer* m_pDrawer = nullptr;
  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 56-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;
};
