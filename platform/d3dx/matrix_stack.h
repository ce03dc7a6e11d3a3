// The D3DX matrix stack: a stack of world matrices that figures build step by step.
// Every operation without "Local" multiplies the top on the right (top = top × M), so it acts
// after what is already on the top; the "Local" forms multiply on the left (top = M × top).
#pragma once

#include "d3dx/d3dx8math.h"

struct ID3DXMatrixStack : public IUnknown {
  // Drops the top; the last matrix is never popped (E_FAIL then, the top stays).
  virtual HRESULT Pop() = 0;
  // Pushes a copy of the top.
  virtual HRESULT Push() = 0;
  virtual HRESULT LoadIdentity() = 0;
  virtual HRESULT LoadMatrix(const D3DXMATRIX* pM) = 0;
  virtual HRESULT MultMatrix(const D3DXMATRIX* pM) = 0;
  virtual HRESULT MultMatrixLocal(const D3DXMATRIX* pM) = 0;
  virtual HRESULT RotateAxis(const D3DXVECTOR3* pV, FLOAT angle) = 0;
  virtual HRESULT RotateAxisLocal(const D3DXVECTOR3* pV, FLOAT angle) = 0;
  virtual HRESULT RotateYawPitchRoll(FLOAT yaw, FLOAT pitch, FLOAT roll) = 0;
  virtual HRESULT RotateYawPitchRollLocal(FLOAT yaw, FLOAT pitch, FLOAT roll) = 0;
  virtual HRESULT Scale(FLOAT x, FLOAT y, FLOAT z) = 0;
  virtual HRESULT ScaleLocal(FLOAT x, FLOAT y, FLOAT z) = 0;
  virtual HRESULT Translate(FLOAT x, FLOAT y, FLOAT z) = 0;
  virtual HRESULT TranslateLocal(FLOAT x, FLOAT y, FLOAT z) = 0;
  virtual D3DXMATRIX* GetTop() = 0;
};
using LPD3DXMATRIXSTACK = ID3DXMatrixStack*;

// A new stack holding one identity matrix, with one reference. Flags are unused (0).
HRESULT D3DXCreateMatrixStack(DWORD Flags, LPD3DXMATRIXSTACK* ppStack);
