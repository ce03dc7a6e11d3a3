#include "QelEnvelop_KeyFramedParam.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "QelEnvelopStream.h"

CQelEnvelop_KeyFramedParam::~CQelEnvelop_KeyFramedParam() { clear(); }

void CQelEnvelop_KeyFramedParam::clear() {
  for (int i = 0; i < m_arrayKeys.GetSize(); ++i) delete m_arrayKeys[i];
  m_arrayKeys.RemoveAll();
}

int CQelEnvelop_KeyFramedParam::addKeyFrame(CQelEnvelop_KeyFrame* key) { return m_arrayKeys.Add(key); }

CQelEnvelop_KeyFrame* CQelEnvelop_KeyFramedParam::getKeyFrame(int index) const {
  if (index < 0 || index >= m_arrayKeys.GetSize()) return nullptr;
  return m_arrayKeys[index];
}

void CQelEnvelop_KeyFramedParam::normalize() {
  const int count = m_arrayKeys.GetSize();
  int gap = count;
  bool swapped = true;
  while (gap > 1 || swapped) {
    gap = gap * 10 / 13;
    if (gap < 1) gap = 1;
    swapped = false;
    for (int i = 0; i + gap < count; ++i) {
      if (m_arrayKeys[i]->m_iTime > m_arrayKeys[i + gap]->m_iTime) {
        std::swap(m_arrayKeys[i], m_arrayKeys[i + gap]);
        swapped = true;
      }
    }
  }
  // A key that meets its predecessor's time moves one frame later, and the move carries on
  // through the keys it then meets.
  for (int i = 1; i < count; ++i) {
    if (m_arrayKeys[i]->m_iTime <= m_arrayKeys[i - 1]->m_iTime) m_arrayKeys[i]->m_iTime = m_arrayKeys[i - 1]->m_iTime + 1;
  }
}

float CQelEnvelop_KeyFramedParam::getValue(float t) const {
  const int count = m_arrayKeys.GetSize();
  if (count == 0) return 0.0f;
  if (t > static_cast<float>(m_arrayKeys[count - 1]->m_iTime)) return m_arrayKeys[count - 1]->m_fValue;
  int ki = 0;
  while (static_cast<float>(m_arrayKeys[ki]->m_iTime) < t) ++ki;
  const CQelEnvelop_KeyFrame& k = *m_arrayKeys[ki];
  // At or before the first key there is no segment to interpolate: its value holds (the ratio
  // below would be 0 / 0).
  if (ki == 0) return k.m_fValue;
  const CQelEnvelop_KeyFrame& p = *m_arrayKeys[ki - 1];
  const CQelEnvelop_KeyFrame& q = *m_arrayKeys[ki >= 2 ? ki - 2 : ki - 1];
  const CQelEnvelop_KeyFrame& n = *m_arrayKeys[ki + 1 < count ? ki + 1 : ki];
  const float span = static_cast<float>(k.m_iTime - p.m_iTime);
  if (span <= 0.0f) return k.m_fValue;  // keys not yet normalized
  const float s = (t - static_cast<float>(p.m_iTime)) / span;
  const float a = p.m_fValue;
  const float b = k.m_fValue;
  auto hermite = [s](float a0, float b0, float m0, float m1) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b0 + (s3 - s2) * m1;
  };
  constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
  switch (p.m_iType) {
    case CQelEnvelop_KeyFrame::TYPE_STEP:
      return a;
    case CQelEnvelop_KeyFrame::TYPE_LINEAR:
      return a + s * (b - a);
    case CQelEnvelop_KeyFrame::TYPE_CUBIC:
      return hermite(a, b, b - a, n.m_fValue - b);
    case CQelEnvelop_KeyFrame::TYPE_CATMULLROM:
      return hermite(a, b, (b - q.m_fValue) / 2, (n.m_fValue - a) / 2);
    case CQelEnvelop_KeyFrame::TYPE_SINE:
      return a * std::sin((1 - s) * kHalfPi) + b * std::sin(s * kHalfPi);
    default:
      return 0.0f;
  }
}

int CQelEnvelop_KeyFramedParam::difference(float* out, float t0, float dt, int order) const {
  for (int i = 0; i <= order; ++i) out[i] = getValue(t0 + static_cast<float>(i) * dt);
  // In place: after pass j, out[j] is the j-th difference at t0 and the rest are differences of
  // order j at later samples.
  for (int j = 1; j <= order; ++j)
    for (int i = order; i >= j; --i) out[i] -= out[i - 1];
  return order + 1;
}

int CQelEnvelop_KeyFramedParam::OrderOfType(int type) {
  switch (type) {
    case CQelEnvelop_KeyFrame::TYPE_STEP:
      return 0;
    case CQelEnvelop_KeyFrame::TYPE_LINEAR:
      return 1;
    case CQelEnvelop_KeyFrame::TYPE_SINE:
      return kMaxOrder;
    default:
      return 3;
  }
}

CQelEnvelopStream* CQelEnvelop_KeyFramedParam::getStream(float dt) const {
  std::vector<float> data;
  const int count = m_arrayKeys.GetSize();
  for (int i = 0; i < count; ++i) {
    const CQelEnvelop_KeyFrame& key = *m_arrayKeys[i];
    const int frames = i + 1 < count ? m_arrayKeys[i + 1]->m_iTime - key.m_iTime : 0;
    const int order = OrderOfType(key.m_iType);
    float values[kMaxOrder + 1];
    difference(values, static_cast<float>(key.m_iTime), dt, order);
    data.push_back(static_cast<float>(frames));
    data.push_back(static_cast<float>(order));
    data.insert(data.end(), values, values + order + 1);
  }
  return new CQelEnvelopStream(std::move(data));
}

void CQelEnvelop_KeyFramedParam::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<int>(m_arrayKeys.GetSize());
    for (int i = 0; i < m_arrayKeys.GetSize(); ++i) m_arrayKeys[i]->Serialize(ar);
    return;
  }
  clear();
  int count = 0;
  ar >> count;
  // Keys are added as they are read, so a count beyond the data ends at the archive's end
  // instead of reserving for it.
  for (int i = 0; i < count; ++i) {
    auto* key = new CQelEnvelop_KeyFrame;
    addKeyFrame(key);
    key->Serialize(ar);
  }
}
