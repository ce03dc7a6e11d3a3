// The control panel's side of the output view: its keys' commands go to the panes, the view's
// refreshes and the export's frames to the main frame, the screen modes place the panel's
// windows. Given the windows it speaks for when the application makes them.
#pragma once

#include <QPointer>

#include "velmScreenHost.h"

class CMainFrame;
class CvelmSceneSelectFrm;
class CvelmTakePlayerFrm;

class velmPanelScreenHost : public velmScreenHost {
 public:
  velmPanelScreenHost(CMainFrame* frame, CvelmTakePlayerFrm* take, CvelmSceneSelectFrm* scene);

  HWND GetMainWindow() override;
  bool IsPlayMode() override;
  void ExecuteCommand(UINT id) override;
  HWND GetPreviewWindow() override;
  void ShowMediaFileName(const char* path) override;
  void RequestClose() override;
  void LoadStartScenes() override;
  void VisitStoredScenes(const std::function<bool(CArchive& engineState)>& visit) override;
  void LayersHidden() override;
  void OnIdleTick() override;
  void DeviceRestored() override;
  void MediaSlotLoaded(int category, int slot) override;
  void PlaceWindows(int mode, const QRect& work) override;
  bool TakeDrivesView() override;
  CFile* NewArcballEvent() override;

 private:
  QPointer<CMainFrame> m_pFrame;
  QPointer<CvelmTakePlayerFrm> m_pTake;
  QPointer<CvelmSceneSelectFrm> m_pScene;
};
