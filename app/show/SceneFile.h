// The scene file's bytes: a signature and one record per slot, for the scene file itself and
// for the scene part of a take file. Reads and writes the slots only; drawing the grid is the
// scene bank's, so the format can be read where there is no window.
#pragma once

#include <array>
#include <vector>

#include "SceneSlot.h"
#include "mfc/carchive.h"

class SceneFile {
 public:
  static constexpr int kSlots = 36;
  static constexpr const char* kSignature = "8BD20334-2D0C-4ad8-A525-8C656EB78776";
  static constexpr int kSignatureLength = 36;
  using Slots = std::array<SceneSlot, kSlots>;

  // Writes the signature and the 36 records.
  static void Store(CArchive& ar, Slots& slots);
  // Empties every slot, then reads the signature and the records into them. A wrong signature,
  // a record that does not fit the bytes left, or a slot byte that is neither the slot's index
  // nor 255 returns false with the slots partly filled. The transfer buffer holds the largest
  // block read, so loads do not allocate per slot.
  static bool Load(CArchive& ar, Slots& slots, std::vector<BYTE>& transfer);

 private:
  static void StoreSlot(CArchive& ar, SceneSlot& entry, int slot);
  static bool LoadSlot(CArchive& ar, SceneSlot& entry, int slot, std::vector<BYTE>& transfer);
};
