/*
 * Keeps named envelope containers in a string map of void pointers, cast back wherever read.
 * Initialization registers one constant curve and selects it; RegisterEnvelop builds every entry,
 * from code or a loaded archive, replacing by name while keeping the selection on a live
 * container. The destructor deletes each container and so its curve and stream.
 */
#include "QelEnvelopManager.h"

#include "QelEnvelopContainer.h"
#include "QelEnvelopStream.h"
#include "QelEnvelop_KeyFramedParam.h"

namespace {
constexpr const char* kDefaultName = "@DEFAULT_CONST1";
}

CQelEnvelopManager::~CQelEnvelopManager() {
  for (auto [name, container] : m_mapEnvelop) delete static_cast<CQelEnvelopContainer*>(container);
  m_mapEnvelop.RemoveAll();
}

void CQelEnvelopManager::Initialization() {
  auto* curve = new CQelEnvelop_KeyFramedParam;
  curve->addKeyFrame(new CQelEnvelop_KeyFrame(0, 1.0f));
  m_strDefaultName = kDefaultName;
  m_pSelected = RegisterEnvelop(kDefaultName, curve, true);
}

CQelEnvelopContainer* CQelEnvelopManager::RegisterEnvelop(const char* name, CQelEnvelop_KeyFramedParam* curve,
                                                          bool drop) {
  // Made before the optional delete, which the stream outlives.
  CQelEnvelopStream* stream = curve->getStream(1.0f);
  if (drop) {
    delete curve;
    curve = nullptr;
  }
  auto* container = new CQelEnvelopContainer(curve, stream);
  void*& slot = m_mapEnvelop[name];
  auto* old = static_cast<CQelEnvelopContainer*>(slot);
  if (old) {
    // Redirected before deletion, so the selection never points at freed memory.
    if (m_pSelected == old) m_pSelected = container;
    delete old;
  }
  slot = container;
  return container;
}

void CQelEnvelopManager::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<int>(m_mapEnvelop.GetCount());
    for (auto [name, value] : m_mapEnvelop) {
      ar << name;
      auto* container = static_cast<CQelEnvelopContainer*>(value);
      if (container->m_pKeyFramedParam)
        container->m_pKeyFramedParam->Serialize(ar);
      else
        ar << 0;
    }
    return;
  }
  int count = 0;
  ar >> count;
  for (int i = 0; i < count; ++i) {
    CString name;
    ar >> name;
    auto* curve = new CQelEnvelop_KeyFramedParam;
    try {
      curve->Serialize(ar);
    } catch (...) {
      delete curve;
      throw;
    }
    RegisterEnvelop(name, curve, true);
  }
}
