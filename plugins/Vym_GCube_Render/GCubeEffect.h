// The GCube layer's effect: a textured cube spinning as fast as the sound is loud about an axis
// picked anew on every beat, trailed by fading wire-frame afterimages while there is sound, and a
// head-up line naming the axis.
#pragma once

#include <string>

#include "LayerEffect.h"

class CGCubeEffect : public CLayerEffect {
 public:
  static constexpr int kAxisCount = 6;
  static constexpr int kOutputAfterimages = 40;
  static constexpr int kPreviewAfterimages = 10;
  static constexpr float kSilence = 0.01f;  // below this follower level the cube stands still

  CGCubeEffect();
  ~CGCubeEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;

  // ---- the shape builders: a toolkit cube or wire cube generated into the dynamic buffers, its
  // byte offset and index offset left in the offset words; false (offsets 0) without room.
  bool BuildSolidCube(float sx, float sy, float sz, float su, float sv);
  using CLayerEffect::BuildWireCube;
  bool BuildWireCube(float s) { return BuildWireCube(s, s, s); }

  // ---- the rules of the picture, shared with the tests
  // The turn of axis (0..5) by angle: about y, x or z, each either way.
  static D3DXMATRIXA16 AxisRotation(BYTE axis, float angle);
  // The head-up line of an axis for the value printed, and where it stands.
  static std::string HeadUpLine(BYTE axis, float value, D3DXVECTOR3& position);
  // The beat of pos: when a beat has passed, restarts its clock and picks a new axis and
  // horizontal offset of the camera target. True on a beat.
  bool TakeBeat(int pos);

  BYTE m_byAxis[2] = {0, 0};
  float m_fAngle[2] = {0.0f, 0.0f};
};
