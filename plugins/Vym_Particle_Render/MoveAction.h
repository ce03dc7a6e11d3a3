// Ages the effect's live particles, moves them by their velocity and kills them at their life's end.
#pragma once

#include "ParticleAction.h"

class CMoveAction : public CParticleAction {
 public:
  void Execute(CParticleEffect* effect, float elapsed) override;
};
