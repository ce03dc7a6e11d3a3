// The public controller's three slots, apart from the controls that show them: which value of
// which layer each holds, and their block in every scene snapshot (a marker per slot, then the
// layer's class and name, the group's caption and the value's index in it).
#pragma once

#include "mfc/carchive.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CQelRenderEngine;
class CQelValueBase;

class velmPublicSlots {
 public:
  static constexpr int kSlots = 3;
  static constexpr BYTE kEmpty = 255;

  struct Slot {
    bool used = false;
    BYTE classType = 0;  // 0 render layer, 1 mixer
    CString layerName;
    CString valueName;
    CQelValueBase* value = nullptr;
  };

  velmPublicSlots() = default;
  velmPublicSlots(const velmPublicSlots&) = delete;
  velmPublicSlots& operator=(const velmPublicSlots&) = delete;

  const Slot& Get(int k) const { return m_slots[k]; }
  bool IsUsed(int k) const { return k >= 0 && k < kSlots && m_slots[k].used; }
  // Puts value into slot k under the layer that names it; what the slot held goes.
  void Assign(int k, BYTE classType, const char* layerName, CQelValueBase* value);
  void Clear(int k);
  void ClearAll();

  // Storing marks each stored value public under its slot. Loading reads the whole block
  // before anything changes, so a cut block (CArchiveException) leaves the slots as they are;
  // with skip nothing changes at all; a name the engine does not know leaves its slot empty.
  void Serialize(CArchive& ar, bool skip, CQelRenderEngine* engine);
  // A block without slots: stored as three empty markers; a stored block is read and dropped.
  static void SerializeEmpty(CArchive& ar);

 private:
  struct Stored {
    bool used = false;
    BYTE classType = 0;
    CString layer, group;
    BYTE index = 0;
  };
  static void ReadBlock(CArchive& ar, Stored (&stored)[kSlots]);

  Slot m_slots[kSlots];
};
