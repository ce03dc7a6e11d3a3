// The 36 scene slots, stored as the scene file and inside take files, with the scene file's
// path and whether the bank changed since it was stored or loaded.
#pragma once

#include "mfc/carchive.h"
#include "mfc/cstring.h"
#include "win/types.h"

class SceneBank {
 public:
  static constexpr int kSlots = 36;

  SceneBank();
  ~SceneBank();
  SceneBank(const SceneBank&) = delete;
  SceneBank& operator=(const SceneBank&) = delete;

  // Every slot emptied, no path.
  void Clear();
  // Stores or loads the bank; clears the changed flag.
  bool Serialize(CArchive& ar);

  bool IsChanged() const { return m_byChanged != 0; }
  void SetChanged(bool changed) { m_byChanged = changed ? 1 : 0; }
  const CString& GetPath() const { return m_strPath; }
  void SetPath(const char* path) { m_strPath = path; }

 private:
  BYTE m_byChanged = 0;
  CString m_strPath;
};
