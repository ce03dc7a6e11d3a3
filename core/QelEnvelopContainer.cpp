/*
 * Destroys the curve and stream the container owns; either may be null.
 */
#include "QelEnvelopContainer.h"

#include "QelEnvelopStream.h"
#include "QelEnvelop_KeyFramedParam.h"

CQelEnvelopContainer::~CQelEnvelopContainer() {
  delete m_pKeyFramedParam;
  delete m_pStream;
}
