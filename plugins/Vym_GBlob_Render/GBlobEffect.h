// The GBlob layer's effect: a breathing super-ellipsoid with a rim-lit shell, a lattice of
// tentacles with wire outlines in the sound's colours, or a wobbling sphere-mapped blob; on every
// beat the camera's look-at point jumps sideways by an amount that grows with the sound.
#pragma once

#include "LayerEffect.h"

class CBlobShape;
class CStreamedSuperEllipse;
class CCubeTentacle;

class CGBlobEffect : public CLayerEffect {
 public:
  // The handle slots, in the order the layer queries them.
  enum {
    kShaderLit = 0,        // GUID_POSNORMTEXT_VS
    kShaderNoLight = 1,    // GUID_POSNORMTEXT_NO_NL_VS
    kShaderSphereMap = 2,  // GUID_POSNORMTEXT_SPHEREMAP_VS
    kShaderRimLight = 3,   // the library's resource 5000
    kShaderReflection = 4, // resource 5002
    kShaderMix = 5,        // resource 5003 (pixel)
  };
  // How far a beat may move the look-at point, per unit of (random - 0.5) x level x jump.
  static constexpr float kJumpSuperEllipse = 4.0f;
  static constexpr float kJumpTentacles = 20.0f;
  static constexpr float kJumpBlob = 120.0f;

  CGBlobEffect();
  ~CGBlobEffect() override;
  // Clock, follower, beat timer and camera of pos.
  void Reset(int pos) override;
  // The beat timer runs on wall time; the clock and the follower at 2 x the speed.
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  // The projection, the three shapes on the engine's buffers, the tentacle's matrix stack.
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;

  // ---- the rules of the figures, shared with the tests
  // True once the beat timer of pos has passed a beat, which restarts it.
  bool TakeBeat(int pos);
  // The spectrum colour: bins 96, 224 and 384 (0.1 each without a spectrum).
  D3DXVECTOR3 SpectrumColor() const;
  // The sideways jump of the look-at point for a random number r of 0..32767.
  static float Jump(int r, float level, float amount, float scale) {
    return (static_cast<float>(r) / 32767.0f - 0.5f) * level * amount * scale;
  }
  // The super-ellipsoid's exponents at clock t, solid pass and shell pass.
  static D3DXVECTOR2 SolidExponents(float t);
  static D3DXVECTOR2 ShellExponents(float t);

  float Brightness(int pos) const { return m_Color[pos].a; }
  float Speed(int pos) const { return m_fPair[pos][0]; }
  float JumpAmount(int pos) const { return m_fPair[pos][1]; }

  CBlobShape* m_pBlobShape = nullptr;
  CStreamedSuperEllipse* m_pSuperEllipse = nullptr;
  CCubeTentacle* m_pTentacle = nullptr;
  float m_fBeatTimer[2] = {0.0f, 0.0f};

 private:
  void RenderSuperEllipse(int pos, IDirect3DDevice8* device);
  void RenderTentacles(int pos, IDirect3DDevice8* device, float elapsed);
  void RenderBlob(int pos, IDirect3DDevice8* device, float time);
  void DeleteShapes();
  // One shape of the tentacle figure generated into the dynamic buffers; false without room.
  bool StreamCube(bool wire);
  void LookAt(int pos);
};
