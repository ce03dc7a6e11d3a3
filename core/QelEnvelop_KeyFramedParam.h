// An envelope curve: key frames it owns, evaluated at a time or turned into a stream of forward
// differences that a frame-by-frame reader steps through cheaply.
#pragma once

#include "QelEnvelop_KeyFrame.h"
#include "mfc/carchive.h"
#include "mfc/carray.h"

class CQelEnvelopStream;

class CQelEnvelop_KeyFramedParam {
 public:
  // Highest difference order a key type asks for (the sine segments).
  static constexpr int kMaxOrder = 6;

  CQelEnvelop_KeyFramedParam() = default;
  virtual ~CQelEnvelop_KeyFramedParam();
  CQelEnvelop_KeyFramedParam(const CQelEnvelop_KeyFramedParam&) = delete;
  CQelEnvelop_KeyFramedParam& operator=(const CQelEnvelop_KeyFramedParam&) = delete;

  void clear();
  // Takes ownership; returns the key's index.
  int addKeyFrame(CQelEnvelop_KeyFrame* key);
  CQelEnvelop_KeyFrame* getKeyFrame(int index) const;
  int getKeyCount() const { return m_arrayKeys.GetSize(); }

  // Sorts by time and makes the times strictly increasing by moving colliding keys later.
  void normalize();
  float getValue(float t) const;
  // The forward differences of orders 0..order of the curve sampled at t0, t0 + dt, ...;
  // out holds order + 1 floats. Returns order + 1.
  int difference(float* out, float t0, float dt, int order) const;
  // A new stream of the whole curve with step dt per frame; the caller owns it.
  CQelEnvelopStream* getStream(float dt) const;

  // int32 key count, then each key's record.
  virtual void Serialize(CArchive& ar);

  // The difference order a key type's segment is streamed with.
  static int OrderOfType(int type);

 private:
  CArray<CQelEnvelop_KeyFrame*, CQelEnvelop_KeyFrame*> m_arrayKeys;
};
