// The head-up text of the rail, cube and wire layers: a short status line printed into a texture
// font and drawn as one quad, one unit high, in front of the scene.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class CDX8AdvancedFont;
class CLayerEffect;
class CQelRenderBase;
class DX8DynamicVB;
class DX8DynamicIB;

namespace headup {

// The quad of the text the font holds: its width in units (height 1) and the share of the
// texture the text covers across and down.
struct Quad {
  float width = 0.0f;
  float umax = 0.0f;
  float vmax = 0.0f;
};

// The font of the head-up text from the engine's font cache of the layer: "Arial" 16 pixels
// high in a 256 x 16 texture, one object for every layer that asks. A failure of the cache is
// returned; a layer without an engine gets none and 0.
HRESULT QueryFont(CQelRenderBase* layer, IDirect3DDevice8* device, CDX8AdvancedFont*& font);

// False when the font has no measured text yet (nothing to draw).
bool QuadOf(const CDX8AdvancedFont& font, Quad& quad);

// What the overlay draws with: the effect's dynamic buffers (32-byte vertices), the shader that
// takes its colour from c25, the effect's projection and the font.
struct Target {
  DX8DynamicVB* vb = nullptr;
  DX8DynamicIB* ib = nullptr;
  DWORD vertexShader = 0;
  const D3DXMATRIXA16* projection = nullptr;
  CDX8AdvancedFont* font = nullptr;
};

// The effects keep the buffers, the shader in their second slot, the projection and the font in
// their second pointer slot.
Target TargetOf(CLayerEffect& effect);

// Prints text into the font and draws it, white, centred on position as seen from (0, 0, -40).
// Leaves culling counter-clockwise and depth on. Without a font, buffers or room in them the
// line is left out (E_FAIL), and the picture goes on.
HRESULT Draw(IDirect3DDevice8* device, const Target& target, const D3DXVECTOR3& position, const char* text);

}  // namespace headup
