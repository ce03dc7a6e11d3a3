// A pool of particles shared by a set of effects, and the point buffer they are drawn from.
// Everything is allocated once; effects take particles from the pool and reuse their dead ones.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CParticle;
class CParticleEffect;
class CDX8PointSpriteVertex;

// One drawn particle: position, point size, colour.
struct ParticlePointVertex {
  float x, y, z;
  float size;
  DWORD color;
};
static_assert(sizeof(ParticlePointVertex) == 20);

class CParticleSystemBase {
 public:
  static constexpr DWORD kVertexFVF = D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE;

  CParticleSystemBase();
  virtual CParticle* CreateParticle();
  // Writes the vertices of the live particles; returns their count.
  virtual int FillVertices(ParticlePointVertex* vertices);
  virtual ~CParticleSystemBase();
  // A point buffer of one vertex per pool particle.
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  CParticleSystemBase(const CParticleSystemBase&) = delete;
  CParticleSystemBase& operator=(const CParticleSystemBase&) = delete;

  // The pool and the effect slots, made once.
  void Allocate(int particleCount, int effectSlots);
  // The first empty slot takes the effect; E_FAIL when none is left.
  HRESULT AddEffect(CParticleEffect* effect);
  // The first pool particle not in use, now marked; null when all are taken.
  CParticle* TakeFromPool();
  void ReturnToPool(CParticle* particle);
  void RunEffects(float elapsed);
  // E_FAIL when the buffer cannot be locked; 0 without a live particle.
  HRESULT Draw(IDirect3DDevice8* device);

  int m_iEffectSlots = 0;
  CParticleEffect** m_ppEffects = nullptr;  // not owned
  CDX8PointSpriteVertex* m_pVertex = nullptr;
  int m_iParticleCount = 0;
  CParticle** m_ppParticles = nullptr;
  bool m_bFixedFunction = false;
  DWORD m_dwShader = 0;
};
