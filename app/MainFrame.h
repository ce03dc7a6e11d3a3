// The control panel's main tool window. For now it holds what start-up and the output view
// need: the preview child that the Direct3D frame presents pos 1 into, the modal state of
// message boxes, the play-mode, clear and close commands and the idle tick. Its panes, menus
// and file commands join with their own work.
#pragma once

#include <QWidget>

class velmPictureWidget;

class CMainFrame : public QWidget {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // The tool window at (640, 0)-(890, 740), not shown yet.
  bool Create();
  velmPictureWidget* GetPreviewWindow() const { return m_pPreview; }

  // The closing sequence: stops the render thread, which closes the output window and ends
  // the message loop, then hides this window.
  void OnClose();
  // Asks for the closing sequence from the message loop.
  void PostClose();
  void OnIdleTick() {}
  void BeginModalState();
  void EndModalState();

  // ---- commands that reach it from the output window's keys
  void OnPlayMode();
  void OnClear();
  void OnApplyToScreen() {}
  void OnScreenModeDialog() {}
  int GetTakeState() const { return m_byTakeState; }
  void OnTakeRecord() {}
  void OnTakeStopOrPlay() {}

  bool IsClosed() const { return m_bClosed; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  velmPictureWidget* m_pPreview = nullptr;
  int m_iModalDepth = 0;
  unsigned char m_byTakeState = 0;
  bool m_bClosed = false;
};

extern CMainFrame* g_pMainFrame;
