// The rings of the texture ring layer: one ring per pos drawn at many anchors that drift
// through space, seen by a camera swinging round them, swelling with the sound.
#pragma once

#include <vector>

#include "TextureRingLine.h"
#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class DX8DynamicVB;
class DX8DynamicIB;

class CTextureRingEffect {
 public:
  static constexpr int kAnchorNum[2] = {30, 16};

  CTextureRingEffect();
  virtual ~CTextureRingEffect();
  // Writes the frame's camera into view.
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, D3DXMATRIXA16& view, const D3DXMATRIXA16& projection,
                         float time, float elapsed);
  virtual void Reset(int pos);

  CTextureRingEffect(const CTextureRingEffect&) = delete;
  CTextureRingEffect& operator=(const CTextureRingEffect&) = delete;

  CTextureRingLine m_Ring[2];
  std::vector<D3DXVECTOR3> m_vAnchor[2];
  float m_fSmoothLevel[2] = {0.0f, 0.0f};
  DX8DynamicVB* m_pDynamicVB = nullptr;
  DX8DynamicIB* m_pDynamicIB = nullptr;
  float m_fTempo = 0.0f;
  float m_fSoundLevel = 0.0f;
  float m_fSpeed[2] = {0.0f, 0.0f};
  float m_fDiameter[2] = {0.0f, 0.0f};
  float m_fAngle[2] = {0.0f, 0.0f};
};
