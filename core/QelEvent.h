// A one-shot timer whose value rises linearly from 0 to 1 over its life; advanced once per
// output frame by the event manager.
#pragma once

#include <atomic>

class CQelEvent {
 public:
  CQelEvent() = default;
  virtual ~CQelEvent();

  void SetLife(float life);
  void Start(float time);
  // Ends a run where it is, without the end a run that has run its life reports.
  void Stop();
  // Ends a run at its end, as if it had run its life, again without the end to report.
  void Finish();
  float GetValue() const { return m_fValue; }
  bool IsAlive() const { return m_fStartTime >= 0.0f; }
  // True once per run, after the run has ended.
  bool IsDead();

 private:
  friend class CQelEventManager;
  void Advance(float elapsed);

  // Whether it runs is read on the UI thread for the take player's meter.
  std::atomic<float> m_fStartTime{-1.0f};
  float m_fRate = 0.0f;
  float m_fElapsed = 0.0f;
  float m_fValue = 0.0f;
  bool m_bEnded = false;
};
