/*
 * Keeps each event it created in a list, advances all of them on every Update and deletes them on
 * destruction; events not running ignore the advance.
 */
#include "QelEventManager.h"

CQelEventManager::~CQelEventManager() {
  for (POSITION pos = m_listEvent.GetHeadPosition(); pos;)
    delete static_cast<CQelEvent*>(m_listEvent.GetNext(pos));
  m_listEvent.RemoveAll();
}

CQelEvent* CQelEventManager::NewEvent(float life) {
  auto* event = new CQelEvent;
  m_listEvent.AddTail(event);
  event->SetLife(life);
  return event;
}

void CQelEventManager::FreeEvent(CQelEvent* event) {
  if (!event) return;
  // Find searches the list linearly, so freeing takes time in the number of events.
  POSITION pos = m_listEvent.Find(event);
  if (!pos) return;  // not ours: never delete what another manager owns
  m_listEvent.RemoveAt(pos);
  delete event;
}

void CQelEventManager::Update(float elapsed) {
  for (POSITION pos = m_listEvent.GetHeadPosition(); pos;)
    static_cast<CQelEvent*>(m_listEvent.GetNext(pos))->Advance(elapsed);
}
