// Owns every event and advances the running ones once per output frame.
#pragma once

#include "QelEvent.h"
#include "mfc/cptrlist.h"

class CQelEventManager {
 public:
  CQelEventManager() = default;
  virtual ~CQelEventManager();

  CQelEventManager(const CQelEventManager&) = delete;
  CQelEventManager& operator=(const CQelEventManager&) = delete;

  CQelEvent* NewEvent(float life);
  void FreeEvent(CQelEvent* event);
  void Update(float elapsed);

 private:
  CPtrList m_listEvent{10};
};
