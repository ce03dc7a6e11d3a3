// For layers that keep the medium of a slot between frames (an open movie, a Flash player): the
// slot each pos took its medium from, with the slot's generation at that moment. Once the
// manager's generation of that slot has moved on (the slot was registered again or emptied),
// what the layer keeps is stale: the layer takes the slot again, and never touches a kept
// player, which went with the old registration.
#pragma once

class MediaSlotWatch {
 public:
  void Take(int pos, int slot, unsigned generation) {
    m_iSlot[pos & 1] = slot;
    m_uGeneration[pos & 1] = generation;
  }
  void Forget(int pos) { m_iSlot[pos & 1] = -1; }
  // The slot taken on pos, -1 for none.
  int Slot(int pos) const { return m_iSlot[pos & 1]; }
  // True when a slot was taken on pos and its generation is now another.
  bool Moved(int pos, unsigned generationNow) const {
    return m_iSlot[pos & 1] >= 0 && generationNow != m_uGeneration[pos & 1];
  }

 private:
  int m_iSlot[2] = {-1, -1};
  unsigned m_uGeneration[2] = {0, 0};
};
