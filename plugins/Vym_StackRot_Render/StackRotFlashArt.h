// The figure of the stack rot layer: the wriggling ribbon piled up copy after copy by a step
// of rotations and translations, in one of four figures.
#pragma once

#include "DX8w52Shape_FlashArt.h"

class CStackRotFlashArt : public CDX8w52Shape_FlashArt {
 public:
  explicit CStackRotFlashArt(int repeats);
  ~CStackRotFlashArt() override;

 protected:
  void SetInitWorldMatrix(float a, float b) override;
  void SetWorldMatrix(float a, float b) override;
  void FrameMove(float a, float b, D3DXVECTOR3* pPoints) override;

 public:
  float m_fTime = 0.0f;  // the figure's own clock
  int m_nType = 0;       // 0 "回帯", 1 "波", 2 "海月", 3 "光踊"
};
