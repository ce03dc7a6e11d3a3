// The view arcball the engine hands to every layer that follows the mouse. It turns and moves
// the view like the toolkit's arcball, ignores the mouse while a take plays or exports, and
// records its state into the take while recording in play mode, so playback shows the same view.
#pragma once

#include "DX8ArcBall.h"
#include "mfc/cfile.h"
#include "velmScreenHost.h"

class velmArcBall : public CDX8ArcBall {
 public:
  // Bytes of the state a take event holds.
  static constexpr UINT kStateBytes = 268;

  LRESULT HandleMouseMessages(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  ~velmArcBall() override = default;

  // Where the take's state comes from; null: no take.
  void SetHost(velmScreenHost* host) { m_pHost = host; }
  // Adds the state to the take while recording in play mode.
  void RecordState();
  void SaveState(CFile& body) const;
  // Reads the state back; a body shorter than the state changes nothing.
  void LoadState(CFile& body);

 private:
  velmScreenHost* m_pHost = nullptr;
};
