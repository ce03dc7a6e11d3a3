// The GGear layer's effect: six trains of three meshed gears along a diagonal, turning in bursts
// on the beat, seen from one of three camera positions.
#pragma once

#include <cmath>

#include "LayerEffect.h"

class CGGearEffect : public CLayerEffect {
 public:
  // 20 teeth: 26 x 20 + 12 vertices and 30 x 20 + 12 indices
  static constexpr int kTeeth = 20;
  static constexpr DWORD kGearVertices = 532;
  static constexpr DWORD kGearIndices = 612;
  static constexpr int kTrains = 6;
  static constexpr int kCameraCount = 3;

  CGGearEffect();
  ~CGGearEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;

  // ---- the figure's rules, shared with the tests
  // Camera positions by the "カメラ" index, and the centres of the three gears of a train.
  static const D3DXVECTOR3* CameraPositions();
  static const D3DXVECTOR3* GearCentres();
  // The eye of a camera index, moved along the diagonal by the fine adjustment (0.5 = none) and
  // swaying by 0.1 on x with the time. False for an index without a camera.
  static bool CameraEye(int camera, float adjust, float time, D3DXVECTOR3& eye);
  // World matrix of gear i (0..2) of train g (0..5): the middle gear turns by the angle, the two
  // others the other way and a little behind so that the teeth mesh.
  static void GearWorld(D3DXMATRIXA16& world, int g, int i, float angle);

  float m_fAngle[2] = {0.0f, 0.0f};
  float m_fPhase[2] = {0.0f, 0.0f};
  // per pos: speed, thickness, tooth height, fine adjustment
  float m_fParam[2][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
};
