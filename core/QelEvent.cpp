/*
 * Start arms the timer; each Advance adds elapsed time, the value is that total times the rate,
 * and reaching 1 clamps it, ends the run and sets the once-read end flag.
 */
#include "QelEvent.h"

CQelEvent::~CQelEvent() = default;

void CQelEvent::SetLife(float life) {
  // Floored so the rate stays finite; e.g. life 0.5 gives rate 2, reaching 1 after 0.5 s of
  // advances.
  if (life < 0.01f) life = 0.01f;
  m_fRate = 1.0f / life;
  m_fStartTime = -1.0f;
  m_fValue = 0.0f;
}

void CQelEvent::Start(float time) {
  m_fStartTime = time;
  m_fElapsed = 0.0f;
  m_fValue = 0.0f;
  m_bEnded = false;
}

void CQelEvent::Stop() {
  m_fStartTime = -1.0f;
  m_fElapsed = 0.0f;
  m_fValue = 0.0f;
  m_bEnded = false;
}

void CQelEvent::Finish() {
  Stop();
  m_fValue = 1.0f;
}

bool CQelEvent::IsDead() {
  const bool ended = m_bEnded;
  m_bEnded = false;
  return ended;
}

void CQelEvent::Advance(float elapsed) {
  if (m_fStartTime < 0.0f) return;
  m_fElapsed += elapsed;
  m_fValue = m_fElapsed * m_fRate;
  if (m_fValue > 1.0f) {
    m_fValue = 1.0f;
    m_fStartTime = -1.0f;
    m_bEnded = true;
  }
}
