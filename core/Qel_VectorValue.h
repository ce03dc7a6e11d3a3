// Kind 5: a three-component vector per pos; fades like the float, component by component.
#pragma once

#include "QelValueBase.h"
#include "d3dx/d3dx8math.h"

class CQel_VectorValue : public CQelValueBase {
 public:
  CQel_VectorValue();
  void PropertyLerp(int pos, float factor) override;
  bool Serialize(int pos, CArchive& ar) override;

  const D3DXVECTOR3& SetValue(int pos, const D3DXVECTOR3& value);
  const D3DXVECTOR3& SetValue(const D3DXVECTOR3& value);
  D3DXVECTOR3 GetValue(int pos, bool target = false) const;
  void SetValueForSerialize(int pos, const D3DXVECTOR3& value);

  D3DXVECTOR3 m_vValue[2];
  D3DXVECTOR3 m_vBase;
  D3DXVECTOR3 m_vDelta;
};
