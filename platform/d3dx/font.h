// D3DX fonts: a GDI font drawn through the device as a textured, pre-transformed quad.
#pragma once

#include "d3d8/d3d8.h"
#include "win/gdi/gdi.h"
#include "win/types.h"

#ifndef DT_TOP
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#endif

struct ID3DXFont : public IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT Begin() = 0;
  // One line of text placed in rect by format (DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM);
  // DT_CALCRECT only measures, widening rect. Returns the text height, 0 on failure.
  virtual INT DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
using LPD3DXFONT = ID3DXFont*;

// The font keeps its own reference to the device; the caller keeps ownership of the GDI font,
// which must outlive the D3DX font.
HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, LPD3DXFONT* out);
