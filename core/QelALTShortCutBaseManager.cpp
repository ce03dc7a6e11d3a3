/*
 * Keeps the name-to-group parameter map and passes change and read checks on to the engine's
 * guard. Groups made by RegisterParameter take the engine pointer at the moment they are created,
 * and DeleteAllParameters frees every group still in the map.
 */
#include "QelALTShortCutBaseManager.h"

#include "QelChangeGuard.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"

CQelALTShortCutBaseManager::CQelALTShortCutBaseManager() {}

CQelALTShortCutBaseManager::~CQelALTShortCutBaseManager() = default;

bool CQelALTShortCutBaseManager::IsBooleanType() { return false; }

void CQelALTShortCutBaseManager::CheckEngineChange(const char* what) const {
  // With no engine or no guard, nothing is checked.
  if (!m_pRenderEngine) return;
  if (const IQelChangeGuard* guard = m_pRenderEngine->GetChangeGuard()) guard->CheckChange(what);
}

void CQelALTShortCutBaseManager::CheckEngineRead(const char* what) const {
  if (!m_pRenderEngine) return;
  if (const IQelChangeGuard* guard = m_pRenderEngine->GetChangeGuard()) guard->CheckRead(what);
}

CQelParameter* CQelALTShortCutBaseManager::RegisterParameter(const char* name) {
  auto* group = new CQelParameter(name, this);
  // The engine is copied at registration, so a later SetRenderEngine does not reach groups already
  // made.
  group->m_pRenderEngine = m_pRenderEngine;
  // SetAt replaces an entry of the same name without deleting the earlier group.
  m_mapParameter.SetAt(name, group);
  return group;
}

CQelParameter* CQelALTShortCutBaseManager::QueryParameter(const char* name) const {
  void* found = nullptr;
  if (!m_mapParameter.Lookup(name, found)) return nullptr;
  return static_cast<CQelParameter*>(found);
}

void CQelALTShortCutBaseManager::DeleteAllParameters() {
  POSITION pos = m_mapParameter.GetStartPosition();
  while (pos) {
    CString key;
    void* group = nullptr;
    m_mapParameter.GetNextAssoc(pos, key, group);
    // Only groups still in the map are deleted here, so a group displaced by SetAt is not freed by
    // this loop.
    delete static_cast<CQelParameter*>(group);
  }
  m_mapParameter.RemoveAll();
}
