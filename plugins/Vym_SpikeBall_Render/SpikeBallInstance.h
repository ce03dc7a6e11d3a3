// One ball of a group: where it stands and how it is turned.
#pragma once

class CSpikeBallInstance {
 public:
  CSpikeBallInstance();
  virtual ~CSpikeBallInstance();

  float m_fPosition[3] = {0.0f, 0.0f, 0.0f};
  float m_fYaw = 0.0f;  // radians
  float m_fPitch = 0.0f;
  float m_fRoll = 0.0f;
};
