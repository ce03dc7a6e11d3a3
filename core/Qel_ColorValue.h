// Kind 3: a colour per pos; pos 0 of a public value fades from base to target when a state is
// loaded.
#pragma once

#include "QelValueBase.h"
#include "d3dx/d3dx8math.h"

class CQel_ColorValue : public CQelValueBase {
 public:
  CQel_ColorValue();
  void PropertyLerp(int pos, float factor) override;
  bool Serialize(int pos, CArchive& ar) override;

  void SetColor(int pos, const D3DXCOLOR& color);
  void SetColor(const D3DXCOLOR& color);
  D3DXCOLOR GetColor(int pos, bool target = false) const;
  void SetColorForSerialize(int pos, const D3DXCOLOR& color);

  D3DXCOLOR m_Color[2];
  D3DXCOLOR m_Base;
  D3DXCOLOR m_Target;
};
