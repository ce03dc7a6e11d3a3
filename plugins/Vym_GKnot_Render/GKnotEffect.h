// The GKnot layer's effect: one textured, sphere-mapped tube bent into a knot, turning about the
// view axis in bursts on the beat while the camera sways.
#pragma once

#include <cmath>

#include "LayerEffect.h"

class CDX8w52PrimObj_Knot;

class CGKnotEffect : public CLayerEffect {
 public:
  // the sphere-map shader's handle slot
  static constexpr int kShaderSlot = 3;

  CGKnotEffect();
  ~CGKnotEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;

  // ---- the figure's rules, shared with the tests
  // The knot of a frame: curve type, thickness (0..1) and winding (0..1) of the spiral.
  static void ShapeKnot(CDX8w52PrimObj_Knot& knot, int type, float thickness, float winding);

  float m_fAngle[2] = {0.0f, 0.0f};
  float m_fPhase[2] = {0.0f, 0.0f};
  // per pos: speed, thickness, winding
  float m_fParam[2][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};
