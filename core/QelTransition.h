// Draws the change from the frozen last frame of the old scene to the live new scene into the
// pos-0 back buffer, with one of ten effects, while the engine's transition runs.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CQelRenderEngine;
class DX8DynamicVB;
class DX8DynamicIB;
struct CQelTileWriter;

class CQelTransition {
 public:
  CQelTransition();
  virtual ~CQelTransition();
  CQelTransition(const CQelTransition&) = delete;
  CQelTransition& operator=(const CQelTransition&) = delete;

  void SetRenderEngine(CQelRenderEngine* engine) { m_pRenderEngine = engine; }
  // Selects the effect, sets the root effect it needs and flips the engine's pos-0 texture.
  void Start(int type);
  // No effect under way, and the turn of the scroll and cube directions from its first.
  void Reset() {
    m_iType = 0;
    m_fProgress = 0.0f;
    m_iVariant = 0;
  }
  void SetProgress(float v) { m_fProgress = v; }
  int GetType() const { return m_iType; }
  float GetProgress() const { return m_fProgress; }
  int GetVariant() const { return m_iVariant; }

  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  HRESULT Render(IDirect3DDevice8* device);

 private:
  void Billboard(IDirect3DDevice8* device, IDirect3DTexture8* texture, float alpha, float dx = 0.0f,
                 float dy = 0.0f);
  void DrawTiles(IDirect3DDevice8* device, IDirect3DTexture8* texture, const CQelTileWriter& tiles);
  void Bands(IDirect3DDevice8* device, IDirect3DTexture8* texture);
  void Cube(IDirect3DDevice8* device, IDirect3DTexture8* oldScene, IDirect3DTexture8* newScene);
  void Squares(IDirect3DDevice8* device, IDirect3DTexture8* texture);
  void Mosaic(IDirect3DDevice8* device, IDirect3DTexture8* texture, int columns);
  void SetColor(IDirect3DDevice8* device, float alpha);

  CQelRenderEngine* m_pRenderEngine = nullptr;
  int m_iType = 0;
  float m_fProgress = 0.0f;
  int m_iVariant = 0;
  DX8DynamicVB* m_pVB = nullptr;
  DX8DynamicIB* m_pIB = nullptr;
  DWORD m_dwFlatBillboardVS = 0;
};
