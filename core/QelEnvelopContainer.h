// A named envelope as the manager keeps it: the curve (null once the manager dropped it) and the
// stream made from it. The container owns both.
#pragma once

class CQelEnvelop_KeyFramedParam;
class CQelEnvelopStream;

class CQelEnvelopContainer {
 public:
  CQelEnvelopContainer(CQelEnvelop_KeyFramedParam* curve, CQelEnvelopStream* stream)
      : m_pKeyFramedParam(curve), m_pStream(stream) {}
  ~CQelEnvelopContainer();
  CQelEnvelopContainer(const CQelEnvelopContainer&) = delete;
  CQelEnvelopContainer& operator=(const CQelEnvelopContainer&) = delete;

  CQelEnvelop_KeyFramedParam* m_pKeyFramedParam;
  CQelEnvelopStream* m_pStream;
};
