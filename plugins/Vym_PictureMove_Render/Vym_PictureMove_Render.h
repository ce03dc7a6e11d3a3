// The picture move layer: copies of one picture of the media set sent across the scene as thin
// lit boxes, a new box in every free slot on each beat, in one plane or scattered in space.
#pragma once

#include "QelRenderBase.h"

class CDX8w52PrimObject;
class CQel_EnumValue;
class CQel_FloatValue;
class CQel_PlugInCommValue;
class DX8DynamicVB;
class DX8DynamicIB;

class CVym_PictureMove_Render : public CQelRenderBase {
 public:
  static constexpr int kMovers = 100;  // per pos; the plane uses the first 10
  static constexpr BYTE kFree = 255;   // direction code of a free mover

  struct Mover {
    float m_fPosition[3];
    float m_fDirection[3];
    BYTE m_byDirection;
  };

  CVym_PictureMove_Render();
  ~CVym_PictureMove_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_PictureMove_Render(const CVym_PictureMove_Render&) = delete;
  CVym_PictureMove_Render& operator=(const CVym_PictureMove_Render&) = delete;

  void Tension2Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  // A textured box of half extents x, y, z showing u x v of the texture on every face, into the
  // dynamic buffers; false when they cannot take it.
  bool GenerateSolidCube(IDirect3DDevice8* device, float x, float y, float z, float u, float v);
  // A wire box of half extents x, y, z into the dynamic buffers.
  bool GenerateCube(IDirect3DDevice8* device, float x, float y, float z);
  // Any shape into the dynamic buffers as 32-byte vertices, the indices bound behind them.
  bool GenerateShape(IDirect3DDevice8* device, CDX8w52PrimObject& shape);
  // Spawns and moves the first count movers of pos for one frame.
  void MoveMovers(int pos, int count, float elapsed);
  void FreeMovers();

  CQel_EnumValue* m_pType = nullptr;            // "タイプ"
  CQel_EnumValue* m_pTransparent = nullptr;     // "透明"
  CQel_FloatValue* m_pBrightness = nullptr;     // "明るさ"
  CQel_FloatValue* m_pSpeed = nullptr;          // "速さ"
  CQel_PlugInCommValue* m_pPicture = nullptr;   // picture slot per pos
  DWORD m_dwPosNormTextVS = 0;
  DWORD m_dwPosNormTextNoNLVS = 0;
  DX8DynamicVB* m_pDynamicVB = nullptr;
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwVertexOffset = 0;  // bytes
  DWORD m_dwStartIndex = 0;
  float m_fBeat[2] = {0.0f, 0.0f};  // seconds since the last spawning beat
  Mover m_Mover[2][kMovers];
};
