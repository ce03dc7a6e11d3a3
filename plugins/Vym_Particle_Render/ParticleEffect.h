// One kind of particle motion: a list of the particles it owns and the actions run on them.
#pragma once

#include "d3dx/d3dx8math.h"
#include "win/types.h"

class CParticle;
class CParticleAction;
class CParticleSystemBase;
class CSourceAction;
class CParticleDomain;

class CParticleEffect {
 public:
  CParticleEffect();
  virtual ~CParticleEffect();
  // While active: each action in order, up to the first empty slot.
  virtual HRESULT Update(float elapsed);
  // Kills every listed particle and gives it back to the pool; the list keeps its pointers.
  virtual void Reset();
  virtual void Activate();

  CParticleEffect(const CParticleEffect&) = delete;
  CParticleEffect& operator=(const CParticleEffect&) = delete;

  void SetCapacity(int capacity);
  void SetActionCount(int count);
  // The first empty slot takes (and owns) the action; E_FAIL when none is left.
  HRESULT AddAction(CParticleAction* action);
  HRESULT RunActions(float elapsed);

  // A dead listed particle, else one from the pool stored in the first empty slot, else null.
  CParticle* GetFreeParticle();
  CParticle* AddParticle(const D3DXVECTOR3& position, float startSize, float endSize, const D3DXVECTOR3& velocity,
                         const D3DXCOLOR& startColor, const D3DXCOLOR& endColor, float life);
  // The slot's particle, taken from the pool when the slot is empty (null when the pool is).
  CParticle* TakeSlot(int slot);
  // The emitting effects' source: size 500, fading to black; added as the next action.
  CSourceAction* AddSource(const CParticleDomain& velocity, float rate, float lifeMean, float lifeSpread);
  // The source emits from the point this frame; then the actions run.
  HRESULT EmitFrom(const D3DXVECTOR3& point, float elapsed);

  CParticleSystemBase* m_pSystem = nullptr;
  int m_iCapacity = 0;
  CParticle** m_ppParticles = nullptr;
  int m_iActionCount = 0;
  CParticleAction** m_ppActions = nullptr;
  BYTE m_byActive = 1;
  CSourceAction* m_pSource = nullptr;
  D3DXCOLOR m_Color{1.0f, 1.0f, 1.0f, 1.0f};
};
