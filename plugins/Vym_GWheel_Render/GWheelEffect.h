// The GWheel layer's effect: three rings of arc segments turning in pulses on the beat, or ten
// hexagons that fly in and settle in a honeycomb every eight beats.
#pragma once

#include <cmath>

#include "LayerEffect.h"

class CGWheelEffect : public CLayerEffect {
 public:
  static constexpr int kPointCount = 16;
  // one arc strip never takes more than the 360 vertices it locks
  static constexpr int kStripVertices = 360;

  CGWheelEffect();
  ~CGWheelEffect() override;
  void Reset(int pos) override;
  // The clocks are stepped in Render, at a speed set by the layer.
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;

  // ---- the figures' rules, shared with the tests
  // Inner radius of the outer ring at a sound level of 0..1 (the outer radius is 1.6).
  static float OuterRingInnerRadius(float level) { return 1.6f * (0.9f - 0.2f * level); }
  // Angles an arc strip writes for the span and step: 0, step, 2 step, ... up to the span.
  static int ArcAngleCount(float span, float step) {
    int n = 0;
    for (float theta = 0.0f; theta <= span && n < kStripVertices / 2; theta += step) ++n;
    return n;
  }
  // Where hexagon b of row a stands when it has settled by the share g from its point q.
  static D3DXVECTOR3 HexagonPosition(int a, int b, float g, const D3DXVECTOR3& q) {
    const float settledX = 8.2f * static_cast<float>(b) + ((a % 2) == 0 ? 4.1f : 0.0f) - 16.4f;
    const float settledZ = 7.1014047f * static_cast<float>(a) - 14.202809f;
    return D3DXVECTOR3(settledX * g + (1.0f - g) * q.x, (1.0f - g) * q.y, settledZ * g + (1.0f - g) * q.z);
  }

  float m_fAngle[2] = {0.0f, 0.0f};
  float m_fPhase[2] = {0.0f, 0.0f};
  D3DXVECTOR3 m_vPoints[kPointCount];
  float m_fParam[2][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};  // speed, brightness
  D3DXCOLOR m_WheelColor[2];

 private:
  void RenderWheel(int pos, IDirect3DDevice8* device, float time);
  void RenderHexagon(int pos, IDirect3DDevice8* device, float t);
  void ArcStrip(IDirect3DDevice8* device, float start, float span, float step, float r1, float r2, float y);
};
