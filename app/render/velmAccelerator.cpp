/*
 * Maps keys to UI commands through one table built at compile time: a Qt key code is first turned
 * into a virtual key, which is then looked up by the key and its exact Shift and Ctrl state.
 */
#include "velmAccelerator.h"

#include <array>

#include "win/winuser.h"

namespace {

// Thirty-six function-key entries and six single keys; MakeTable fills every one of them.
constexpr int kEntryCount = 36 + 6;

constexpr std::array<velmAccelerator, kEntryCount> MakeTable() {
  std::array<velmAccelerator, kEntryCount> table{};
  int n = 0;
  const BYTE rows[3] = {FVIRTKEY, FVIRTKEY | FSHIFT, FVIRTKEY | FCONTROL};
  // Row 0 is plain, row 1 Shift, row 2 Ctrl, so Shift+F3 gives ID_SCENE_RECALL_FIRST + 1 * 12 + 2,
  // that is the first command plus 14.
  for (int row = 0; row < 3; ++row)
    for (int f = 0; f < 12; ++f)
      table[n++] = {rows[row], static_cast<WORD>(VK_F1 + f), static_cast<WORD>(ID_SCENE_RECALL_FIRST + row * 12 + f)};
  table[n++] = {FVIRTKEY | FCONTROL, 'G', ID_APPLY_TO_SCREEN};
  table[n++] = {FVIRTKEY | FCONTROL, 'M', ID_PLAY_MODE};
  table[n++] = {FVIRTKEY | FCONTROL, 'P', ID_SCREEN_MODE};
  table[n++] = {FVIRTKEY | FCONTROL, 'R', ID_TAKE_RECORD};
  table[n++] = {FVIRTKEY, VK_ESCAPE, ID_CLEAR};
  table[n++] = {FVIRTKEY | FCONTROL, VK_SPACE, ID_TAKE_STOP_PLAY};
  return table;
}

constexpr std::array<velmAccelerator, kEntryCount> kTable113 = MakeTable();

}  // namespace

WORD velmTranslateAccelerator(WORD virtualKey, bool shift, bool control) {
  // The state must equal fVirt exactly, so Ctrl+Shift+F1 finds no entry and yields 0.
  const BYTE state = static_cast<BYTE>(FVIRTKEY | (shift ? FSHIFT : 0) | (control ? FCONTROL : 0));
  for (const velmAccelerator& entry : kTable113)
    if (entry.key == virtualKey && entry.fVirt == state) return entry.cmd;
  return 0;
}

WORD velmVirtualKeyFromQt(int qtKey) {
  // Qt's key codes: F1..F35 run from 0x01000030, Escape is 0x01000000, letters and space are
  // their ASCII capitals.
  constexpr int kQtF1 = 0x01000030;
  constexpr int kQtEscape = 0x01000000;
  // Only F1..F12 are mapped; F13 and above give 0.
  if (qtKey >= kQtF1 && qtKey < kQtF1 + 12) return static_cast<WORD>(VK_F1 + (qtKey - kQtF1));
  if (qtKey == kQtEscape) return VK_ESCAPE;
  if (qtKey == ' ') return VK_SPACE;
  if (qtKey >= 'A' && qtKey <= 'Z') return static_cast<WORD>(qtKey);
  return 0;
}
