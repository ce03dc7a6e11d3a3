// The light ribbon layer's effect: glowing arcs in random orientations that swirl along their
// circles with the sound, widen with it and take their colour from three spectrum bands.
#pragma once

#include <memory>

#include "RibbonArc.h"
#include "RibbonLine.h"
#include "SimpleLayerEffect.h"

class CRibbonEffect : public CSimpleLayerEffect {
 public:
  static constexpr int kOutputRibbons = 50;
  static constexpr int kPointNum = CRibbonArc::kPointNum;
  static constexpr float kStepPerLength = 0.174533f;  // 10 degrees

  CRibbonEffect();
  ~CRibbonEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;

  // count ribbons for the output and count / 4 for the preview, each placed at random.
  void SetRibbonCount(int count);
  // The colour of pos's ribbons: three spectrum bands scaled by 3 x brightness.
  D3DXCOLOR RibbonColor(int pos) const;
  // The camera at time.
  static D3DXVECTOR3 CameraEye(float time);

  float m_fRotationSpeed[2] = {0.0f, 0.0f};
  float m_fLength[2] = {0.0f, 0.0f};
  float m_fBrightness[2] = {0.0f, 0.0f};
  std::unique_ptr<CRibbonLine> m_pLine;  // while the device objects exist
  std::unique_ptr<CRibbonArc[]> m_pRibbons[2];
  int m_nRibbonNum[2] = {0, 0};
  float m_fSmoothLevel[2] = {0.0f, 0.0f};
  float m_fArcAngle[2] = {0.0f, 0.0f};
};
