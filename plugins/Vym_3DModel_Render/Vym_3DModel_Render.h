// The 3D model layer: one model of the media set with one of its textures, sphere-mapped, as a
// wireframe or through one of two own vertex shaders, under one of six camera motions driven by
// time, tempo, sound or the mouse.
#pragma once

#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CDX8w52PrimObj_Mesh;
class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class CQel_VectorValue;
class DX8DynamicIB;
class DX8DynamicVB;

class CVym_3DModel_Render : public CQelRenderBase {
 public:
  enum Look { kSphereMap = 0, kWireframe = 1, kShader1 = 2, kShader2 = 3 };
  enum Camera { kZoom = 0, kRotation = 1, kSoundRotation = 2, kMouse = 3, kAxis = 4, kFlyThrough = 5 };

  CVym_3DModel_Render();
  ~CVym_3DModel_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  void OnShow(int pos) override;
  BYTE GetActionStatus() override;

  CVym_3DModel_Render(const CVym_3DModel_Render&) = delete;
  CVym_3DModel_Render& operator=(const CVym_3DModel_Render&) = delete;

  // Follows the sound level of this frame on pos: up at once, down by 2 a second.
  void FollowSound(int pos, float level, float elapsed);
  // Eye, angle, world and view of pos for the camera motion chosen on pos.
  void MoveCamera(int pos, float time, float elapsed);

  CQel_EnumValue* m_pLook = nullptr;        // "表現"
  CQel_EnumValue* m_pCamera = nullptr;      // "ｶﾒﾗ"
  CQel_FloatValue* m_pParameter = nullptr;  // "ﾊﾟﾗﾒｰﾀ"
  CQel_VectorValue* m_pEye = nullptr;       // "視点"
  CQel_VectorValue* m_pLookAt = nullptr;    // "注視点"
  CQel_VectorValue* m_pAxis = nullptr;      // "回転軸"
  CQel_VectorValue* m_pLight = nullptr;     // "光源方向"
  CQel_PlugInCommValue* m_pModel = nullptr;    // 3D model slot per pos
  CQel_PlugInCommValue* m_pTexture = nullptr;  // texture slot per pos

  CDX8w52PrimObj_Mesh* m_pMesh[2] = {nullptr, nullptr};  // the model manager's
  IDirect3DTexture8* m_pTex[2] = {nullptr, nullptr};     // the texture manager's
  float m_fAngle[2] = {0.0f, 0.0f};
  float m_fFollowedLevel[2] = {0.0f, 0.0f};
  int m_iLoud[2] = {0, 0};
  D3DXVECTOR3 m_vEye[2];

  D3DXMATRIXA16 m_matWorld;
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matProjection;
  DWORD m_dwSphereMapVS = 0;
  DWORD m_dwShader1VS = 0;
  DWORD m_dwShader2VS = 0;
  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 56-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;

 protected:
  void Render3DModel(int pos, IDirect3DDevice8* device, DWORD vertexCount, DWORD startIndex, DWORD indexCount);
};
