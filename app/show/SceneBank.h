// The operator's 36 scenes with their thumbnails, laid out 12 x 3 (columns F1-F12, rows none,
// Shift, Ctrl), and the scene file (SceneFile), which take files also carry. The pane that
// shows the grid draws it from the thumbnails.
#pragma once

#include <array>
#include <vector>

#include "SceneFile.h"
#include "SceneSlot.h"
#include "mfc/carchive.h"
#include "mfc/cstring.h"

class CDIBImage;

class SceneBank {
 public:
  static constexpr int kSlots = SceneFile::kSlots;
  static constexpr int kColumns = 12;

  SceneBank();
  ~SceneBank();
  SceneBank(const SceneBank&) = delete;
  SceneBank& operator=(const SceneBank&) = delete;

  // Empties every slot and the path.
  void Clear();
  void ClearSlot(int slot);
  // Stores or loads the scene file (SceneFile). Loading clears this bank first; on false the
  // bank is partly filled, so callers load into a fresh bank and keep it only on success.
  bool Serialize(CArchive& ar);
  // Exchanges everything but the object itself, so the bank the panes hold stays current.
  void Swap(SceneBank& other);

  SceneSlot& GetSlot(int slot) { return m_slots[static_cast<std::size_t>(slot)]; }
  bool IsUsed(int slot) const { return slot >= 0 && slot < kSlots && m_slots[static_cast<std::size_t>(slot)].IsUsed(); }
  // The picture a used slot shows (null for an empty one).
  CDIBImage* GetThumbnail(int slot);
  bool IsChanged() const { return m_bChanged; }
  void SetChanged(bool changed) { m_bChanged = changed; }
  const CString& GetPath() const { return m_strPath; }
  void SetPath(const char* path) { m_strPath = path; }

  // The caption a used cell shows: its function key, "F1" to "F12".
  static CString GetCaption(int slot);

 private:
  SceneFile::Slots m_slots;
  bool m_bChanged = false;
  // Holds the largest block read, so loads do not allocate per slot.
  std::vector<BYTE> m_transfer;
  CString m_strPath;
};
