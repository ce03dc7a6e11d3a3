// The base of the panel layer's effects: the frame steps and the panel type per pos.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CPanelEffectBase {
 public:
  CPanelEffectBase();
  virtual ~CPanelEffectBase();
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  virtual void Reset(int pos);

  CPanelEffectBase(const CPanelEffectBase&) = delete;
  CPanelEffectBase& operator=(const CPanelEffectBase&) = delete;

  BYTE m_byType[2] = {0, 0};  // 0 tiles, 1 row, 2 column
};
