/*
 * Holds the slots and leaves the file layout to SceneFile, passing each load the same transfer
 * buffer.
 */
#include "SceneBank.h"

#include <algorithm>

#include "DIBImage.h"

SceneBank::SceneBank() { Clear(); }

SceneBank::~SceneBank() = default;

CString SceneBank::GetCaption(int slot) {
  CString caption;
  // The column is the slot's remainder by 12, so slot 14 (the Shift row) shows "F3".
  caption.Format("F%d", slot % kColumns + 1);
  return caption;
}

CDIBImage* SceneBank::GetThumbnail(int slot) {
  if (!IsUsed(slot)) return nullptr;
  CDIBImage* thumbnail = m_slots[static_cast<std::size_t>(slot)].GetThumbnail(false);
  return thumbnail && thumbnail->IsCreated() ? thumbnail : nullptr;
}

void SceneBank::Clear() {
  for (SceneSlot& slot : m_slots) slot.Clear();
  m_strPath.Empty();
}

void SceneBank::ClearSlot(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  GetSlot(slot).Clear();
}

bool SceneBank::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    SceneFile::Store(ar, m_slots);
    return true;
  }
  // Clearing also empties the path, so a loaded bank has none until SetPath.
  Clear();
  return SceneFile::Load(ar, m_slots, m_transfer);
}

void SceneBank::Swap(SceneBank& other) {
  // Slot contents are exchanged one at a time, so each bank's slot storage stays where it is.
  for (int slot = 0; slot < kSlots; ++slot) GetSlot(slot).Swap(other.GetSlot(slot));
  std::swap(m_bChanged, other.m_bChanged);
  m_transfer.swap(other.m_transfer);
  CString path = m_strPath;
  m_strPath = other.m_strPath;
  other.m_strPath = path;
}
