// A textured ground and a mirrored ceiling meeting at a horizon that rushes towards the viewer.
#pragma once

#include "LandscapeScene.h"

class CHorizonScene : public CLandscapeScene {
 public:
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
};
