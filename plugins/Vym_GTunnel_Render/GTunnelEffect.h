// The GTunnel layer's effect: a straight tunnel whose texture scrolls with its clock, or a
// winding flight through a knot-shaped tube, one knot per pos.
#pragma once

#include "LayerEffect.h"

class CDX8w52PrimObj_Knot;
struct CDX8w52PrimObjectVertex;

class CGTunnelEffect : public CLayerEffect {
 public:
  // The straight tunnel: 33 rings of 33 vertices (the seam vertex repeats the first).
  static constexpr int kRingCount = 33;
  static constexpr int kStraightVertices = kRingCount * kRingCount;      // 1089
  static constexpr int kStraightIndices = 6 * (kRingCount - 1) * (kRingCount - 1);  // 6144

  CGTunnelEffect();
  ~CGTunnelEffect() override;
  // Clears the clock of pos and the flight of both pos.
  void Reset(int pos) override;
  // The straight tunnel's clock runs at 100 x the speed; the sound follower is not used.
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;

  // ---- the tunnels' rules, shared with the tests
  // Texture coordinates of column i, ring j at clock t: a sway across, a scroll along.
  static D3DXVECTOR2 StraightUV(int i, int j, float t);
  // The straight tunnel at clock t: kStraightVertices vertices and kStraightIndices indices.
  static void BuildStraightTunnel(CDX8w52PrimObjectVertex* vertices, WORD* indices, float t);
  // Moves the flight of pos on by elapsed seconds at the speed of pos; returns the step (curve
  // share per second). The position wraps once per frame.
  float AdvanceFlight(int pos, float elapsed);
  // Curve share per second of the winding flight at a speed.
  static float FlightStep(float speed) { return speed * 0.08f + 0.001f; }

  CDX8w52PrimObj_Knot* m_pKnot[2];
  float m_fU[2] = {0.0f, 0.0f};  // the camera's place on the knot curve

 private:
  void RenderStraight(int pos, IDirect3DDevice8* device);
  void RenderWinding(int pos, IDirect3DDevice8* device, float elapsed);
  float Brightness(int pos) const { return m_Color[pos].r; }
  float Speed(int pos) const { return m_fPair[pos][0]; }
};
