/*
 * Drives the fountain effect: the constructor builds a source, two orbit points, damping and
 * movement in the order they run each frame, and Update moves the emitter before handing its
 * position to EmitFrom.
 */
#include "EmitEffect.h"

#include <algorithm>

#include "DampingAction.h"
#include "MoveAction.h"
#include "ParticleDomain.h"
#include "OrbitPointAction.h"

CEmitEffect::CEmitEffect() {
  // Exactly five slots, one for the source and one for each of the four actions below; a sixth
  // AddAction would return E_FAIL.
  SetActionCount(5);
  AddSource(CParticleDomain(CParticleDomain::kBlob, 1.0f, -10.0f, 0.0f, 0.75f), 100.0f, 10.0f, 5.0f);
  AddAction(new COrbitPointAction(D3DXVECTOR3(2.0f, 15.0f, 3.0f), 100.0f, 100.0f, 99.0f));
  AddAction(new COrbitPointAction(D3DXVECTOR3(-2.0f, 15.0f, -3.0f), 100.0f, 0.1f, 99.0f));
  AddAction(new CDampingAction(D3DXVECTOR3(0.994f, 0.994f, 0.994f)));
  AddAction(new CMoveAction);
}

HRESULT CEmitEffect::Update(float elapsed) {
  if (!m_byActive) return 0;
  const float step = std::min(elapsed, 1.0f);
  m_vEmitter += m_vEmitterVelocity * step;
  if (m_vEmitter.x > 20.0f || m_vEmitter.x < -20.0f) m_vEmitterVelocity.x = -m_vEmitterVelocity.x;
  if (m_vEmitter.y > 30.0f || m_vEmitter.y < 10.0f) m_vEmitterVelocity.y = -m_vEmitterVelocity.y;
  if (m_vEmitter.z > 20.0f || m_vEmitter.z < -20.0f) m_vEmitterVelocity.z = -m_vEmitterVelocity.z;
  return EmitFrom(m_vEmitter, step);
}
