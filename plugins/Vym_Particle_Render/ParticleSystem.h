// The particle system of one pos: the seven motions on one pool, the camera of each motion,
// and the inputs the layer copies in every frame.
#pragma once

#include "ParticleSystemBase.h"
#include "d3dx/d3dx8math.h"

class CDX8ArcBall;

class CParticleSystem : public CParticleSystemBase {
 public:
  static constexpr int kTypeCount = 7;
  static constexpr int kParticleCount = 2000;

  CParticleSystem();
  int FillVertices(ParticlePointVertex* vertices) override;
  ~CParticleSystem() override;

  // Stops every motion and starts the chosen one; an index beyond the motions changes nothing.
  void SetType(int type);
  // Camera of the current motion, then every motion's step, then the current motion takes the
  // operator's colour. The device may be null (no constants are set then).
  void Update(IDirect3DDevice8* device, float time, float elapsed);
  // The world matrix, eye and look-at point of a motion at time t.
  static void Camera(int type, float t, D3DXMATRIXA16& world, D3DXVECTOR3& eye, D3DXVECTOR3& lookAt);
  // The ARGB of a particle colour at a brightness, as the point vertices carry it.
  static DWORD VertexColor(const D3DXCOLOR& color, float brightness);

  D3DXMATRIXA16 m_matProjection;
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matWorld;
  float m_fPointScale = 2.0f;
  CParticleEffect* m_pEffectTable[kTypeCount];
  int m_iType = 0;
  CDX8ArcBall* m_pArcBall = nullptr;
  short* m_pSampleBuffer = nullptr;
  float m_fSoundLevel = 0.0f;
  float m_fColorful = 0.0f;
  D3DXCOLOR m_Color{1.0f, 1.0f, 1.0f, 0.0f};
  float m_fBrightness = 1.0f;
};
