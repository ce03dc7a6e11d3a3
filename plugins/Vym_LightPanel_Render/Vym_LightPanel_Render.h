// The light panel layer: an 11 x 11 board of panels that light up at random with the live
// picture and fade out, light bars running along the grid lines of a lit panel's row and column.
#pragma once

#include "QelRenderBase.h"
#include "d3dx/d3dx8math.h"

class CQel_EnumValue;
class CQel_FloatValue;
class CQel_ColorValue;
class DX8DynamicVB;
class DX8DynamicIB;
class CDX8w52PrimObject;

class CVym_LightPanel_Render : public CQelRenderBase {
 public:
  static constexpr int kBoardSide = 11;
  static constexpr int kPanels = kBoardSide * kBoardSide;

  // Board cell k: column k mod 11, row k div 11.
  struct Panel {
    float m_fLife = -1.0f;  // below 0: dark; lit from 0, dark again after 4
    D3DXVECTOR3 m_vStart[4];  // where the bars of the column (0, 1) and the row (2, 3) set out
    D3DXVECTOR3 m_vCenter;
    float m_fTravel = 0.0f;  // how far the bars have run
  };

  CVym_LightPanel_Render();
  ~CVym_LightPanel_Render() override;
  void SetProperty(CQelMixerBase* mixer) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, CQelMixerBase* mixer, float time, float elapsed) override;
  HRESULT InitDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device) override;

  CVym_LightPanel_Render(const CVym_LightPanel_Render&) = delete;
  CVym_LightPanel_Render& operator=(const CVym_LightPanel_Render&) = delete;

  D3DXMATRIXA16 m_matProjection;
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matBoard;
  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 20-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwFlatBillboardVS = 0;
  float m_fCameraAngle[2] = {0.0f, 0.0f};
  Panel m_Panel[kPanels];

  CQel_EnumValue* m_pInput = nullptr;         // "入力"
  CQel_ColorValue* m_pLineColor = nullptr;    // "ライン色"
  CQel_FloatValue* m_pSpeed = nullptr;        // "回転速度"
  CQel_FloatValue* m_pBirthRate = nullptr;    // "パネル発生率"
  CQel_FloatValue* m_pDecayRate = nullptr;    // "パネル減衰率"
  CQel_EnumValue* m_pCamera = nullptr;        // "カメラ"
  CQel_EnumValue* m_pTransmission = nullptr;  // "伝送ｴﾌｪｸﾄ"

 private:
  void RegisterPanel();
  void PrimitivePanelRender(IDirect3DDevice8* device, const D3DXVECTOR3& position, DWORD startIndex);
  void PrimitiveCubeRender(IDirect3DDevice8* device, const D3DXVECTOR3& position, DWORD startIndex);
  // A shape of the dynamic buffers at position on the board (then scaled by the board matrix).
  void DrawOnBoard(IDirect3DDevice8* device, const D3DXVECTOR3& position, DWORD startIndex, UINT vertices,
                   UINT triangles);
  // Writes the generator's vertices and indices into the dynamic buffers and binds them; false
  // (nothing bound) when the buffers cannot take them this frame.
  bool Generate(IDirect3DDevice8* device, CDX8w52PrimObject& shape, DWORD& startIndex);
  void DrawGrid(IDirect3DDevice8* device);
};
