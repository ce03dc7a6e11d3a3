// The rail layer's effect: per pos a network of rails growing over flat ground, rebuilt every
// 20 seconds, a camera chasing the tip of one rail from one of four viewpoints, a dimmer echo of
// the network, and on the output a head-up line with the camera position.
#pragma once

#include <string>

#include "LayerEffect.h"

class CRailBranch;
class CRailTrack;

class CRailEffect : public CLayerEffect {
 public:
  static constexpr float kLife = 20.0f;  // seconds of one network
  static constexpr int kCameraCount = 4;

  // What a viewpoint adds to the chased tip (d), to the moved target for the eye (e), where the
  // echo is moved to (m) and how bright it is (k).
  struct Camera {
    D3DXVECTOR3 target, eye, echo;
    float echoFactor;
  };

  CRailEffect();
  ~CRailEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;

  // ---- the rules of the picture, shared with the tests
  // The share of the colour at time T of the network's life: fading in over 4 s, out over the
  // last 4.
  static float Fade(float t);
  // The viewpoint of "カメラ" index (an unknown index looks ahead, as index 0), at time t, with
  // the clock of pos.
  static Camera CameraOf(int index, float t, float clock);
  // Points the camera of pos at the chased tip, as the viewpoint of selection[pos] has it.
  void AimCamera(int pos, float time);
  // The head-up line of a camera position.
  static std::string HeadUpLine(const D3DXVECTOR3& eye);

  CRailBranch* m_pRoot[2] = {nullptr, nullptr};
  CRailTrack* m_pFollowed[2] = {nullptr, nullptr};
  float m_fClock[2] = {0.0f, 0.0f};

 private:
  void DropNetwork(int pos);
};
