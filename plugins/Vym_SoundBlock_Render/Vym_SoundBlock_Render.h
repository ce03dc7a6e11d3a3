// The sound block layer: a 15 x 15 field of boxes whose heights are the last spectrum rows, the
// newest row entering at the front every frame, seen by a circling, overhead or flying camera.
#pragma once

#include "DX8w52PrimObject.h"
#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_ColorValue;
class DX8DynamicVB;
class DX8DynamicIB;

class CVym_SoundBlock_Render : public CQelRenderBase {
 public:
  static constexpr int kHistorySize = 16;
  static constexpr int kBlockRows = 15;  // the last history row and column are not drawn
  static constexpr UINT kVertexCount = kBlockRows * kBlockRows * 20;
  static constexpr UINT kIndexCount = kBlockRows * kBlockRows * 30;
  static constexpr UINT kTriangleCount = kIndexCount / 3;

  CVym_SoundBlock_Render();
  ~CVym_SoundBlock_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;
  void OnShow(int pos) override;
  BYTE GetActionStatus() override;

  CVym_SoundBlock_Render(const CVym_SoundBlock_Render&) = delete;
  CVym_SoundBlock_Render& operator=(const CVym_SoundBlock_Render&) = delete;

  // Where the camera of the "カメラ" index stands at phase p, and the world turn of the flight.
  static D3DXVECTOR3 CameraEye(int camera, float p);
  static void CameraWorld(int camera, float p, D3DXMATRIXA16& world);

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 32-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwPosNormTextVS = 0;
  float m_fHistory[kHistorySize][kHistorySize] = {};  // row 0 the newest spectrum row
  CQel_EnumValue* m_pCamera = nullptr;         // "カメラ"
  CQel_FloatValue* m_pHeight = nullptr;        // "高さ"
  CQel_FloatValue* m_pBlock = nullptr;         // "ブロック"
  CQel_FloatValue* m_pBaseHeight = nullptr;    // "基準高"
  CQel_FloatValue* m_pCameraSpeed = nullptr;   // "カメラ速度"
  CQel_EnumValue* m_pTransparent = nullptr;    // "透明"
  CQel_ColorValue* m_pColor = nullptr;         // "色"
  float m_fCameraPhase[2] = {0.0f, 0.0f};

 protected:
  // A box without a bottom from (x, 0, z) to (x + sx, height, z + sz): 20 vertices, 30 indices.
  void MakeCube(float x, float z, float sx, float sz, float height, int& counter, CDX8w52PrimObjectVertex*& vertex,
                WORD*& index);
  void SetVertex(CDX8w52PrimObjectVertex* vertex, const D3DXVECTOR3& normal, float x, float z, float y);

 private:
  // One row per frame of pos 0: the oldest row drops out, the spectrum enters as row 0.
  void ScrollHistory(const float* spectrum);
};
