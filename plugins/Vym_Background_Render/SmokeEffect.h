// Grey noise that rises like smoke and loops seamlessly.
#pragma once

#include <cmath>

#include "BackgroundEffect.h"

class CSmokeEffect : public CBackgroundEffect {
 public:
  CSmokeEffect();
  ~CSmokeEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;

  // The loop's phase after a step: a phase above 1 loses whole units, 1 itself stays. Taken
  // in one step, so a huge step cannot stall the frame.
  static float WrapPhase(float phase) {
    if (!std::isfinite(phase)) return 0.0f;
    if (phase > 1.0f) phase -= std::ceil(phase - 1.0f);
    return phase;
  }
};
