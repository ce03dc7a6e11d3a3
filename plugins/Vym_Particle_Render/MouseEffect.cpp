/*
 * Sprays particles from the arcball's last screen point: each Update rebuilds the source's
 * domains, gives the source a rate only while dragging, then runs the source and move actions.
 */
#include "MouseEffect.h"

#include "DX8ArcBall.h"
#include "MoveAction.h"
#include "ParticleSystem.h"
#include "SourceAction.h"

CMouseEffect::CMouseEffect() {
  SetActionCount(2);
  AddSource(CParticleDomain(CParticleDomain::kBlob, 0.0f, 0.0f, 0.0f, 3.0f), 0.0f, 8.0f, 0.0f);
  AddAction(new CMoveAction);
}

HRESULT CMouseEffect::Update(float elapsed) {
  if (!m_byActive) return 0;
  CDX8ArcBall* arcBall = m_pSystem ? static_cast<CParticleSystem*>(m_pSystem)->m_pArcBall : nullptr;
  const float mx = arcBall ? arcBall->m_fLastScreenX : 0.0f;
  const float my = arcBall ? arcBall->m_fLastScreenY : 0.0f;
  const bool dragging = arcBall && arcBall->IsBeingDragged();
  // With mx 0.5 and my 0.2, the source is placed at (-5, 13, 0).
  m_pSource->m_PositionDomain = CParticleDomain(CParticleDomain::kPoint, -10.0f * mx, 15.0f - 10.0f * my, 0.0f);
  if (dragging) {
    // If mx falls from 0.5 to 0.4 in one frame, the particles get an x speed of 2.
    m_pSource->m_VelocityDomain =
        CParticleDomain(CParticleDomain::kPoint, 20.0f * (m_fPrevX - mx), 20.0f * (m_fPrevY - my), 10.0f);
    m_pSource->m_fRate = 100.0f;
  } else {
    m_pSource->m_VelocityDomain = CParticleDomain(CParticleDomain::kBlob, 0.0f, 0.0f, 0.0f, 3.0f);
    // A zero rate makes the source emit nothing.
    m_pSource->m_fRate = 0.0f;
  }
  m_fPrevX = mx;
  m_fPrevY = my;
  return RunActions(elapsed);
}
