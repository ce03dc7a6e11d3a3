// What the output view needs from the windows above it: the commands its keys give, the panes
// it refreshes around media changes and device resets, the stored scenes it checks at start,
// the placing of the other windows per screen mode and the take state the view arcball
// follows (the movie export's frames go to the export object itself, velmMovieExport). The
// windows install one; without one (tests of the view alone) every call does nothing.
#pragma once

#include <QRect>
#include <functional>

#include "mfc/carchive.h"
#include "mfc/cfile.h"
#include "win/types.h"

class velmScreenHost {
 public:
  virtual ~velmScreenHost() = default;

  // The window that owns the engine's player windows.
  virtual HWND GetMainWindow() { return nullptr; }
  // Play mode: pos 1 is not drawn (the render thread asks every frame).
  virtual bool IsPlayMode() { return true; }
  // A command of the accelerator table, or one sent to the output window.
  virtual void ExecuteCommand(UINT id) {}
  // The control panel's preview window, into which pos 1 is presented.
  virtual HWND GetPreviewWindow() { return nullptr; }
  // The media set's file, read at start.
  virtual void ShowMediaFileName(const char* path) {}
  // The output window was asked to close: the program closes the way it always does.
  virtual void RequestClose() {}
  // Before the 3D environment is set up: the scene file of the settings is loaded.
  virtual void LoadStartScenes() {}
  // Each stored scene's engine state, the archive placed at the engine's part; visit returns
  // true to stop.
  virtual void VisitStoredScenes(const std::function<bool(CArchive& engineState)>& visit) {}
  // Every layer was just hidden for a media change: shown at once, before the media load.
  virtual void LayersHidden() {}
  // The UI thread's idle turn while the output renders.
  virtual void OnIdleTick() {}
  // The device was reset and restored.
  virtual void DeviceRestored() {}
  // A media slot's medium was loaded (or failed to) and its thumbnail cell drawn anew.
  virtual void MediaSlotLoaded(int category, int slot) {}
  // The other windows placed for the screen mode; work is the primary screen's work area.
  virtual void PlaceWindows(int mode, const QRect& work) {}

  // ---- the take, for the view arcball
  // A take plays or exports: it sets the view, and the mouse does not.
  virtual bool TakeDrivesView() { return false; }
  // While a take records in play mode: the body of a new arcball event, else null.
  virtual CFile* NewArcballEvent() { return nullptr; }
};
