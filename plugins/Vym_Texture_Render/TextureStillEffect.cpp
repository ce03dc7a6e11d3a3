/*
 * Draws the still motion of the texture layer: the base quad is scaled to fill the view, the
 * combined matrix goes to the shader, and the quad is then built and drawn.
 */
#include "TextureStillEffect.h"

#include "DX8Shader.h"

CTextureStillEffect::CTextureStillEffect() = default;
CTextureStillEffect::~CTextureStillEffect() = default;

LONG CTextureStillEffect::Render(int pos, IDirect3DDevice8* device, const D3DXMATRIXA16& view,
                                 const D3DXMATRIXA16& projection, float, float) {
  if (!device) return 0;
  // the 2 x 2 quad becomes 3.6 x 2.7: the whole 4:3 view at a distance of 5
  D3DXMATRIXA16 world;
  D3DXMatrixScaling(&world, 1.8f, 1.35f, 1.0f);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, projection);
  DWORD startIndex = 0;
  // Nothing is drawn when the quad cannot be built; the result is 0 either way.
  if (BuildQuad(pos, device, startIndex)) DrawQuad(device, startIndex);
  return 0;
}
