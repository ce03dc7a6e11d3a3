// A textured sky dome turning overhead.
#pragma once

#include "LandscapeScene.h"

// Sky dome scene; its turn angle lives in the base's m_fScene, so the class adds no fields.
class CDomeScene : public CLandscapeScene {
 public:
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
};
