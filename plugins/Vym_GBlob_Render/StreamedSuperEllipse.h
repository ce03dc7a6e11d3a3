// The super-ellipsoid streamed strip by strip through the engine's dynamic vertex buffer, each
// strip drawn as soon as it is written.
#pragma once

#include <vector>

#include "DX8w52PrimObj_SuperEllipse.h"

class DX8DynamicVB;

class CStreamedSuperEllipse : public CDX8w52PrimObj_SuperEllipse {
 public:
  explicit CStreamedSuperEllipse(DX8DynamicVB* vertices);
  ~CStreamedSuperEllipse() override;

  // Stream 0 = the dynamic buffer, then every strip written and drawn.
  void Draw(IDirect3DDevice8* device);
  void OnLockStart(void*& out) override;
  void OnLockEnd() override;

  // Vertices of one strip at the current divisions.
  int StripVertexCount() const { return 2 * (m_nDivision + 1); }

  // Strips drawn by the last Draw (the rest had no room).
  int m_nStripsDrawn = 0;

 private:
  DX8DynamicVB* m_pVB;  // the engine's, not owned
  IDirect3DDevice8* m_pDevice = nullptr;
  DWORD m_dwStripStart = 0;  // first vertex of the current strip
  bool m_bLocked = false;
  // A strip that gets no room in the buffer is written here and not drawn.
  std::vector<BYTE> m_Scratch;
};
