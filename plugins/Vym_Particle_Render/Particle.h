// One record of a particle pool: where it is, how it moves and how it fades over its life.
#pragma once

#include "d3dx/d3dx8math.h"
#include "win/types.h"

class CParticleEffect;

class CParticle {
 public:
  CParticle();
  virtual ~CParticle();
  virtual void OnKill();
  // Age -1, then OnKill.
  virtual void Kill();

  // At least 0.001 s, so the rates below stay finite.
  void SetLife(float life);
  // Stores the start and the change per second that reaches end at the end of the life.
  void SetColors(const D3DXCOLOR& start, const D3DXCOLOR& end);
  void SetSize(float start, float end);
  void Start() { m_fAge = 0.0f; }
  bool IsAlive() const { return m_fAge >= 0.0f; }

  BYTE m_byInUse = 0;
  CParticleEffect* m_pOwner = nullptr;
  float m_fLife = 0.0f;
  float m_fAge = -1.0f;  // negative: dead
  D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_vVelocity{0.0f, 0.0f, 0.0f};  // units per second
  D3DXCOLOR m_StartColor{0.0f, 0.0f, 0.0f, 0.0f};
  D3DXCOLOR m_ColorRate{0.0f, 0.0f, 0.0f, 0.0f};  // per second
  float m_fStartSize = 0.0f;
  float m_fSizeRate = 0.0f;  // per second
  D3DXVECTOR3 m_vCurrentPosition{0.0f, 0.0f, 0.0f};
  D3DXCOLOR m_CurrentColor{0.0f, 0.0f, 0.0f, 0.0f};
  float m_fCurrentSize = 0.0f;
};
