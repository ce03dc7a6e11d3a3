// The public controller: the right half of the take-player window, with three slots that
// values of any layer can be assigned to, and the tempo.
#pragma once

#include "velmSkinPane.h"

class CArchive;
class CQelValueBase;

class CPublicGuiView : public velmSkinPane {
 public:
  static constexpr int kSlots = 3;

  explicit CPublicGuiView(QWidget* parent);

  void ClearSlots() {}
  // Repaints the slot of value after an edit (none: every slot).
  void Refresh(CQelValueBase*) {}
  // The three slots, stored or loaded; skip reads a stored block without applying it.
  bool Serialize(bool skip, CArchive& ar);
  // A block without slots: stored as three empty markers; a stored block is read and dropped.
  // Throws CArchiveException on a block cut short.
  static void SerializeEmpty(CArchive& ar);
  void SetBpm(int bpm) { m_iBpm = bpm; }
  // The tempo display's text as a number.
  int GetBpm() const { return m_iBpm; }

 private:
  int m_iBpm = 120;
};
