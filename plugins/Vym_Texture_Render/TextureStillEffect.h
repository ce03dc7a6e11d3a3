// The still motion of the texture layer: the image fills the 4:3 view.
#pragma once

#include "TextureEffect.h"

class CTextureStillEffect : public CTextureEffect {
 public:
  CTextureStillEffect();
  ~CTextureStillEffect() override;
  LONG Render(int pos, IDirect3DDevice8* device, const D3DXMATRIXA16& view, const D3DXMATRIXA16& projection,
              float time, float elapsed) override;
};
