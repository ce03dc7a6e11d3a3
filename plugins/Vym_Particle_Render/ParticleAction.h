// One step an effect runs on its particles each frame.
#pragma once

class CParticleEffect;

class CParticleAction {
 public:
  virtual ~CParticleAction() = default;
  virtual void Execute(CParticleEffect* effect, float elapsed) = 0;
};
