#include "SceneBank.h"

SceneBank::SceneBank() { Clear(); }

SceneBank::~SceneBank() = default;

void SceneBank::Clear() { m_strPath.Empty(); }

// TODO(scenes): the slots and the scene file.
bool SceneBank::Serialize(CArchive&) {
  m_byChanged = 0;
  return false;
}
