// The panel wall: one textured quad drawn flat in clip space as a 4 x 4 grid of tiles, a row of
// three or an upward-scrolling column of five, each panel showing an older frame of the live
// input or the final output on all of them.
#pragma once

#include "PanelEffectBase.h"
#include "d3dx/d3dx8math.h"

class DX8DynamicVB;
class DX8DynamicIB;
class CQelCaptureMovieManager;

class CPanelGridEffect : public CPanelEffectBase {
 public:
  static constexpr int kTileRows = 4;
  static constexpr int kTileColumns = 4;
  static constexpr int kRowPanels = 3;
  static constexpr int kColumnPanels = 5;

  CPanelGridEffect();
  ~CPanelGridEffect() override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  void Reset(int pos) override;

  // The tile grid's scale divisor for an adjustment: 14 at 0, 4 at 1.
  static float TileDivisor(float adjustment) { return (1.0f - adjustment) * 10.0f + 4.0f; }
  // One column scroll step: half a unit a second, wrapped back into 0..2.
  static float ScrollStep(float scroll, float elapsed);

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 20-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;
  CQelCaptureMovieManager* m_pCaptureMovieManager = nullptr;
  DWORD m_dwBaseVertexIndex = 0;
  DWORD m_dwStartIndex = 0;
  BYTE m_byCapture[2] = {1, 1};  // 1: the capture ring, 0: the final output
  float m_fBrightness[2] = {1.0f, 1.0f};
  float m_fAdjustment[2] = {0.5f, 0.5f};
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matProjection;
  float m_fUExtent = 1.0f;
  float m_fVExtent = 1.0f;
  float m_fScroll[2] = {0.0f, 0.0f};

 private:
  bool BuildQuad(IDirect3DDevice8* device);
  void DrawTiles(int pos, IDirect3DDevice8* device, float b);
  void DrawRow(int pos, IDirect3DDevice8* device, float b);
  void DrawColumn(int pos, IDirect3DDevice8* device, float b, float elapsed);
  void DrawPanel(IDirect3DDevice8* device, int k, int r, float d);
  // Sets the world translation and draws the quad.
  void DrawAt(IDirect3DDevice8* device, float x, float y);
  // Sets panel i's image when each panel has its own; the final output is set once beforehand.
  void SetPanelImage(int pos, IDirect3DDevice8* device, int i);
  void SetFinalOutput(int pos, IDirect3DDevice8* device);
  static void SetColor(IDirect3DDevice8* device, float b);
};
